// The panel's number parsers: no crash or hang on any text; the period is the rounded absolute
// leading number and fits 32 bits; an accepted dimension is a plain decimal number in range.

#include "FuzzSupport.h"
#include "TextNumbers.h"

#include <cctype>
#include <cmath>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    const double leading = TextNumbers::LeadingNumber(text);
    FUZZ_CHECK(!std::isnan(leading));

    if (const auto period = TextNumbers::PeriodMilliseconds(text)) {
        FUZZ_CHECK(*period >= 0);
        FUZZ_CHECK(double(*period) == std::nearbyint(std::fabs(leading)));
    } else {
        FUZZ_CHECK(std::nearbyint(std::fabs(leading)) > 2147483647.0);
    }

    if (const auto dimension = TextNumbers::ParseDimension(text)) {
        FUZZ_CHECK(*dimension >= 1 && *dimension <= TextNumbers::MaxDimension);
        long long value = 0;
        bool digitSeen = false;
        for (const char c : text) {
            if (std::isdigit(static_cast<unsigned char>(c))) {
                value = value * 10 + (c - '0');
                digitSeen = true;
                FUZZ_CHECK(value <= TextNumbers::MaxDimension);
            }
        }
        FUZZ_CHECK(digitSeen && value == *dimension);
    }
    return 0;
}
