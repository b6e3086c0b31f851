/*
 * Reads the Life 1.05 text format: blocks of "." and "*" rows, each placed by a #P line. Cells are
 * gathered in the file's own coordinates, which may be negative, while a bounding box grows around
 * them; only after the last line are they shifted so that the box starts at (0, 0). The overload
 * for bytes in memory wraps them in a source and calls the other.
 */
#include "PatternFormats.h"
#include "RuleNames.h"
#include "TextLines.h"

#include <QList>

#include <algorithm>
#include <limits>

namespace Patterns {

namespace {

[[noreturn]] void Fail(const QString &message)
{
    throw PatternError(QStringLiteral("Life 1.05 : ") + message);
}

QString Shown(QByteArrayView line)
{
    return QString::fromUtf8(line.first(std::min<qsizetype>(line.size(), 60)));
}

// "#P x y": the top-left corner of the block of rows that follows. A bare "#P" is the origin.
Point BlockCorner(QByteArrayView arguments, qint64 lineNumber)
{
    const QList<QByteArray> words = arguments.toByteArray().simplified().split(' ');
    // Splitting an empty array gives one empty word, not an empty list.
    if (words.size() == 1 && words[0].isEmpty())
        return {};
    bool okX = false, okY = false;
    // With any other count of words both flags stay false, so that case falls into the same error
    // as a bad number.
    const qint64 x = words.size() == 2 ? words[0].toLongLong(&okX) : 0;
    const qint64 y = words.size() == 2 ? words[1].toLongLong(&okY) : 0;
    // Far corners are refused by the box check; this keeps the arithmetic within 32 bits.
    constexpr qint64 Far = std::numeric_limits<int>::max() / 2;
    if (!okX || !okY || x < -Far || x > Far || y < -Far || y > Far)
        Fail(QStringLiteral("ligne %1 « #P%2 » illisible : attendu « #P x y », deux nombres "
                            "entiers.")
                 .arg(lineNumber)
                 .arg(Shown(arguments)));
    return { int(x), int(y) };
}

} // namespace

Pattern ReadLife105(MdlGame::ByteSource &source)
{
    Detail::TextLines lines(source);
    QByteArrayView line;
    if (!lines.Next(line) || line.trimmed() != QByteArrayView("#Life 1.05")
        || (lines.Cut() && !lines.RestIsBlank()))
        Fail(QStringLiteral("la première ligne doit être « #Life 1.05 »."));
    Pattern pattern; // its cells in file coordinates until the box is known
    // Maxima starting at -1 make a file without live cells come out as a 0 x 0 box with no shift.
    std::int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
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
            const QByteArrayView rule = trimmed.sliced(2).trimmed();
            if (!Detail::IsConwayRule(rule))
                Fail(QStringLiteral("règle « %1 » refusée : ce programme ne simule que la règle "
                                    "23/3 (survie à 2 ou 3 voisines, naissance à 3).")
                         .arg(Shown(rule)));
            if (lines.Cut() && !lines.RestIsBlank())
                Fail(Detail::TooLongLine(lines.Number()));
            continue;
        }
        // #N (normal rules), #D and #C (description) and any other line of the header.
        if (trimmed.startsWith('#'))
            continue;
        // A line that does not start with # takes a row even when it is blank, so the rows after
        // it keep their height.
        const std::int64_t y = std::int64_t(corner.y) + row++;
        for (qsizetype i = 0; i < trimmed.size(); ++i) {
            const char c = trimmed[i];
            if (c == '.')
                continue;
            if (c != '*')
                Fail(QStringLiteral("caractère « %1 » inattendu à la ligne %2, colonne %3 : "
                                    "seuls « . » (morte) et « * » (vivante) sont permis.")
                         .arg(Shown(trimmed.sliced(i, 1)))
                         .arg(lines.Number())
                         .arg(i + 1));
            const std::int64_t x = std::int64_t(corner.x) + i;
            if (pattern.cells.Empty()) {
                minX = maxX = x;
                minY = maxY = y;
            }
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            // Checked before the cell is stored, so neither side of the box exceeds MaxDimension
            // and both fit an int.
            if (maxX - minX >= MaxDimension || maxY - minY >= MaxDimension)
                Fail(QStringLiteral("le motif s'étend sur plus de %1 colonnes ou lignes (ligne "
                                    "%2).")
                         .arg(MaxDimension)
                         .arg(lines.Number()));
            pattern.cells.Add(x, y, 1);
        }
        // A cut line is accepted when only blanks were left off, since they hold no cells;
        // otherwise cells would be lost silently.
        if (lines.Cut() && !lines.RestIsBlank())
            Fail(Detail::TooLongLine(lines.Number()));
    }
    pattern.box = { int(maxX - minX + 1), int(maxY - minY + 1) };
    // After "#P -2 -1" a row "*.*" gives x from -2 to 0 and y at -1: a 3 x 1 box, and the shift by
    // (2, 1) puts the cells at x 0 and 2 of row 0.
    pattern.cells.Shift(-minX, -minY);
    return pattern;
}

Pattern ReadLife105(QByteArrayView bytes)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return ReadLife105(source);
}

} // namespace Patterns
