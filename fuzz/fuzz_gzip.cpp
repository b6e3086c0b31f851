// gzip undone with a bounded output: no crash, no read outside the bytes, never more than the
// limit; what comes out compresses and expands back to itself, and the format sniffing that
// follows in the readers takes any bytes.

#include "FuzzSupport.h"
#include "Gzip.h"
#include "PatternFormats.h"

#include <QByteArrayView>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr qsizetype Limit = 1 << 20;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray out;
    try {
        out = Patterns::Gunzip(bytes, Limit);
    } catch (const Patterns::PatternError &) {
        return 0;
    }
    FUZZ_CHECK(out.size() <= Limit);
    FUZZ_CHECK(Patterns::Gunzip(Patterns::Gzip(out), Limit) == out);
    (void)Patterns::FormatForContent(out);
    return 0;
}
