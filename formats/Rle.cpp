/*
 * Reads and writes patterns as run-length text. ReadRle skips "#" lines, lets ReadHeader fill the
 * pattern's box and optional plane through a HeaderScanner, then feeds the lines that follow to
 * one RunReader, which turns runs into live cells until "!" is met. The header has to come first,
 * because each live run is checked against the box it sets. WriteRle goes the other way: it scans
 * the terrain row by row, groups equal neighbours and hands the tokens to a LineWrapper. Refusals
 * go through Fail, which throws a PatternError, so no half-read pattern is returned.
 */
#include "Collect.h"
#include "PatternFormats.h"
#include "RowScan.h"
#include "RuleNames.h"
#include "TextLines.h"

#include <algorithm>
#include <charconv>

namespace Patterns {

namespace {

constexpr qsizetype MaxLineLength = 70;
constexpr qsizetype QuotedLength = 60;

[[noreturn]] void Fail(const QString &message)
{
    throw PatternError(QStringLiteral("RLE : ") + message);
}

// Cuts the text to QuotedLength bytes, so that a message stays short whatever the file holds; the
// min is needed because first() must not be asked for more than the view has.
QString Quoted(QByteArrayView text)
{
    return QStringLiteral("« %1 »").arg(
        QString::fromUtf8(text.first(std::min(text.size(), QuotedLength))));
}

// A cursor over the header line "x = m, y = n[, rule = ...]".
class HeaderScanner
{
public:
    HeaderScanner(QByteArrayView line, qint64 lineNumber)
        : line_(line)
        , lineNumber_(lineNumber)
    { }

