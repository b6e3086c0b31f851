/*
 * Checks the pattern readers, writers, format detection and gzip handling by turning terrains and
 * refusals into short texts and comparing those. Data usually goes from bytes through Read or
 * ReadPatternFile to a Pattern, then through Place to a terrain, and LiveCells or the PatternError
 * message gives the text to compare. Many cases are read a second time through a small ByteSource
 * that hands out a few bytes per call, because results and messages must not depend on chunk
 * borders. Sources that count or invent their bytes show how much of a large file was consumed
 * before the outcome was known.
 */
#include "Collect.h"
#include "Gzip.h"
#include "Picture.h"
#include "SaveCodec.h"
#include "PatternFormats.h"

#include <QTest>
#include <atomic>

using namespace Patterns;
using MdlGame::TerrainArray;

// Lets Format be stored in a QtTest data table, where addColumn and QFETCH pass values through
// Qt's meta-type system.
Q_DECLARE_METATYPE(Patterns::Format)

namespace {

// "x,y x,y ..." in scan order (rows from the top, left to right), the way failures read best.
QString LiveCells(const TerrainArray &terrain)
{
    QStringList cells;
    // The row loop is the outer one, so the text comes out in scan order. Expected strings are
    // compared as plain text and must list cells in that same order: the glider is "1,0 2,1 0,2
    // 1,2 2,2", and the same cells in another order would fail.
    for (int y = 0; y < terrain.DimY(); ++y)
        for (int x = 0; x < terrain.DimX(); ++x)
            if (terrain.Get(x, y))
                cells << QStringLiteral("%1,%2").arg(x).arg(y);
    return cells.join(QLatin1Char(' '));
}

// Inverse of LiveCells for a terrain of a given size. The order of the cells and repeated cells
// make no difference here, but each one must lie inside dimX x dimY.
TerrainArray MakeTerrain(int dimX, int dimY, const QString &cells)
{
    TerrainArray terrain(dimX, dimY);
    // Splitting a blank string without SkipEmptyParts gives one empty part, and xy[1] below would
    // then be out of range. With it, a blank list simply leaves the terrain dead.
    for (const QString &cell : cells.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = cell.split(QLatin1Char(','));
        terrain.Set(xy[0].toInt(), xy[1].toInt(), true);
    }
    return terrain;
}

QString Dimensions(const TerrainArray &terrain)
{
    return QStringLiteral("%1x%2").arg(terrain.DimX()).arg(terrain.DimY());
}

// Reads and places in one go, because some refusals depend on the placement and cannot come from
// Read: a 3 x 3 glider is a good file, yet does not fit a 2 x 2 terrain. A case that is wrongly
// accepted returns "(accepted)", which then shows up in the failure text.
QString ErrorOf(Format format, const QByteArray &text, const Placement &placement = {})
{
    try {
        Place(Read(format, text), placement);
    } catch (const PatternError &error) {
        return error.Message();
    }
    return QStringLiteral("(accepted)");
}

// The cells the reader found, or its refusal.
template <typename Reading> QString OutcomeOf(Reading reading, const Placement &placement = {})
{
    // The reading is passed as a callable and started inside the try, so that a refusal thrown
    // while reading becomes text just like one thrown while placing. Passing a finished Pattern
    // would let the exception escape before this function began. Exceptions unrelated to
    // PatternError still go through to the caller.
    try {
        return LiveCells(Place(reading(), placement));
    } catch (const PatternError &error) {
        return error.Message();
    }
}

// Bytes in chunks as small as a pipe may give them, and no way back to the start.
class Trickle final : public MdlGame::ByteSource
{
public:
    // The string_view refers to the caller's bytes without owning them, so the array has to stay
    // alive as long as this source is read. The tests keep it in a local variable or a fetched
    // column.
    Trickle(const QByteArray &bytes, std::ptrdiff_t chunk)
        : view_(std::string_view(bytes.constData(), std::size_t(bytes.size())), chunk)
    { }
    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override
    {
        const std::ptrdiff_t got = view_.Read(data, size);
        // Counts what was handed out and not what was asked for, so BytesRead tells how far into
        // the file the code under test really went.
        read_ += got;
        return got;
    }
    qint64 BytesRead() const { return read_; }

private:
    MdlGame::ViewSource view_;
    qint64 read_ = 0;
};

// head, then filler up to total bytes, made as they are read; counts what was read.
class Endless final : public MdlGame::ByteSource
{
public:
    // Presents a file of any length without holding it in memory: a 2 GiB file costs its head and
    // two counters. The total includes the head, and a total shorter than the head cuts the head.
    Endless(const QByteArray &head, char filler, qint64 total)
        : head_(head)
        , filler_(filler)
        , total_(total)
    { }
    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override
    {
        // The minimum is taken in 64 bits because the remaining length can exceed an int. Once
        // read_ reaches total_ the count is 0, which ends the data.
        const std::ptrdiff_t count = std::ptrdiff_t(std::min<qint64>(size, total_ - read_));
        // read_ advances together with i, so one call may cross from head to filler. With the
        // 13-byte head "x = 1, y = 1\n", position 12 gives the line end and position 13 the first
        // filler byte.
        for (std::ptrdiff_t i = 0; i < count; ++i, ++read_)
            data[i] = read_ < head_.size() ? head_[qsizetype(read_)] : filler_;
        return count;
    }
    qint64 BytesRead() const { return read_; }

private:
    // Held by value, since callers pass literals that become temporary arrays and are gone once
    // the constructor returns.
    QByteArray head_;
    char filler_;
    qint64 total_;
    qint64 read_ = 0;
};

const char GliderRle[] = "#N Glider\n"
                         "#O Richard K. Guy\n"
                         "#C The smallest, most common, and first discovered spaceship.\n"
                         "x = 3, y = 3, rule = B3/S23\n"
                         "bob$2bo$3o!\n";
// Follows from the runs in GliderRle: "bob" has its live cell at x = 1 of row 0, "2bo" at x = 2 of
// row 1, and "3o" fills x = 0 to 2 of row 2. Most glider cases in the tables share this list, so
// their inputs differ in notation and not in cells.
const char GliderCells[] = "1,0 2,1 0,2 1,2 2,2";

// The sixth row is broken over a line end between "4b" and "obo", so a reader that took a line end
// for the end of a row would place its last cells wrongly. Only "$" ends a row.
const char GunRle[] = "#N Gosper glider gun\n"
                      "x = 36, y = 9, rule = B3/S23\n"
                      "24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4b\n"
                      "obo$10bo5bo7bo$11bo3bo$12b2o!\n";
// The same gun written out cell by cell, which gives the RLE reader an answer that does not come
// from RLE. Each row is padded to 36 characters to match the x = 36 of the RLE header.
const char GunPlaintext[] = "!Name: Gosper glider gun\n"
                            "!\n"
                            "........................O...........\n"
                            "......................O.O...........\n"
                            "............OO......OO............OO\n"
                            "...........O...O....OO............OO\n"
                            "OO........O.....O...OO..............\n"
                            "OO........O...O.OO....O.O...........\n"
                            "..........O.....O.......O...........\n"
                            "...........O...O....................\n"
                            "............OO......................\n";

} // namespace

