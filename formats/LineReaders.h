#pragma once

// What the line-by-line pattern readers (Life 1.05, Life 1.06, Macrocell) share: how a message
// quotes a line, the first line that names the format, the "#R" line that names the rule, and
// the box of live cells given in the file's own coordinates. Each reader puts its format's name
// before the faults given here.

#include "Pattern.h"
#include "RuleNames.h"
#include "TextLines.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace Patterns::Detail {

// A line as a message quotes it: its first 60 bytes, enough to recognise it.
inline QString Shown(QByteArrayView line)
{
    return QString::fromUtf8(line.first(std::min<qsizetype>(line.size(), 60)));
}

// Reads the first line, which must be exactly `expected`, blanks around it aside. The fault
// when it is not (or when there is none).
inline std::optional<QString> FirstLineFault(TextLines &lines, QByteArrayView expected)
{
    QByteArrayView line;
    if (!lines.Next(line) || line.trimmed() != expected || (lines.Cut() && !lines.RestIsBlank()))
        return QStringLiteral("la première ligne doit être « %1 ».")
            .arg(QString::fromLatin1(expected));
    return std::nullopt;
}

// For a line "#R rule", the line just read from lines, blanks around it aside: nothing when the
// rule is B3/S23 in any spelling and the line ends within what lines holds, else the refusal.
// onlyRule names B3/S23 as the format's own documents write it, for the message.
inline std::optional<QString> RuleLineFault(
    TextLines &lines, QByteArrayView line, QStringView onlyRule)
{
    const QByteArrayView rule = line.sliced(2).trimmed();
    if (!IsConwayRule(rule))
        // In one pass, so that a "%2" in the file's rule is quoted as it stands.
        return QStringLiteral("règle « %1 » refusée : ce programme ne simule que %2.")
            .arg(Shown(rule), onlyRule);
    if (lines.Cut() && !lines.RestIsBlank())
        return TooLongLine(lines.Number());
    return std::nullopt;
}

// The live cells of a format that gives them in its own coordinates, which may be negative:
// the box grows as they come, and they move into it once the last one has come.
class CellsInBox
{
public:
    // Adds the live cell (x, y), read at line lineNumber; the fault, instead, once the cells would
    // span more than MaxDimension columns or rows.
    std::optional<QString> Add(std::int64_t x, std::int64_t y, qint64 lineNumber)
    {
        if (pattern_.cells.Empty()) {
            minX_ = maxX_ = x;
            minY_ = maxY_ = y;
        }
        minX_ = std::min(minX_, x), maxX_ = std::max(maxX_, x);
        minY_ = std::min(minY_, y), maxY_ = std::max(maxY_, y);
        if (maxX_ - minX_ >= MaxDimension || maxY_ - minY_ >= MaxDimension)
            return QStringLiteral("le motif s'étend sur plus de %1 colonnes ou lignes (ligne %2).")
                .arg(MaxDimension)
                .arg(lineNumber);
        pattern_.cells.Add(x, y, 1);
        return std::nullopt;
    }

    // The pattern, its box's top-left corner at (0, 0); an empty box when no cell came.
    Pattern Take() &&
    {
        pattern_.box = { int(maxX_ - minX_ + 1), int(maxY_ - minY_ + 1) };
        pattern_.cells.Shift(-minX_, -minY_);
        return std::move(pattern_);
    }

private:
    Pattern pattern_;
    std::int64_t minX_ = 0, minY_ = 0, maxX_ = -1, maxY_ = -1;
};

} // namespace Patterns::Detail