    // The line's character is lowered before the comparison, so wanted must itself be lower case:
    // "X = 3" passes for 'x'.
    void Expect(char wanted)
    {
        SkipBlanks();
        if (pos_ >= line_.size() || Lower(line_[pos_]) != wanted)
            Refuse();
        ++pos_;
    }
    bool Accept(char wanted)
    {
        SkipBlanks();
        if (pos_ < line_.size() && line_[pos_] == wanted) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Goes through Expect for each letter, so case does not matter and blanks between the letters
    // are skipped too.
    void ExpectWord(const char *word)
    {
        for (const char *c = word; *c; ++c)
            Expect(*c);
    }
    // The value, held at most 1000000000 (beyond any dimension), and its digits as written,
    // which a message quotes.
    std::int64_t Number(QByteArrayView &digits)
    {
        SkipBlanks();
        const qsizetype start = pos_;
        std::int64_t value = 0;
        while (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9') {
            // The product is formed before the cap applies: from 1000000000 another digit 9 gives
            // 10000000009, which needs the 64-bit type. Capping at each digit keeps a number of
            // any length from overflowing.
            value = std::min<std::int64_t>(value * 10 + (line_[pos_] - '0'), 1'000'000'000);
            ++pos_;
        }
        // At least one digit is required; a sign is not a digit, so "-5" is refused here.
        if (pos_ == start)
            Refuse();
        digits = line_.sliced(start, pos_ - start);
        return value;
    }
    QByteArrayView Rest() const { return line_.sliced(pos_).trimmed(); }
    bool AtEnd()
    {
        SkipBlanks();
        return pos_ == line_.size();
    }
    [[noreturn]] void Refuse() const
    {
        Fail(QStringLiteral("en-tête illisible à la ligne %1 : %2 ; attendu « x = largeur, y = "
                            "hauteur » éventuellement suivi de « , rule = B3/S23 ».")
                 .arg(lineNumber_)
                 .arg(Quoted(line_)));
    }

private:
    static char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    void SkipBlanks()
    {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t'))
            ++pos_;
    }

    // A view, not a copy: the line's bytes must stay in place while the scanner, or the digits and
    // rest it hands out, are in use.
    QByteArrayView line_;
    qint64 lineNumber_;
    qsizetype pos_ = 0;
};

int BoxDimension(HeaderScanner &scan, char name)
{
    QByteArrayView digits;
    const std::int64_t value = scan.Number(digits);
    if (value > MaxDimension) {
        // The number as the file gives it, however long: only its first digits are quoted.
        const QString shown = digits.size() <= QuotedLength
            ? QString::fromLatin1(digits)
            : QString::fromLatin1(digits.first(QuotedLength)) + QStringLiteral("… (%1 chiffres)")
                                                                     .arg(digits.size());
        Fail(QStringLiteral("dimension %1 = %2 trop grande dans l'en-tête : au plus %3.")
                 .arg(QChar::fromLatin1(name))
                 .arg(shown)
                 .arg(MaxDimension));
    }
    // The test above bounds the value, so the narrowing loses nothing. 0 is accepted: such a box
    // has no room for a live cell, and AddRun refuses the first one.
    return int(value);
}

// "Pw,h": a bounded plane of w x h cells, the only topology with the terrain's dead border.
Size Plane(QByteArrayView topology)
{
    const QString text = QString::fromUtf8(topology).trimmed();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    bool okW = false, okH = false;
    int width = 0, height = 0;
    if (text.startsWith(QLatin1Char('P'), Qt::CaseInsensitive) && comma > 0) {
        // For "P30,20" the comma is at 3, so the width is the 2 characters from 1, "30", and the
        // height is what follows, "20". Without a comma both flags stay false and the plane is
        // refused below.
        width = text.mid(1, comma - 1).trimmed().toInt(&okW);
        height = text.mid(comma + 1).trimmed().toInt(&okH);
    }
    if (!text.startsWith(QLatin1Char('P'), Qt::CaseInsensitive))
        Fail(QStringLiteral("topologie %1 non prise en charge : seul le plan borné « :Plargeur,"
                            "hauteur » correspond au terrain de ce programme.")
                 .arg(Quoted(topology)));
    // 0 leaves that direction unbounded: the terrain then takes the pattern's extent there.
    if (!okW || !okH || width < 0 || height < 0 || width > MaxDimension || height > MaxDimension)
        Fail(QStringLiteral("plan borné %1 invalide : attendu « :Plargeur,hauteur », chaque "
                            "dimension de 0 (sans bord) à %2.")
                 .arg(Quoted(topology))
                 .arg(MaxDimension));
    return { width, height };
}

void ReadHeader(QByteArrayView line, qint64 lineNumber, Pattern &pattern)
{
    HeaderScanner scan(line, lineNumber);
    scan.Expect('x');
    scan.Expect('=');
    pattern.box.width = BoxDimension(scan, 'x');
    scan.Expect(',');
    scan.Expect('y');
    scan.Expect('=');
    pattern.box.height = BoxDimension(scan, 'y');
    // The rule is optional: a header that stops after y is accepted, and the pattern's plane is
    // left as it was.
    if (scan.AtEnd())
        return;
    scan.Expect(',');
    scan.ExpectWord("rule");
    scan.Expect('=');
    const QByteArrayView rule = scan.Rest();
    // The first colon parts the rule from its topology: "B3/S23:P30,20" gives the name "B3/S23"
    // and hands "P30,20" to Plane.
    const qsizetype colon = rule.indexOf(':');
    const QByteArrayView name = colon < 0 ? rule : rule.first(colon).trimmed();
    if (!Detail::IsConwayRule(name))
        Fail(QStringLiteral("règle %1 refusée : ce programme ne simule que B3/S23 (naissance à "
                            "3 voisines, survie à 2 ou 3).")
                 .arg(Quoted(name)));
    if (colon >= 0)
        pattern.plane = Plane(rule.sliced(colon + 1));
}

// The runs of b, o and $ after the header, up to "!".
class RunReader
{
public:
    explicit RunReader(Pattern &pattern)
        : pattern_(pattern)
    { }

    // Returns true once "!" is read. A long line comes in pieces, column being where the piece
    // begins in its line.
    bool ReadPiece(QByteArrayView line, qint64 lineNumber, qsizetype column)
    {
        lineNumber_ = lineNumber;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c >= '0' && c <= '9') {
                count_ = std::min<std::int64_t>(count_ * 10 + (c - '0'), 1'000'000'000);
                // Only what a message quotes is kept of a number that never ends.
                if (countText_.size() < QuotedLength)
                    countText_ += c;
            } else if (c == ' ' || c == '\t') {
                // A blank does not end a number: the digits gathered so far are kept, so "1 2o"
                // means 12 live cells.
                continue;
            } else if (c == '!') {
                if (!countText_.isEmpty())
                    Fail(QStringLiteral("nombre de répétitions %1 suivi de « ! » à la ligne %2 : "
                                        "un nombre précède toujours b, o ou $.")
                             .arg(Quoted(countText_))
                             .arg(lineNumber_));
                return true;
            } else if (c == 'b' || c == 'o' || c == '$') {
                Tag(c, Count());
            } else {
                Fail(QStringLiteral("symbole %1 inattendu à la ligne %2, colonne %3 : seuls b "
                                    "(morte), o (vivante), $ (fin de ligne), ! (fin) et des "
                                    "nombres sont permis.")
                         .arg(Quoted(line.sliced(i, 1)))
                         .arg(lineNumber_)
                         .arg(column + i + 1));
            }
        }
        // A pending count and the cursor survive the end of a piece or line, so "12" ending one
        // line and "o" opening the next still make one run of 12.
        return false;
    }

private:
    std::int64_t Count()
    {
        // The kept text, not the value, tells whether a number was written: "o" alone means 1,
        // while "0o" has text "0" and is refused below.
        if (countText_.isEmpty())
            return 1;
        if (count_ < 1 || count_ > MaxDimension)
            Fail(QStringLiteral("nombre de répétitions %1 invalide à la ligne %2 : il va de 1 "
                                "à %3.")
                     .arg(Quoted(countText_))
                     .arg(lineNumber_)
                     .arg(MaxDimension));
        const std::int64_t count = count_;
        // Both must be reset together, or the next tag would inherit this count.
        count_ = 0;
        countText_.clear();
        return count;
    }

    void Tag(char tag, std::int64_t count)
    {
        // Ends the current row and skips count - 1 more: "3$" in row 0 puts the cursor at the
        // start of row 3.
        if (tag == '$') {
            y_ += count;
            x_ = 0;
            return;
        }
        if (tag == 'o')
            AddRun(count);
        // Dead cells only move the cursor and are not checked against the box; a dead run past the
        // edge matters only if a live one follows it in that row.
        x_ += count;
    }

    void AddRun(std::int64_t count)
    {
        const Size box = pattern_.box;
        if (y_ >= box.height || x_ + count > box.width) {
            // Names the first live cell outside, counted from 0. With width 10, a run of 5 from
            // column 8 would reach 13, and the cell named is column 10; when the row itself is
            // outside, it is the run's first cell.
            const std::int64_t outX = y_ >= box.height ? x_ : std::max<std::int64_t>(x_, box.width);
            Fail(QStringLiteral("la cellule vivante (%1, %2) de la ligne %3 sort du cadre x = %4, "
                                "y = %5 de l'en-tête.")
                     .arg(outX)
                     .arg(y_)
                     .arg(lineNumber_)
                     .arg(box.width)
                     .arg(box.height));
        }
        pattern_.cells.Add(x_, y_, count);
    }

    Pattern &pattern_;
    qint64 lineNumber_ = 0;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
    std::int64_t count_ = 0;
    QByteArray countText_;
};

// Appends tokens, breaking the line before one that would pass MaxLineLength.
class LineWrapper
{
public:
    explicit LineWrapper(MdlGame::ByteSink &out)
        : out_(out)
    { }