// QtTest calls a slot named like another plus "_data" first and then runs the other slot once for
// each row it added. QFETCH finds a column by its name and type, so both must match the addColumn
// line, and each row must stream its values in column order.
class TestPatterns : public QObject
{
    Q_OBJECT

private slots:
    void readsWellKnownPatterns_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("cells");
        QTest::newRow("glider from its RLE, comments skipped")
            << Format::Rle << QByteArray(GliderRle) << "3x3" << GliderCells;
        QTest::newRow("glider as plaintext")
            << Format::Plaintext << QByteArray("!Name: Glider\n.O.\n..O\nOOO\n") << "3x3"
            << GliderCells;
        // The box of the live cells starts at (-1, -1), and that corner is moved to (0, 0). The
        // file's cell "0 -1" therefore becomes 1,0 and "-1 1" becomes 0,2.
        QTest::newRow("glider as Life 1.06 with negative coordinates")
            << Format::Life106 << QByteArray("#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n") << "3x3"
            << GliderCells;
        QTest::newRow("Life 1.06 with CR LF ends and a description line")
            << Format::Life106
            << QByteArray("#Life 1.06\r\n#D glider\r\n0 -1\r\n1 0\r\n-1 1\r\n0 1\r\n1 1\r\n")
            << "3x3" << GliderCells;
        QTest::newRow("RLE without rule, lower-case rule spelling, comment among the runs")
            << Format::Rle << QByteArray("x=3,y=3\nbob$\n#C between the runs\n2bo$3o!") << "3x3"
            << GliderCells;
        // This notation puts survival first: 23/3 is survival on 2 or 3 neighbours and birth on 3,
        // the same rule as B3/S23.
        QTest::newRow("RLE rule in S/B notation")
            << Format::Rle << QByteArray("x = 3, y = 3, rule = 23/3\nbob$2bo$3o!\n") << "3x3"
            << GliderCells;
        QTest::newRow("RLE rule b3/s23 in lower case")
            << Format::Rle << QByteArray("x = 3, y = 3, rule = b3/s23\nbob$2bo$3o!\n") << "3x3"
            << GliderCells;
        QTest::newRow("RLE text after ! is ignored")
            << Format::Rle << QByteArray("x = 3, y = 3\nbob$2bo$3o!\nsome words 12 $$ o\n") << "3x3"
            << GliderCells;
        // "3$" ends the current row and adds two empty ones, so after the cell in row 0 the next
        // runs are in row 3, and "bo" sets 1,3.
        QTest::newRow("RLE runs of empty rows with n$")
            << Format::Rle << QByteArray("x = 2, y = 4\no3$bo!\n") << "2x4"
            << "0,0 1,3";
        // The digits 1 and 2 stand on two lines but form the count 12. Dropping the pending count
        // at a line end would give two cells in place of twelve.
        QTest::newRow("RLE count broken over a line end reads as one number")
            << Format::Rle << QByteArray("x = 12, y = 1\n1\n2o!\n") << "12x1"
            << "0,0 1,0 2,0 3,0 4,0 5,0 6,0 7,0 8,0 9,0 10,0 11,0";
        QTest::newRow("RLE header box keeps trailing dead cells")
            << Format::Rle << QByteArray("x = 5, y = 2\no!\n") << "5x2"
            << "0,0";
        // The terrain is the 7 x 5 plane and the 3 x 1 box is centred in it: (7 - 3) / 2 = 2
        // across and (5 - 1) / 2 = 2 down, hence cells 2,2 to 4,2.
        QTest::newRow("RLE bounded plane sets the terrain, the box is centred in it")
            << Format::Rle << QByteArray("x = 3, y = 1, rule = B3/S23:P7,5\n3o!\n") << "7x5"
            << "2,2 3,2 4,2";
        // A blank line counts as a row only once a later row has a cell. Here the O of the third
        // line makes the second line row 1, while the two blank lines at the end add nothing to
        // the height of 3.
        QTest::newRow("plaintext blank line inside is a dead row, trailing blank lines are not")
            << Format::Plaintext << QByteArray("O\n\n.O\n\n\n") << "2x3"
            << "0,0 1,2";
        // The escape \xBF ends here because x is not a hexadecimal digit. A text starting with a
        // digit or a letter from a to f would be swallowed by the escape and would need a separate
        // literal.
        QTest::newRow("byte-order mark before the header")
            << Format::Rle << QByteArray("\xEF\xBB\xBFx = 3, y = 3\nbob$2bo$3o!\n") << "3x3"
            << GliderCells;
        QTest::newRow("byte-order mark before a plaintext row")
            << Format::Plaintext << QByteArray("\xEF\xBB\xBF.O.\n..O\nOOO\n") << "3x3"
            << GliderCells;
        QTest::newRow("plaintext trailing blanks are ignored")
            << Format::Plaintext << QByteArray("O.  \n.O\t\n") << "2x2"
            << "0,0 1,1";
        QTest::newRow("Life 1.06 duplicate cell set once")
            << Format::Life106 << QByteArray("#Life 1.06\n5 5\n5 5\n6 5\n") << "2x1"
            << "0,0 1,0";
        QTest::newRow("RLE with CR-only line ends")
            << Format::Rle << QByteArray("#N Glider\rx = 3, y = 3\rbob$2bo$\r3o!\r") << "3x3"
            << GliderCells;
        // A plane size of 0 means no bound in that direction, so the width falls back to the box's
        // 3 while the height stays 5. The row is then centred at (5 - 1) / 2 = 2.
        QTest::newRow("RLE plane of width 0 is unbounded across: the box's width")
            << Format::Rle << QByteArray("x = 3, y = 1, rule = B3/S23:P0,5\n3o!\n") << "3x5"
            << "0,2 1,2 2,2";
        QTest::newRow("Life 1.05 glider in a block at a negative corner")
            << Format::Life105
            << QByteArray("#Life 1.05\n#D Glider\n#N\n#P -1 -1\n.*.\n..*\n***\n") << "3x3"
            << GliderCells;
        // A bare #P puts its block at (0, 0). The second block has its corner at (4, 2), and the
        // star in column 1 of its row 1 lands on 5,3, which makes the box 6 x 4.
        QTest::newRow("Life 1.05 blocks apart, bare #P, rule 23/3, CR LF ends")
            << Format::Life105
            << QByteArray("#Life 1.05\r\n#R 23/3\r\n#P\r\n*\r\n#P 4 2\r\n.\r\n.*\r\n")
            << "6x4" << "0,0 5,3";
        // The leaf line is node 1, and the level-4 node names it as its first quadrant, with 0 for
        // each empty one. The result is 3 x 3 and not 16 x 16 because the reader takes the box of
        // the live cells.
        QTest::newRow("macrocell glider in one leaf")
            << Format::Macrocell
            << QByteArray("[M2] (golly 3.3)\n#R B3/S23\n.*$..*$***$\n4 1 0 0 0\n") << "3x3"
            << GliderCells;
        // Seven "$" lead to row 7 and seven dots to column 7, so the leaf holds the single cell
        // (7, 7). Used as first and last quadrant it gives (7, 7) and (15, 15), a 9 x 9 box whose
        // corners are 0,0 and 8,8. The comment and the blank line must not take a node number, or
        // the references would shift.
        QTest::newRow("macrocell leaf shared by two quadrants, comments and blank lines")
            << Format::Macrocell
            << QByteArray("[M2]\n#C two gliders\n\n$$$$$$$.......*$\n4 1 0 0 1\n") << "9x9"
            << "0,0 8,8";
        // The expected cells are computed by the plaintext reader while the table is built, so a
        // fault in that reader would show up here too.
        QTest::newRow("Gosper glider gun from RLE")
            << Format::Rle << QByteArray(GunRle) << "36x9"
            << LiveCells(Place(ReadPlaintext(GunPlaintext)));
    }
    void readsWellKnownPatterns()
    {
        QFETCH(Format, format);
        QFETCH(QByteArray, text);
        QFETCH(QString, size);
        QFETCH(QString, cells);
        const TerrainArray terrain = Place(Read(format, text));
        QCOMPARE(Dimensions(terrain), size);
        QCOMPARE(LiveCells(terrain), cells);
        // Line ends and the byte-order mark split across chunks read the same.
        for (const std::ptrdiff_t chunk : { 1, 2, 3 }) {
            // Chunks of 1 to 3 bytes cut the three-byte mark and the CR LF pairs at different
            // places. A new source is needed for each size, as a Trickle cannot be rewound.
            Trickle source(text, chunk);
            QCOMPARE(Dimensions(Place(Read(format, source))), size);
        }
    }

    void gosperGunHasItsThirtySixCells()
    {
        const TerrainArray gun = Place(ReadRle(GunRle));
        // Comparing the two readers alone would miss a fault they share, and the count of 36 is a
        // figure from outside both.
        QCOMPARE(gun.LiveCount(), 36);
        QCOMPARE(LiveCells(gun), LiveCells(Place(ReadPlaintext(GunPlaintext))));
    }

    void placement_data()
    {
        QTest::addColumn<QByteArray>("rle");
        QTest::addColumn<std::optional<Patterns::Size>>("size");
        QTest::addColumn<std::optional<Point>>("at");
        QTest::addColumn<QString>("terrain");
        QTest::addColumn<QString>("cells");
        const QByteArray glider = "x = 3, y = 3\nbob$2bo$3o!";
        // An empty optional means that no corner was asked for, and Place then centres the box.
        const std::optional<Point> centred;
        QTest::newRow("no size: the box itself")
            << glider << std::optional<Patterns::Size>() << centred << "3x3" << GliderCells;
        // The margins are 7 - 3 = 4 and 5 - 3 = 2, so the box starts at (2, 1) and the glider's
        // first cell 1,0 lands on 3,1.
        QTest::newRow("size given: centred")
            << glider << std::optional<Patterns::Size>({ 7, 5 }) << centred << "7x5"
            << "3,1 4,2 2,3 3,3 4,3";
        // A margin of 1 is halved and rounded down to 0, which leaves the spare column on the
        // right and the spare row at the bottom.
        QTest::newRow("odd margin rounds to the top-left")
            << glider << std::optional<Patterns::Size>({ 4, 4 }) << centred << "4x4"
            << "1,0 2,1 0,2 1,2 2,2";
        QTest::newRow("at places the top-left corner")
            << glider << std::optional<Patterns::Size>({ 10, 10 }) << std::optional<Point>({ 7, 0 })
            << "10x10"
            << "8,0 9,1 7,2 8,2 9,2";
        // The user's size wins over the P9,9 of the file: the single cell is centred in 3 x 3 at
        // 1,1 and not in 9 x 9 at 4,4.
        QTest::newRow("size overrides the file's plane")
            << QByteArray("x = 1, y = 1, rule = B3/S23:P9,9\no!")
            << std::optional<Patterns::Size>({ 3, 3 }) << centred << "3x3"
            << "1,1";
        QTest::newRow("at within the file's plane")
            << QByteArray("x = 1, y = 1, rule = B3/S23:P9,9\no!") << std::optional<Patterns::Size>()
            << std::optional<Point>({ 8, 0 }) << "9x9"
            << "8,0";
        QTest::newRow("empty pattern with a size")
            << QByteArray("x = 0, y = 0\n!") << std::optional<Patterns::Size>({ 2, 2 }) << centred
            << "2x2"
            << "";
    }
    void placement()
    {
        QFETCH(QByteArray, rle);
        QFETCH(std::optional<Patterns::Size>, size);
        QFETCH(std::optional<Point>, at);
        QFETCH(QString, terrain);
        QFETCH(QString, cells);
        const TerrainArray placed = Place(ReadRle(rle), { size, at });
        QCOMPARE(Dimensions(placed), terrain);
        QCOMPARE(LiveCells(placed), cells);
    }

    void refusals_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<Patterns::Size>>("size");
        QTest::addColumn<std::optional<Point>>("at");
        QTest::addColumn<QString>("message");
        const std::optional<Patterns::Size> box;
        const std::optional<Point> centred;
        // The message is only a fragment that the real one must contain, so each row can quote
        // just the part that matters to it. The lambda fills in the two columns that most RLE
        // cases leave unset: no size and no corner.
        const auto rle = [&](const char *name, const char *text, const char *message) {
            QTest::newRow(name) << Format::Rle << QByteArray(text) << box << centred << message;
        };
        rle("RLE missing !", "x = 3, y = 3\nbob$2bo$3o\n", "ne se termine pas par « ! »");
        rle("RLE truncated after the header", "x = 3, y = 3\n", "ne se termine pas par « ! »");
        rle("RLE only comments", "#C nothing\n\n#N here\n",
            "en-tête « x = largeur, y = hauteur » absent");
        rle("RLE empty file", "", "en-tête « x = largeur, y = hauteur » absent");
        rle("RLE header with y before x", "y = 3, x = 3\n3o!", "en-tête illisible à la ligne 1");
        rle("RLE header without y", "#C c\nx = 3\n3o!", "en-tête illisible à la ligne 2");
        rle("RLE header with a word for a number", "x = three, y = 3\n3o!", "en-tête illisible");
        rle("RLE data before the header", "3o!\n", "en-tête illisible à la ligne 1 : « 3o! »");
        rle("RLE other rule", "x = 3, y = 3, rule = B36/S23\n3o!",
            "règle « B36/S23 » refusée : ce programme ne simule que B3/S23");
        // Read as survival on 2 or 3 and birth on 3 or 6. The message has to quote the rule in the
        // file's own notation and not in a converted form.
        rle("RLE HighLife in S/B notation", "x = 3, y = 3, rule = 23/36\n3o!",
            "règle « 23/36 » refusée");
        rle("RLE torus", "x = 3, y = 3, rule = B3/S23:T10,10\n3o!",
            "topologie « T10,10 » non prise en charge");
        rle("RLE plane without height", "x = 3, y = 3, rule = B3/S23:P10\n3o!",
            "plan borné « P10 » invalide");
        rle("RLE negative plane", "x = 3, y = 3, rule = B3/S23:P-1,10\n3o!",
            "plan borné « P-1,10 » invalide");
        // 32768 is one more than the largest dimension, so this row holds the limit exactly.
        rle("RLE plane too wide", "x = 3, y = 3, rule = B3/S23:P32768,10\n3o!",
            "plan borné « P32768,10 » invalide");
        rle("RLE box too wide", "x = 40000, y = 3\n3o!", "dimension x = 40000 trop grande");
        // Twenty nines do not fit in 64 bits. The message must still show the digits of the file,
        // so they cannot come from a converted number.
        rle("RLE box too high, huge number", "x = 3, y = 99999999999999999999\n3o!",
            "dimension y = 99999999999999999999 trop grande");
        // A number of 70 digits is cut to its first 60, followed by an ellipsis and the digit
        // count, so that a hostile or broken header cannot make the message arbitrarily long.
        QTest::newRow("RLE box of a number too long to quote")
            << Format::Rle << "x = " + QByteArray(70, '7') + ", y = 3\n3o!" << box << centred
            << "dimension x = " + QString(60, u'7') + "… (70 chiffres) trop grande";
        rle("RLE run count 0", "x = 3, y = 3\n0o!",
            "nombre de répétitions « 0 » invalide à la ligne 2");
        rle("RLE run count too large", "x = 3, y = 3\no$\n40000b!",
            "nombre de répétitions « 40000 » invalide à la ligne 3");
        rle("RLE run count before !", "x = 3, y = 3\n3o2!",
            "nombre de répétitions « 2 » suivi de « ! » à la ligne 2");
        // The column is that of the letter and not of the count before it: "2" is column 1 and "A"
        // column 2.
        rle("RLE multi-state letter", "x = 3, y = 3\n2A!",
            "symbole « A » inattendu à la ligne 2, colonne 2");
        // The runs cover x = 1, 2 and 3, and the last is past a box with columns 0 to 2. The
        // message names the first live cell outside, not the start of the run.
        rle("RLE run past the box width", "x = 3, y = 3\nb3o!",
            "la cellule vivante (3, 0) de la ligne 2 sort du cadre x = 3, y = 3");
        rle("RLE row past the box height", "x = 3, y = 2\no$o$o!",
            "la cellule vivante (0, 2) de la ligne 2 sort du cadre");
        rle("RLE empty box, no size", "x = 0, y = 0\n!", "Le motif est vide");
        QTest::newRow("plaintext stray character")
            << Format::Plaintext << QByteArray("!c\n.O.\n.*.\n") << box << centred
            << "Texte simple (.cells) : caractère « * » inattendu à la ligne 3, colonne 2";
        QTest::newRow("plaintext lower-case o") << Format::Plaintext << QByteArray(".o\n") << box
                                                << centred << "caractère « o » inattendu";
        QTest::newRow("plaintext row wider than 32767")
            << Format::Plaintext << QByteArray(32768, '.') + "O\n"
            << box << centred << "le motif a plus de 32767 colonnes";
        // After 32767 line ends the O stands in row 32767, the 32768th. The O is essential, since
        // blank lines at the end would not count as rows.
        QTest::newRow("plaintext more than 32767 rows")
            << Format::Plaintext << QByteArray().fill('\n', 32767) + "O\n"
            << box << centred << "le motif a plus de 32767 lignes";
        QTest::newRow("plaintext with no cell at all")
            << Format::Plaintext << QByteArray("!only\n") << box << centred << "Le motif est vide";
        const auto lif = [&](const char *name, const char *text, const char *message) {
            QTest::newRow(name) << Format::Life106 << QByteArray(text) << box << centred << message;
        };
        lif("Life 1.06 without its first line", "0 0\n1 1\n",
            "la première ligne doit être « #Life 1.06 »");
        lif("Life 1.05 file", "#Life 1.05\n.O\n", "la première ligne doit être « #Life 1.06 »");
        lif("Life 1.06 one number", "#Life 1.06\n0 0\n3\n", "ligne 3 illisible « 3 »");
        lif("Life 1.06 comma separated", "#Life 1.06\n3,4\n", "ligne 2 illisible « 3,4 »");
        lif("Life 1.06 three numbers", "#Life 1.06\n3 4 5\n", "ligne 2 illisible");
        lif("Life 1.06 fraction", "#Life 1.06\n3.5 4\n", "ligne 2 illisible");
        lif("Life 1.06 beyond 32 bits", "#Life 1.06\n9999999999 0\n", "ligne 2 illisible");
        lif("Life 1.06 spread over 32768 columns", "#Life 1.06\n-16384 0\n16383 0\n",
            "le motif s'étend sur plus de 32767 colonnes ou lignes (ligne 3)");
        lif("Life 1.06 no cells", "#Life 1.06\n", "Le motif est vide");
        const QByteArray glider = "x = 3, y = 3\nbob$2bo$3o!";
        // The margin 2 - 3 = -1 is halved to -1 and not to 0, so the rounding goes down for
        // negative margins as well. The glider's first cell 1,0 then falls on (0, -1), which is
        // the one named.
        QTest::newRow("size too small for the centred pattern")
            << Format::Rle << glider << std::optional<Patterns::Size>({ 2, 2 }) << centred
            << "La cellule vivante (0, -1) du motif tombe hors du terrain de 2 x 2 (coin "
               "haut-gauche du motif en -1, -1)";
        // With the corner at (3, 0) the cell 1,0 goes to (4, 0) and still fits, while 2,1 goes to
        // (5, 1) and is the first one outside a width of 5.
        QTest::newRow("at pushes the pattern past the right edge")
            << Format::Rle << glider << std::optional<Patterns::Size>({ 5, 5 })
            << std::optional<Point>({ 3, 0 })
            << "La cellule vivante (5, 1) du motif tombe hors du terrain de 5 x 5 (coin "
               "haut-gauche du motif en 3, 0)";
        QTest::newRow("at above the top edge")
            << Format::Rle << glider << std::optional<Patterns::Size>({ 5, 5 })
            << std::optional<Point>({ 0, -1 })
            << "La cellule vivante (1, -1) du motif tombe hors du terrain";
        QTest::newRow("at below the bottom edge")
            << Format::Rle << glider << std::optional<Patterns::Size>({ 5, 5 })
            << std::optional<Point>({ 0, 3 })
            << "La cellule vivante (0, 5) du motif tombe hors du terrain";
        const auto other = [&](Format format, const char *name, const QByteArray &text,
                               const char *message) {
            QTest::newRow(name) << format << text << box << centred << message;
        };
        other(Format::Life105, "Life 1.05 without its header", "#P 0 0\n*\n",
            "la première ligne doit être « #Life 1.05 »");
        other(Format::Life105, "Life 1.05 other rule", "#Life 1.05\n#R 23/36\n*\n",
            "Life 1.05 : règle « 23/36 » refusée");
        other(Format::Life105, "Life 1.05 unknown character", "#Life 1.05\n#P 0 0\n.*O\n",
            "caractère « O » inattendu à la ligne 3, colonne 3");
        other(Format::Life105, "Life 1.05 corner not numbers", "#Life 1.05\n#P a 0\n*\n",
            "ligne 2 « #P a 0 » illisible");
        other(Format::Life105, "Life 1.05 blocks too far apart",
            "#Life 1.05\n#P -20000 0\n*\n#P 20000 0\n*\n", "plus de 32767 colonnes");
        other(Format::Life105, "Life 1.05 huge corner", "#Life 1.05\n#P 99999999999 0\n*\n",
            "illisible");
        other(Format::Life105, "Life 1.05 blocks too far apart in rows",
            "#Life 1.05\n#P 0 -16384\n*\n#P 0 16383\n*\n",
            "le motif s'étend sur plus de 32767 colonnes ou lignes (ligne 5).");
        // A rule is quoted as the file writes it, "%" and all, never read as a place for text.
        other(Format::Life105, "Life 1.05 rule with per-cent signs", "#Life 1.05\n#R %2%1\n*\n",
            "Life 1.05 : règle « %2%1 » refusée : ce programme ne simule que la règle 23/3 (survie "
            "à 2 ou 3 voisines, naissance à 3).");
        const QByteArray m2 = "[M2]\n.*$..*$***$\n";
        other(Format::Macrocell, "macrocell without its header", ".*$\n4 1 0 0 0\n",
            "la première ligne doit commencer par « [M2] »");
        other(Format::Macrocell, "macrocell other rule", "[M2]\n#R B36/S23\n",
            "Macrocell (.mc) : règle « B36/S23 » refusée");
        other(Format::Macrocell, "macrocell rule with per-cent signs", "[M2]\n#R %1 %2\n",
            "Macrocell (.mc) : règle « %1 %2 » refusée : ce programme ne simule que B3/S23 "
            "(naissance à 3 voisines, survie à 2 ou 3).");
        // A node may name only nodes that come before it. This line is node 2 itself, and
        // accepting it would make a tree without end.
        other(Format::Macrocell, "macrocell node naming itself", m2 + "4 2 0 0 0\n",
            "désigne le nœud n°2, qui ne le précède pas");
        other(Format::Macrocell, "macrocell node naming a later one",
            m2 + "4 1 0 0 3\n4 1 1 1 1\n", "désigne le nœud n°3, qui ne le précède pas");
        // Node 1 is a leaf of 8 x 8 cells, level 3. A level-5 node needs children of level 4, so
        // naming the leaf directly skips a level.
        other(Format::Macrocell, "macrocell child of the wrong level", m2 + "4 1 0 0 0\n5 1 0 0 0\n",
            "désigne le nœud n°1 de niveau 3 : attendu le niveau 4");
        other(Format::Macrocell, "macrocell multi-state node", "[M2]\n1 0 0 0 1\n",
            "seul le format à deux états");
        other(Format::Macrocell, "macrocell truncated node line", m2 + "4 1 0 0",
            "ligne 3 « 4 1 0 0 » illisible");
        other(Format::Macrocell, "macrocell node number past 64 bits",
            m2 + "4 1 0 0 99999999999999999999\n", "illisible");
        other(Format::Macrocell, "macrocell leaf wider than 8", "[M2]\n.........*$\n",
            "dépasse 8 x 8 cellules");
        other(Format::Macrocell, "macrocell leaf with a foreign character", "[M2]\n.o$\n",
            "caractère « o » inattendu");
        other(Format::Macrocell, "macrocell level beyond 62", "[M2]\n63 0 0 0 0\n",
            "nœud de niveau 63 à la ligne 2 : au plus 62");
        {
            // Cells in opposite corners of a level-16 node: 65536 wide, refused from the tree.
            QByteArray text = m2 + "4 1 0 0 1\n";
            // The node of level n is number n - 2, so its child is number n - 3. Each one repeats
            // its child in the first and last quadrants, which puts gliders at both ends of the
            // diagonal. At level 16 the last leaf starts at 65528 and its glider ends at 65530, so
            // the box is 65531 cells each way.
            for (int level = 5; level <= 16; ++level)
                text += QByteArray::number(level) + ' ' + QByteArray::number(level - 3)
                    + " 0 0 " + QByteArray::number(level - 3) + '\n';
            other(Format::Macrocell, "macrocell box wider than 32767", text,
                "s'étendent sur 65531 x 65531 cellules : au plus 32767");
        }
        {
            // Every node shares its one child four times: 2^124 live cells in 60 lines, refused
            // at once without expanding anything.
            QByteArray text = "[M2]\n";
            // Builds a full leaf of 64 = 2^6 live cells. Each of the 59 levels from 4 to 62
            // multiplies the count by 4, which gives 2^(6 + 118) = 2^124, and the side is 2^62 =
            // 4611686018427387904 cells.
            for (int row = 0; row < 8; ++row)
                text += "********$";
            text += '\n';
            for (int level = 4; level <= 62; ++level) {
                const QByteArray child = QByteArray::number(level - 3);
                text += QByteArray::number(level) + ' ' + child + ' ' + child + ' ' + child + ' '
                    + child + '\n';
            }
            other(Format::Macrocell, "macrocell of 2^124 shared cells", text,
                "s'étendent sur 4611686018427387904 x 4611686018427387904 cellules");
        }
        // No size is given, so the file's own plane is the terrain, and the three cells cannot fit
        // its width of 2. The plane is held to the same rule as a size from the user.
        QTest::newRow("the file's plane too small for the box")
            << Format::Rle << QByteArray("x = 3, y = 1, rule = B3/S23:P2,1\n3o!") << box << centred
            << "tombe hors du terrain de 2 x 1";
        // The size is checked against the limit before anything is placed. A terrain of this size
        // would have 2^30 cells.
        QTest::newRow("size of 32768 refused before allocating")
            << Format::Rle << glider << std::optional<Patterns::Size>({ 32768, 32768 }) << centred
            << "Taille de terrain 32768 x 32768 hors limites : chaque dimension doit aller de 1 à "
               "32767.";
        QTest::newRow("size of 0 refused")
            << Format::Rle << glider << std::optional<Patterns::Size>({ 0, 5 }) << centred
            << "Taille de terrain 0 x 5 hors limites";
    }
    void refusals()
    {
        QFETCH(Format, format);
        QFETCH(QByteArray, text);
        QFETCH(std::optional<Patterns::Size>, size);
        QFETCH(std::optional<Point>, at);
        QFETCH(QString, message);
        const QString error = ErrorOf(format, text, { size, at });
        QVERIFY2(error.contains(message), qPrintable(error));
        // One byte at a time has to give exactly the same message, so line numbers, columns and
        // quoted text must not depend on where a chunk ends.
        Trickle source(text, 1);
        QCOMPARE(OutcomeOf([&] { return Read(format, source); }, { size, at }), error);
    }

    void roundTrips_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<QString>("cells");
        // The writer and the reader of each format are checked against each other here, while
        // writersProduceTheUsualText pins the bytes themselves. Both are needed, as a writer and a
        // reader sharing one mistake would still agree.
        for (const auto &[format, name] :
            { std::pair(Format::Rle, "RLE"), std::pair(Format::Plaintext, "plaintext"),
                std::pair(Format::Life106, "Life 1.06"), std::pair(Format::Macrocell, "macrocell") }) {
            // The name must outlive newRow's whole statement, hence a QByteArray, not qPrintable.
            const auto row = [&](const char *what) { return QByteArray(name) + ": " + what; };
            QTest::newRow(row("glider in a corner of a larger terrain").constData())
                << format << 20 << 10 << "17,7 18,8 16,9 17,9 18,9";
            QTest::newRow(row("single cell at the origin").constData())
                << format << 1 << 1 << "0,0";
            QTest::newRow(row("empty terrain").constData()) << format << 4 << 3 << "";
            QTest::newRow(row("empty rows between cells").constData())
                << format << 3 << 9 << "2,0 0,8";
            QTest::newRow(row("full row").constData()) << format << 5 << 2 << "0,1 1,1 2,1 3,1 4,1";
        }
    }
    void roundTrips()
    {
        QFETCH(Format, format);
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(QString, cells);
        const TerrainArray original = MakeTerrain(dimX, dimY, cells);
        const QByteArray written = Write(format, original);
        const Pattern pattern = Read(format, written);
        Placement placement;
        if (format == Format::Life106 || format == Format::Macrocell) {
            // The format keeps cells only: the size and the box's corner come from the user.
            placement.size = Patterns::Size { dimX, dimY };
            // Starting from dimX and dimY, which lie past the last index, lets the first live cell
            // set both minima. For the glider in the corner they end as 16 and 7, the corner that
            // Place needs to put the cells back where they were.
            int left = dimX, top = dimY;
            for (int x = 0; x < dimX; ++x)
                for (int y = 0; y < dimY; ++y)
                    if (original.Get(x, y))
                        left = std::min(left, x), top = std::min(top, y);
            // A blank terrain leaves left and top at dimX and dimY, which is no position on the
            // terrain, so the origin is used instead. Leaving the corner out altogether would
            // centre the cells and lose their place.
            placement.at = pattern.cells.Empty() ? Point {} : Point { left, top };
        }
        const TerrainArray back = Place(pattern, placement);
        QCOMPARE(Dimensions(back), Dimensions(original));
        QCOMPARE(LiveCells(back), LiveCells(original));
    }

    void writersProduceTheUsualText_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QByteArray>("expected");
        // The header gives the whole terrain, both as box and as plane, while the runs leave out
        // the dead cells at the end of each row and the blank last row. The plane is what brings
        // the terrain back at its full size.
        QTest::newRow("RLE") << Format::Rle
                             << QByteArray("x = 4, y = 4, rule = B3/S23:P4,4\nbo$2bo$3o!\n");
        // The dead column and the dead last row are written out, since this format has no header
        // to hold the size.
        QTest::newRow("plaintext")
            << Format::Plaintext
            << QByteArray("!Jeu de la vie, terrain de 4 x 4\n.O..\n..O.\nOOO.\n....\n");
        QTest::newRow("Life 1.06")
            << Format::Life106 << QByteArray("#Life 1.06\n1 0\n2 1\n0 2\n1 2\n2 2\n");
        QTest::newRow("macrocell")
            << Format::Macrocell
            << QByteArray("[M2] (Jeu de la vie)\n#R B3/S23\n.*$..*$***$\n4 1 0 0 0\n");
    }
    void writersProduceTheUsualText()
    {
        QFETCH(Format, format);
        QFETCH(QByteArray, expected);
        QCOMPARE(Write(format, MakeTerrain(4, 4, GliderCells)), expected);
    }

    void rleLinesStayWithinSeventyCharacters()
    {
        // Alternating cells make many short tokens; long runs make multi-digit counts.
        TerrainArray terrain(400, 30);
        // Row 0 gives about 400 one-letter tokens, and row 29 a single run of 399. The rows
        // between have gaps that grow with y, so tokens of several lengths meet the 70-character
        // limit at different places.
        for (int x = 0; x < 400; x += 2)
            terrain.Set(x, 0, true);
        for (int x = 0; x < 399; ++x)
            terrain.Set(x, 29, true);
        for (int y = 3; y < 29; y += 2)
            for (int x = y; x < 400; x += y)
                terrain.Set(x, y, true);
        const QByteArray written = WriteRle(terrain);
        const QList<QByteArray> lines = written.split('\n');
        // Makes sure that the text really was wrapped; with very few lines the two checks below
        // would prove little.
        QVERIFY(lines.size() > 10);
        for (const QByteArray &line : lines)
            QVERIFY2(line.size() <= 70, line.constData());
        // No token is split over two lines: every line break falls after a tag.
        for (qsizetype i = 1; i < lines.size() - 1; ++i)
            QVERIFY2(!QByteArray("0123456789").contains(lines[i].back()), lines[i].constData());
        QCOMPARE(LiveCells(Place(ReadRle(written))), LiveCells(terrain));
    }

    void formatByFileEnding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("rle") << "gun.rle" << int(Format::Rle);
        QTest::newRow("RLE in capitals") << "GUN.RLE" << int(Format::Rle);
        QTest::newRow("cells") << "a/b/glider.Cells" << int(Format::Plaintext);
        // The name alone cannot tell Life 1.05 from 1.06, and this ending maps to 1.06.
        // ReadPatternFile settles the matter by the header, as a case in patternFiles_data shows.
        QTest::newRow("lif") << "glider.lif" << int(Format::Life106);
        QTest::newRow("life") << "glider.LIFE" << int(Format::Life106);
        QTest::newRow("mc") << "gun.MC" << int(Format::Macrocell);
        QTest::newRow("gzip form") << "gun.rle.gz" << int(Format::Rle);
        QTest::newRow("gzip form in capitals") << "gun.MC.GZ" << int(Format::Macrocell);
        // Once .gz is taken off, no ending is left to tell the format, so the name gives no
        // answer.
        QTest::newRow("gz alone") << "gun.gz" << -1;
        QTest::newRow("kox is not a pattern format") << "glider.kox" << -1;
        QTest::newRow("ending without the dot") << "glidercells" << -1;
    }
    void formatByFileEnding()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        const std::optional<Format> found = FormatForFileName(name);
        // Comparing as int lets -1 stand for no format and makes a failure print both numbers.
        QCOMPARE(found ? int(*found) : -1, format);
    }

    void formatByContent_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("format");
        QTest::newRow("RLE after comments") << QByteArray(GliderRle) << int(Format::Rle);
        QTest::newRow("RLE header alone, CR ends") << QByteArray("x=3,y=1\r3o!\r") << int(Format::Rle);
        QTest::newRow("plaintext comment") << QByteArray("!Name: x\n.O\n") << int(Format::Plaintext);
        QTest::newRow("plaintext row first") << QByteArray(".O.\n..O\n") << int(Format::Plaintext);
        QTest::newRow("Life 1.05") << QByteArray("#Life 1.05\n*\n") << int(Format::Life105);
        QTest::newRow("Life 1.06") << QByteArray("#Life 1.06\n0 0\n") << int(Format::Life106);
        QTest::newRow("macrocell") << QByteArray("[M2] (golly 2.0)\n") << int(Format::Macrocell);
        // The length is given because the text has a zero byte inside; without it the array would
        // stop after the sixth letter.
        QTest::newRow("save file") << QByteArray("Kotrab\0\1", 8) << -1;
        QTest::newRow("words") << QByteArray("hello world\n") << -1;
        QTest::newRow("only comments") << QByteArray("#C nothing\n") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void formatByContent()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, format);
        const std::optional<Format> found = FormatForContent(text);
        QCOMPARE(found ? int(*found) : -1, format);
    }

    void patternFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("result"); // the cells, or the refusal's words
        const QByteArray glider = GliderRle;
        QTest::newRow("gzip RLE named .rle.gz") << "g.rle.gz" << Gzip(glider) << GliderCells;
        QTest::newRow("gzip RLE without .gz in its name") << "g.rle" << Gzip(glider) << GliderCells;
        QTest::newRow("plain RLE named .rle.gz") << "g.rle.gz" << glider << GliderCells;
        // Byte 40 falls inside the third comment line. The second member has to carry on in the
        // middle of that line, and stopping at the end of the first would lose the header and the
        // cells.
        QTest::newRow("two gzip members") << "g.rle.gz"
                                          << Gzip(glider.left(40)) + Gzip(glider.mid(40))
                                          << GliderCells;
        QTest::newRow("gzip macrocell, unknown name")
            << "download" << Gzip("[M2]\n.*$..*$***$\n4 1 0 0 0\n") << GliderCells;
        // The ending alone would choose the Life 1.06 reader, which refuses this first line.
        // Reading the glider proves that the header is looked at before the ending decides.
        QTest::newRow("Life 1.05 named .lif, told by its header")
            << "g.lif" << QByteArray("#Life 1.05\n.*.\n..*\n***\n") << GliderCells;
        QTest::newRow("Life 1.06 named .lif")
            << "g.lif" << QByteArray("#Life 1.06\n1 0\n2 1\n0 2\n1 2\n2 2\n") << GliderCells;
        QTest::newRow("RLE by content under another name") << "glider.txt.orig" << glider
                                                           << GliderCells;
        // A gzip file ends in 8 bytes of checksum and length, so cutting 12 removes these and the
        // last 4 bytes of compressed data.
        QTest::newRow("truncated gzip") << "g.rle.gz" << Gzip(glider).chopped(12)
                                        << "gzip : fichier compressé tronqué";
        QByteArray damaged = Gzip(QByteArray(GunRle) + GunRle);
        // An exclusive-or with a value other than zero is certain to change the byte, whatever the
        // compressor wrote there. The middle of the file is well away from the gzip header, so the
        // file is still recognised as gzip.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
        QTest::newRow("damaged gzip") << "g.rle.gz" << damaged << "gzip : données compressées abîmées";
        QTest::newRow("gzip of words") << "x.gz" << Gzip("hello\n") << "format de fichier non reconnu";
        QTest::newRow("unknown content, unknown name") << "notes" << QByteArray("hello\n")
                                                       << "format de fichier non reconnu";
        QTest::newRow("a save file is not a pattern")
            << "x.dat" << QByteArray("Kotrab\0\1\0\1\0\1", 12) << "format de fichier non reconnu";
    }
    void patternFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, result);
        const QString outcome = OutcomeOf([&] { return ReadPatternFile(name, bytes); });
        // One column serves both outcomes: a cell list for files that are read and a fragment of
        // the message for those refused.
        QVERIFY2(outcome.contains(result), qPrintable(outcome));
        // From a pipe: what telling the format took is read again from memory.
        Trickle source(bytes, 5);
        QCOMPARE(OutcomeOf([&] { return ReadPatternFile(name, source); }), outcome);
    }

    // Lines far longer than any pattern needs are read piece by piece: the result is the one a
    // reader holding the whole line would give.
    void longLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("result");
        // 3 << 20 is 3145728 bytes, well over the 1048576 that the Life 1.06 message below gives
        // as the limit for a line.
        const QByteArray blanks(3 << 20, ' ');
        QTest::newRow("RLE runs with megabytes of blanks between them")
            << "a.rle" << "x = 2, y = 1\no" + blanks + "o!\n" << "0,0 1,0";
        // The o is column 1 and the blanks are columns 2 to 3145729, so z is column 3145730. The
        // count has to go on across the pieces in which the line is read.
        QTest::newRow("RLE: a fault past the first megabytes gives its column")
            << "a.rle" << "x = 2, y = 1\no" + blanks + "z!\n"
            << "symbole « z » inattendu à la ligne 2, colonne 3145730";
        QTest::newRow("RLE comment of megabytes")
            << "a.rle" << "#C " + QByteArray(3 << 20, 'c') + "\nx = 1, y = 1\no!\n" << "0,0";
        QTest::newRow("RLE header followed by megabytes of blanks")
            << "a.rle" << "x = 1, y = 1" + blanks + "\r\no!" << "0,0";
        QTest::newRow("plaintext row with megabytes of trailing blanks")
            << "a.cells" << "O" + blanks + "\r.O\n" << "0,0 1,1";
        QTest::newRow("plaintext row wider than any terrain")
            << "a.cells" << "O" + blanks + "O\n" << "le motif a plus de 32767 colonnes";
        QTest::newRow("plaintext row of megabytes, told by its content")
            << "a" << QByteArray(3 << 20, 'O') + "\n" << "le motif a plus de 32767 colonnes";
        // Blanks after a complete cell may go on for any length. The next case differs from this
        // one only in the 2 after the blanks, and that is what makes the line too long.
        QTest::newRow("Life 1.06 cell line ending in megabytes of blanks")
            << "a.lif" << "#Life 1.06\n1 1" + blanks + "\n0 0\n" << "0,0 1,1";
        // The third number appears after the limit, so the message speaks of the length and not of
        // an unreadable line.
        QTest::newRow("Life 1.06 line going on past the first megabyte")
            << "a.lif" << "#Life 1.06\n1 1" + blanks + "2\n"
            << "Life 1.06 : ligne 2 trop longue : plus de 1048576 octets avant sa fin.";
        QTest::newRow("macrocell node then megabytes of blanks")
            << "a.mc" << "[M2]\n*$\n4 1 0 0 0" + blanks + "\n" << "0,0";
    }
    void longLines()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, result);
        const QString outcome = OutcomeOf([&] { return ReadPatternFile(name, bytes); });
        // The outcome is cut to 200 characters so that a failure does not print a very long text.
        QVERIFY2(outcome.contains(result), qPrintable(outcome.left(200)));
    }

    // A refused file is refused at its fault: a 2 GiB file of zeros costs its first chunks.
    void refusedAtTheFault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("message");
        QTest::newRow("holes named .rle") << "a.rle" << QByteArray() << "RLE : en-tête illisible";
        QTest::newRow("holes after an RLE header")
            << "a.rle" << QByteArray("x = 3, y = 3\nbo") << "RLE : symbole « \0 » inattendu";
        QTest::newRow("holes named .cells") << "a.cells" << QByteArray()
                                            << "le motif a plus de 32767 colonnes";
        QTest::newRow("holes named .lif") << "a.lif" << QByteArray()
                                          << "la première ligne doit être « #Life 1.06 »";
        QTest::newRow("holes after a Life 1.06 header")
            << "a.life" << QByteArray("#Life 1.06\n") << "ligne 2 illisible";
        QTest::newRow("holes named .mc") << "a.mc" << QByteArray()
                                         << "la première ligne doit commencer par « [M2] »";
        QTest::newRow("holes under a name that tells nothing")
            << "a" << QByteArray() << "format de fichier non reconnu";
        // After the ten header bytes the zeros read as a stored deflate block whose length and its
        // complement are both 0. The two must be each other's inverse, so the data are refused in
        // the first block.
        QTest::newRow("gzip whose data are holes")
            << "a.rle.gz" << QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10)
            << "gzip : données compressées abîmées";
    }
    void refusedAtTheFault()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(QString, message);
        // The cast comes before the shift because 2 << 30 does not fit in a 32-bit int.
        Endless file(head, '\0', qint64(2) << 30);
        const QString outcome = OutcomeOf([&] { return ReadPatternFile(name, file); });
        QVERIFY2(outcome.contains(message), qPrintable(outcome.left(200)));
        // Allows 4 MiB of the 2 GiB, which leaves room for buffering while still failing a reader
        // that looks for the fault after loading the file.
        QVERIFY2(file.BytesRead() <= 4 << 20, qPrintable(QString::number(file.BytesRead())));
    }

    // "Annuler" during a long read: the raised flag ends it at the next chunk.
    void stopFlagEndsTheRead()
    {
        // A valid header followed by blanks holds neither a fault nor the closing "!", so nothing
        // in the text ends the read early and only the flag can.
        Endless file("x = 1, y = 1\n", ' ', qint64(2) << 30);
        std::atomic<bool> stop { false };
        // Raises the flag from inside a read, which stands in for a user cancelling midway and
        // needs no second thread or timing. It holds references, so file and stop are declared
        // before it.
        class Raising final : public MdlGame::ByteSource
        {
        public:
            Raising(Endless &file, std::atomic<bool> &stop)
                : file_(file)
                , stop_(stop)
            { }
            std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override
            {
                // The test comes before the read, so the call that raises the flag still delivers
                // its bytes. The flag goes up at the first call after more than 8 MiB, and the
                // reader has until 9 MiB to notice it.
                if (file_.BytesRead() > 8 << 20)
                    stop_ = true;
                return file_.Read(data, size);
            }

        private:
            Endless &file_;
            std::atomic<bool> &stop_;
        } raising(file, stop);
        // Cancelling is expected as ReadCancelled and not as a refusal, so a caller can tell a
        // stopped read from a bad file.
        QVERIFY_THROWS_EXCEPTION(MdlGame::ReadCancelled, ReadPatternFile("a.rle", raising, &stop));
        QVERIFY(file.BytesRead() < 9 << 20);
    }

    void gzipOutputIsBounded()
    {
        // 64 MiB of one byte is a 64 KiB file; a small limit shows the refusal without the test
        // holding the default limit's worth of memory.
        const QByteArray bomb = Gzip(QByteArray(64 << 20, '.'));
        // Shows that the compressed input is tiny, so that the refusal below can only be about the
        // expanded length.
        QVERIFY(bomb.size() < 100'000);
        QString message;
        try {
            Gunzip(bomb, 1 << 20);
        } catch (const PatternError &error) {
            message = error.Message();
        }
        QCOMPARE(message, QStringLiteral("gzip : le fichier décompressé dépasse 1 Mo : refusé."));
        // The limit is inclusive: exactly 1 MiB of output passes with a limit of 1 MiB.
        QCOMPARE(Gunzip(Gzip(QByteArray(1 << 20, 'o')), 1 << 20), QByteArray(1 << 20, 'o'));
    }

    // No cap on a gzip pattern's expanded length: past what any fixed cap would take, the
    // reader's own limits hold, a chunk at a time.
    void gzipPatternLongerThanAnyCap()
    {
        // Writes 300 MiB of line ends through the compressor one block at a time, so that only the
        // compressed form is held. They come after the "!" and are ignored by the RLE reader, so
        // the cells must be those of the short text. Finish closes the stream and has to follow
        // the last Put.
        const QByteArray file = Codec::Collect([](MdlGame::ByteSink &sink) {
            GzipSink gzip(sink);
            Codec::Put(gzip, "x = 2, y = 1\n2o!\n");
            const QByteArray blanks(1 << 20, '\n');
            for (int i = 0; i < 300; ++i)
                Codec::Put(gzip, blanks);
            gzip.Finish();
        });
        const Pattern pattern = ReadPatternFile("long.rle.gz", file);
        QCOMPARE(pattern.box.width, 2);
        QCOMPARE(pattern.box.height, 1);
        QCOMPARE(LiveCells(Place(pattern)), LiveCells(Place(ReadRle("x = 2, y = 1\n2o!"))));
    }

    void readByHeader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("knownSize");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("message");
        // A plain 3 x 3 save file: 13 bytes of header, three records of one byte and a check.
        const QByteArray save = QByteArray::fromHex("4B6F74726162 00 01 0003 0003 DF")
            + QByteArray::fromHex("00FF 40BF 00FF");
        // Eight bytes of signature and an unknown version, then filler: 1008 bytes in all, of
        // which just the 13 of a header are expected back.
        const QByteArray foreign = QByteArray("Kotrab\0\x07", 8) + QByteArray(1000, 'z');
        // The 13 header bytes and three records of two bytes make 19, so the text behind them is
        // left out of the result.
        QTest::newRow("plain, to the header's length")
            << save + "trailing" << qint64(-1) << save << QString();
        // The known size of 15 is less than the 19 that the header asks for, so nothing past the
        // 13-byte head is returned and the file's reader is left to refuse it.
        QTest::newRow("plain, shorter than the header asks: the head alone")
            << save.left(15) << qint64(15) << save.left(13) << QString();
        QTest::newRow("gzip, decompressed") << Gzip(save) << qint64(-1) << save << QString();
        // The cut after 5 bytes falls inside the signature, so even the head has to be put
        // together from two members.
        QTest::newRow("gzip in two members") << Gzip(save.left(5)) + Gzip(save.sliced(5))
                                             << qint64(-1) << save << QString();
        // With gzip the expanded length is not known beforehand, so what there is comes back, here
        // 16 bytes, and not the head alone as for a plain file of known size.
        QTest::newRow("gzip shorter than its header asks, for its reader to refuse")
            << Gzip(save.left(16)) << qint64(-1) << save.left(16) << QString();
        QTest::newRow("gzip of a head that allows nothing more: the head, for its reader")
            << Gzip(foreign) << qint64(-1) << foreign.left(13) << QString();
        // One byte more than the 19 allowed is enough for a refusal, which checks the limit
        // exactly.
        QTest::newRow("gzip expanding past its header")
            << Gzip(save + "x") << qint64(-1) << QByteArray()
            << "gzip : le fichier décompressé dépasse les 19 octets que son en-tête annonce : "
               "refusé.";
        QTest::newRow("gzip damaged within the header's length")
            << Gzip(save).left(20) << qint64(-1) << QByteArray()
            << "gzip : fichier compressé tronqué";
    }
    void readByHeader()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, knownSize);
        QFETCH(QByteArray, expected);
        QFETCH(QString, message);
        // Chunks of 7 bytes are shorter than the 13-byte head, so the head has to be collected
        // over several reads.
        Trickle source(file, 7);
        try {
            const QByteArray bytes = ReadByHeader(
                source, Codec::SaveFileHeaderSize, Codec::SaveFileExtent, knownSize);
            // A filled message column means that an exception was expected, and getting this far
            // without one is then the failure. The catch below makes the opposite check.
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(bytes, expected);
        } catch (const PatternError &error) {
            QVERIFY2(!message.isEmpty() && error.Message().startsWith(message),
                qPrintable(error.Message()));
        }
    }

    // Zeros after a save header expand without end: refused once past what the header allows,
    // having read no more of the compressed file than that.
    void gzipPastItsHeaderRefusedEarly()
    {
        const QByteArray bomb = Codec::Collect([](MdlGame::ByteSink &sink) {
            GzipSink gzip(sink);
            Codec::Put(gzip, QByteArray::fromHex("4B6F74726162 00 01 0003 0003 DF"));
            const QByteArray zeros(1 << 20, '\0');
            for (int i = 0; i < 300; ++i)
                Codec::Put(gzip, zeros);
            gzip.Finish();
        });
        // The compressed file has to be much longer than one 65536-byte chunk; otherwise the bound
        // on BytesRead below would hold even for code that read it to its end.
        QVERIFY(bomb.size() > 250'000);
        Trickle source(bomb, 1 << 16);
        QVERIFY_THROWS_EXCEPTION(PatternError,
            ReadByHeader(source, Codec::SaveFileHeaderSize, Codec::SaveFileExtent));
        // The two bytes that tell gzip, then one chunk.
        QVERIFY2(source.BytesRead() <= 2 + (1 << 16), qPrintable(QString::number(source.BytesRead())));
    }

    // A BMP header asking for more than the decoder ever takes: a gzip file behind it gives its
    // head alone, refused by the reader, rather than expanding as far as the header says.
    void gzipPictureBeyondTheDecoder_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::addColumn<bool>("headOnly");
        // A row of 32767 one-bit pixels takes 4096 bytes once padded to a multiple of four, so
        // this picture asks for 62 + 4096 x 32767 = 134213694 bytes. That is within the decoder's
        // limits, and the 200 MiB behind the header run past it.
        QTest::newRow("1 bit, 32767 x 32767: expanded") << 32767 << 32767 << 1 << false;
        QTest::newRow("24 bits, 30000 x 30000: beyond the decoder")
            << 30000 << 30000 << 24 << true;
        QTest::newRow("1 bit, 32768 wide: beyond the terrain") << 32768 << 8 << 1 << true;
        QTest::newRow("1 bit, 32768 high, stored from the top: beyond the terrain")
            << 8 << -32768 << 1 << true;
    }
    void gzipPictureBeyondTheDecoder()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bitsPerPixel);
        QFETCH(bool, headOnly);
        // Starts from a header that the encoder really wrote and changes three fields, so the rest
        // stays consistent with what PictureExtent reads.
        QByteArray header = Codec::EncodeBmp(Codec::ExportImage(TerrainArray(3, 3)));
        // BMP fields are stored with the low byte first. A height of -32768 becomes FFFF8000 as an
        // unsigned number and is written as 00 80 FF FF.
        const auto setLe = [&header](int offset, std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                header[offset + i] = char((value >> (8 * i)) & 0xFF);
        };
        setLe(18, std::uint32_t(width), 4);
        // A negative height means that the rows are stored from the top. The limit therefore has
        // to be applied to its absolute value.
        setLe(22, std::uint32_t(height), 4);
        setLe(28, std::uint32_t(bitsPerPixel), 2);
        // 62 bytes are the 14 of the file header, the 40 of the picture header and two colours of
        // 4 bytes each.
        header.truncate(62); // the pixels' offset, past the two colours
        // 200 MiB of zeros behind the header: more than the 1-bit picture needs, less than the
        // others.
        const QByteArray file = Codec::Collect([&header](MdlGame::ByteSink &sink) {
            GzipSink gzip(sink);
            Codec::Put(gzip, header);
            const QByteArray zeros(1 << 20, '\0');
            for (int i = 0; i < 200; ++i)
                Codec::Put(gzip, zeros);
            gzip.Finish();
        });
        Trickle source(file, 1 << 16);
        try {
            // The last argument is a second, stricter rule on the extent. When the decoder would
            // refuse the picture anyway, the head is returned without expanding the rest, and the
            // bound on BytesRead below shows that the file was left after one chunk.
            const QByteArray bytes = ReadByHeader(source, Codec::PictureHeadSize,
                Codec::PictureExtent, -1, Codec::DecodableExtent);
            QVERIFY(headOnly);
            QCOMPARE(bytes.size(), qsizetype(Codec::PictureHeadSize));
            QVERIFY2(source.BytesRead() <= 2 + (1 << 16),
                qPrintable(QString::number(source.BytesRead())));
        } catch (const PatternError &error) {
            // Expanded as far as its header allows: 134 MB of rows of 4096 bytes.
            QVERIFY2(!headOnly, qPrintable(error.Message()));
            QCOMPARE(error.Message(),
                QStringLiteral("gzip : le fichier décompressé dépasse les %1 octets que son "
                               "en-tête annonce : refusé.")
                    .arg(62 + qint64(4096) * 32767));
        }
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this .cpp, which is why its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPatterns)
#include "tst_patterns.moc"
