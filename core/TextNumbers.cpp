#include "TextNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace TextNumbers {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t SkipDigits(std::string_view text, std::size_t i)
{
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

// Where the first significant digit stands relative to the point (1 for "5", 0 for "0.5",
// -2 for "0.005"), exponent included: only its sign matters, to tell an overflow (positive)
// from an underflow.
long long Magnitude(const std::string &number)
{
    const std::size_t e = number.find_first_of("eE");
    const std::string mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        const bool negative = number[e + 1] == '-';
        for (std::size_t i = e + 1; i < number.size(); ++i) {
            if (IsDigit(number[i]) && exponent < 1'000'000'000)
                exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos)
        return -1;
    const long long position
        = first < point ? (long long)(point - first) : -(long long)(first - point - 1);
    return position + exponent;
}

} // namespace

Decimal ScanDecimal(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t start = i;
    i = SkipDigits(text, i);
    std::size_t digits = i - start;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        i = SkipDigits(text, i);
        digits += i - fraction;
    }
    if (digits == 0)
        return {};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const std::size_t end = SkipDigits(text, e);
        if (end > e)
            i = end; // "12e" is 12: the e could not continue the number
    }
    const std::string_view number = text.substr(start, i - start);
    double value = 0.0;
    // Whole numbers, nearly every item of a real list, without from_chars' slower general path.
    if (number.size() == digits && digits <= 15) {
        long long whole = 0;
        for (char c : number)
            whole = whole * 10 + (c - '0');
        value = double(whole);
    } else {
        // The grammar is checked above: from_chars alone would also take "inf", "nan" and
        // hexadecimal forms.
        const auto [end, error]
            = std::from_chars(number.data(), number.data() + number.size(), value);
        (void)end;
        if (error == std::errc::result_out_of_range)
            value = Magnitude(std::string(number)) > 0 ? std::numeric_limits<double>::infinity()
                                                       : 0.0;
    }
    return { i, negative ? -value : value };
}

double LeadingNumber(std::string_view text)
{
    // Blanks are skipped wherever they stand: the number is read from the text without them.
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (!IsBlank(c))
            compact += c;
    }
    return ScanDecimal(compact).value;
}

std::optional<std::int32_t> PeriodMilliseconds(std::string_view text)
{
    // nearbyint in the default rounding mode is round half to even.
    const double rounded = std::nearbyint(std::fabs(LeadingNumber(text)));
    if (!(rounded <= double(std::numeric_limits<std::int32_t>::max())))
        return std::nullopt;
    return std::int32_t(rounded);
}

std::optional<int> ParseDimension(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > MaxDimension)
            return std::nullopt;
    }
    if (value < 1)
        return std::nullopt;
    return value;
}

} // namespace TextNumbers
