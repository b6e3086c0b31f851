/*
 * Reads and writes Life 1.06, a list of live cells given one "x y" pair per line. Reading takes
 * two numbers from each line that is neither blank nor a comment and adds the cell to a
 * CellsInBox, which shifts them all to (0, 0) at the end. Writing scans the terrain row by row and
 * puts one short line per live cell into the sink, so the text is not built up in memory first.
 */
#include "Collect.h"
#include "LineReaders.h"
#include "PatternFormats.h"
#include "RowScan.h"

#include <charconv>
#include <limits>

namespace Patterns {

namespace {

[[noreturn]] void Fail(const QString &message)
{
    throw PatternError(QStringLiteral("Life 1.06 : ") + message);
}

// A whole number with an optional sign, kept within 32 bits so the bounding box is exact.
bool TakeNumber(QByteArrayView &text, std::int64_t &value)
{
    text = text.trimmed();
    qsizetype pos = 0;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        ++pos;
    const qsizetype digits = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the number is.
        // The sign comes later, so -2147483648 is refused as well.
        if (value > std::numeric_limits<std::int32_t>::max())
            return false;
        ++pos;
    }
    // Refuses a lone sign, an empty text and a number with something glued to it, such as "12a".
    if (pos == digits || (pos < text.size() && text[pos] != ' ' && text[pos] != '\t'))
        return false;
    if (negative)
        value = -value;
    text = text.sliced(pos);
    return true;
}

} // namespace

Pattern ReadLife106(MdlGame::ByteSource &source)
{
    Detail::TextLines lines(source);
    if (const auto fault = Detail::FirstLineFault(lines, "#Life 1.06"))
        Fail(*fault);
    Detail::CellsInBox cells;
    QByteArrayView line;
    while (lines.Next(line)) {
        QByteArrayView rest = line.trimmed();
        if (rest.startsWith('#'))
            continue;
        if (rest.isEmpty()) {
            if (lines.Cut() && !lines.RestIsBlank())
                Fail(Detail::TooLongLine(lines.Number()));
            continue;
        }
        std::int64_t x = 0, y = 0;
        // The order matters, as each call moves rest past its number: "3 -4" gives x = 3 and
        // leaves " -4", then y = -4 and leaves nothing. A third word is refused.
        if (!TakeNumber(rest, x) || !TakeNumber(rest, y) || !rest.trimmed().isEmpty())
            Fail(QStringLiteral("ligne %1 illisible « %2 » : attendu « x y », deux nombres "
                                "entiers séparés par un blanc.")
                     .arg(lines.Number())
                     .arg(Detail::Shown(line)));
        if (const auto fault = cells.Add(x, y, lines.Number()))
            Fail(*fault);
        if (lines.Cut() && !lines.RestIsBlank())
            Fail(Detail::TooLongLine(lines.Number()));
    }
    return std::move(cells).Take();
}

Pattern ReadLife106(QByteArrayView bytes)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return ReadLife106(source);
}

void WriteLife106(const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out)
{
    out.Put("#Life 1.06\n");
    Detail::ForEachRow(terrain, [&](int y, const std::uint8_t *row) {
        // Ample room: a non-negative int has at most 10 digits, so two of them with the blank and
        // the newline take 22 bytes.
        char line[32];
        // Coordinates count from the terrain's corner, but empty margins are not recorded: read
        // back, the live cells' own box starts at (0, 0).
        for (int x = 0; x < terrain.DimX(); ++x) {
            if (!row[x])
                continue;
            char *end = std::to_chars(line, line + 12, x).ptr;
            *end++ = ' ';
            end = std::to_chars(end, end + 12, y).ptr;
            *end++ = '\n';
            out.Put(line, std::size_t(end - line));
        }
    });
}

QByteArray WriteLife106(const MdlGame::TerrainArray &terrain)
{
    return Codec::Collect([&](MdlGame::ByteSink &sink) { WriteLife106(terrain, sink); });
}

} // namespace Patterns