    void Token(std::int64_t count, char tag)
    {
        // A 64-bit count has at most 19 digits, which leaves room for the tag. A count of 1 is
        // left out, as Count reads a bare tag as 1.
        char token[24];
        char *end = count > 1 ? std::to_chars(token, token + 20, count).ptr : token;
        *end++ = tag;
        const qsizetype length = end - token;
        // A token is never split: after 68 characters "12o" would make 71, so it opens a new line.
        // The first test avoids an empty line before the first token.
        if (lineLength_ > 0 && lineLength_ + length > MaxLineLength) {
            out_.Put('\n');
            lineLength_ = 0;
        }
        out_.Put(token, std::size_t(length));
        lineLength_ += length;
    }

private:
    MdlGame::ByteSink &out_;
    qsizetype lineLength_ = 0;
};

} // namespace

Pattern ReadRle(MdlGame::ByteSource &source)
{
    Pattern pattern;
    Detail::TextLines lines(source);
    QByteArrayView line;
    bool header = false;
    while (!header && lines.Next(line)) {
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.startsWith('#'))
            continue;
        if (!trimmed.isEmpty()) {
            // Parsed before RestIsBlank is called below, as the line is only a view and looking at
            // the rest may replace what it shows.
            ReadHeader(trimmed, lines.Number(), pattern);
            header = true;
        }
        // The header must fit in the part held: a cut line may go on only with blanks. Comment
        // lines have already left through continue, so their length does not matter.
        if (lines.Cut() && !lines.RestIsBlank())
            Fail(Detail::TooLongLine(lines.Number()));
    }
    if (!header)
        Fail(QStringLiteral("en-tête « x = largeur, y = hauteur » absent : le fichier ne contient "
                            "que des commentaires ou rien."));
    // One reader serves all the lines, since the cursor and an unfinished count carry over from
    // one to the next.
    RunReader runs(pattern);
    while (lines.Next(line)) {
        if (line.trimmed().startsWith('#'))
            continue;
        // The runs of one line may be as long as the pattern is wide: they are read piece by
        // piece, never held whole.
        qsizetype column = 0;
        do {
            // Whatever follows "!" is left unread.
            if (runs.ReadPiece(line, lines.Number(), column))
                return pattern;
            // Added before NextPiece replaces the view, so that a message gives the column within
            // the whole line rather than within the piece.
            column += line.size();
        } while (lines.NextPiece(line));
    }
    // Reached when the source runs out before "!", even if the cells read so far fill the box.
    Fail(QStringLiteral("le motif ne se termine pas par « ! » : fichier incomplet ou tronqué."));
}

Pattern ReadRle(QByteArrayView bytes)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return ReadRle(source);
}

