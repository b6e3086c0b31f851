/*
 * Turns Life 1.05 text into a Pattern, line by line. Once the first line has matched, "#P" moves
 * the corner, "#R" must name B3/S23, other "#" lines are skipped, and what remains is a row of
 * cells placed below the current corner. Live cells gather in a CellsInBox in the file's own
 * coordinates, which Take finally shifts to (0, 0). Faults the shared helpers return as text are
 * thrown here as PatternError.
 */
#include "LineReaders.h"
#include "PatternFormats.h"

#include <QList>

#include <limits>

namespace Patterns {

namespace {

[[noreturn]] void Fail(const QString &message)
{
    throw PatternError(QStringLiteral("Life 1.05 : ") + message);
}

// "#P x y": the top-left corner of the block of rows that follows. A bare "#P" is the origin.
Point BlockCorner(QByteArrayView arguments, qint64 lineNumber)
{
    const QList<QByteArray> words = arguments.toByteArray().simplified().split(' ');
    if (words.size() == 1 && words[0].isEmpty())
        return {};
    bool okX = false, okY = false;
    // Any word count but two leaves both flags false, so the one test below refuses missing, extra
    // and non-numeric words alike.
    const qint64 x = words.size() == 2 ? words[0].toLongLong(&okX) : 0;
    const qint64 y = words.size() == 2 ? words[1].toLongLong(&okY) : 0;
    // Far corners are refused by the box check; this keeps the arithmetic within 32 bits.
    constexpr qint64 Far = std::numeric_limits<int>::max() / 2;
    if (!okX || !okY || x < -Far || x > Far || y < -Far || y > Far)
        Fail(QStringLiteral("ligne %1 « #P%2 » illisible : attendu « #P x y », deux nombres "
                            "entiers.")
                 .arg(lineNumber)
                 .arg(Detail::Shown(arguments)));
    return { int(x), int(y) };
}

} // namespace

Pattern ReadLife105(MdlGame::ByteSource &source)
{
    Detail::TextLines lines(source);
    if (const auto fault = Detail::FirstLineFault(lines, "#Life 1.05"))
        Fail(*fault);
    Detail::CellsInBox cells;
    QByteArrayView line;
    // Rows that come before any "#P" line start at the origin.
    Point corner;
    int row = 0;
    while (lines.Next(line)) {
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.startsWith("#P")) {
            corner = BlockCorner(trimmed.sliced(2), lines.Number());
            row = 0;
            if (lines.Cut() && !lines.RestIsBlank())
                Fail(Detail::TooLongLine(lines.Number()));
            continue;
        }
        if (trimmed.startsWith("#R")) {
            if (const auto fault = Detail::RuleLineFault(
                    lines, trimmed, u"la règle 23/3 (survie à 2 ou 3 voisines, naissance à 3)"))
                Fail(*fault);
            continue;
        }
        // #N (normal rules), #D and #C (description) and any other line of the header.
        if (trimmed.startsWith('#'))
            continue;
        // A blank line gets this far too and uses up a row. With corner.y = -2, the third line
        // after "#P" has y = -2 + 2 = 0.
        const std::int64_t y = std::int64_t(corner.y) + row++;
        for (qsizetype i = 0; i < trimmed.size(); ++i) {
            const char c = trimmed[i];
            if (c == '.')
                continue;
            if (c != '*')
                Fail(QStringLiteral("caractère « %1 » inattendu à la ligne %2, colonne %3 : "
                                    "seuls « . » (morte) et « * » (vivante) sont permis.")
                         .arg(Detail::Shown(trimmed.sliced(i, 1)))
                         .arg(lines.Number())
                         .arg(i + 1));
            if (const auto fault = cells.Add(std::int64_t(corner.x) + i, y, lines.Number()))
                Fail(*fault);
        }
        // Only blanks may lie beyond the part of the line held in memory, or live cells would be
        // dropped unnoticed. Skipped "#" lines need no such test.
        if (lines.Cut() && !lines.RestIsBlank())
            Fail(Detail::TooLongLine(lines.Number()));
    }
    // Take can only be called on an rvalue, hence the move. Without live cells the box comes out 0
    // x 0.
    return std::move(cells).Take();
}

Pattern ReadLife105(QByteArrayView bytes)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return ReadLife105(source);
}

} // namespace Patterns
