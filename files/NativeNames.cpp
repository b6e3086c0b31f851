/*
 * Converts file names between the system's raw bytes and QString, so that bytes which are not
 * valid UTF-8 survive the trip. On the way in, such a byte is stored as a lone low surrogate,
 * which decoded UTF-8 cannot yield because surrogates are refused; on the way out, it becomes the
 * same single byte again. A separate form for display gives up this reversibility.
 */
#include "NativeNames.h"

#include <cstdint>

namespace Files {

namespace {

// Added to a byte from 0x80 to 0xFF: 0xE9 is carried as 0xDCE9. Lower bytes are valid UTF-8 by
// themselves and need no carrying.
constexpr char16_t Carried = 0xDC00;

void AppendUtf8(QByteArray &bytes, char32_t code)
{
    if (code < 0x80) {
        bytes += char(code);
    } else if (code < 0x800) {
        bytes += char(0xC0 | (code >> 6));
        bytes += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += char(0xE0 | (code >> 12));
        bytes += char(0x80 | ((code >> 6) & 0x3F));
        bytes += char(0x80 | (code & 0x3F));
    } else {
        bytes += char(0xF0 | (code >> 18));
        bytes += char(0x80 | ((code >> 12) & 0x3F));
        bytes += char(0x80 | ((code >> 6) & 0x3F));
        bytes += char(0x80 | (code & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at the start of bytes, and its code point; 0 when the
// first byte does not begin one (overlong forms and surrogates are not valid).
int Sequence(QByteArrayView bytes, char32_t &code)
{
    const auto at = [&](qsizetype i) { return std::uint8_t(bytes[i]); };
    const std::uint8_t first = at(0);
    int length;
    // The smallest code point that needs this length: C0 AF decodes to 0x2F, below 0x80, so it is
    // refused as overlong.
    char32_t least;
    if (first < 0x80) {
        code = first;
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2, least = 0x80, code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, code = first & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to length bytes.
    if (bytes.size() < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (at(i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

int CarriedByte(QChar c)
{
    const char16_t unit = c.unicode();
    return unit >= Carried + 0x80 && unit <= Carried + 0xFF ? int(unit - Carried) : -1;
}

QByteArray NativeName(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Pairs are tested before carried bytes, since a pair's low half can fall in the carried
        // range: U+1F480 is D83D DC80.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(c, name[i + 1]));
            ++i;
        } else if (const int byte = CarriedByte(c); byte >= 0) {
            bytes += char(byte);
        } else if (c.isSurrogate()) {
            AppendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            AppendUtf8(bytes, c.unicode());
        }
    }
    return bytes;
}

QString NameFromNative(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        char32_t code = 0;
        const int length = Sequence(bytes, code);
        if (length == 0) {
            name += QChar(char16_t(Carried + std::uint8_t(bytes[0])));
            // Only one byte is dropped, so decoding resumes at the next: E9 41 gives 0xDCE9, then
            // "A".
            bytes = bytes.sliced(1);
            continue;
        }
        name += QString::fromUcs4(&code, 1);
        bytes = bytes.sliced(length);
    }
    return name;
}

QString DisplayedName(const QString &name)
{
    QString shown = name;
    for (QChar &c : shown) {
        if (CarriedByte(c) >= 0)
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace Files