void WriteRle(const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out)
{
    const int dimX = terrain.DimX(), dimY = terrain.DimY();
    // Each arg call fills both places of its number, so the plane repeats the box, and ReadRle
    // takes the header back with the same bounds.
    Codec::Put(out,
        QStringLiteral("x = %1, y = %2, rule = B3/S23:P%1,%2\n").arg(dimX).arg(dimY).toLatin1());
    LineWrapper wrapper(out);
    // The row the written tokens have reached; it moves only when a row with live cells is
    // written, so dead rows add up into the next "$" count.
    int rowOfCursor = 0;
    Detail::ForEachRow(terrain, [&](int y, const std::uint8_t *row) {
        bool rowStarted = false;
        for (int x = 0; x < dimX;) {
            const std::uint8_t alive = row[x];
            int end = x + 1;
            while (end < dimX && row[end] == alive)
                ++end;
            // A row's trailing dead cells are implied by "$" or "!".
            if (alive || end < dimX) {
                // Row ends are written late, with the first run of the next row that has live
                // cells. After row 0, if rows 1 and 2 are dead and row 3 is not, this gives "3$";
                // dead rows at the bottom write nothing.
                if (!rowStarted && y > rowOfCursor)
                    wrapper.Token(y - rowOfCursor, '$');
                rowStarted = true;
                rowOfCursor = y;
                // With 8 columns, ".OO..O.." gives "b2o2bo": the last two dead cells are dropped.
                wrapper.Token(end - x, alive ? 'o' : 'b');
            }
            x = end;
        }
    });
    // Also goes through the wrapper, so it moves to a new line when the last one is full. A
    // terrain with no live cell has this as its only token.
    wrapper.Token(1, '!');
    out.Put('\n');
}

QByteArray WriteRle(const MdlGame::TerrainArray &terrain)
{
    return Codec::Collect([&](MdlGame::ByteSink &sink) { WriteRle(terrain, sink); });
}

} // namespace Patterns
