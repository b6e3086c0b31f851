/*
 * Checks reading and writing a terrain as a text list of numbers: width and height first, then one
 * x,y pair for each live cell. Reading goes through one helper that turns a thrown run-time error
 * into its number, so a table row can pair a text with both an error and the cells left
 * afterwards. The terrain is global and outlives each test, so tests that compare it after a
 * failure first load a known one. The writer is checked against exact bytes, then against the
 * reader on random terrains.
 */
#include "CellList.h"
#include "CodecTestSupport.h"
#include "RunTimeError.h"

#include <QBuffer>
#include <QTest>

using namespace CodecTest;
using MdlGame::RunTimeError;

namespace {

// Loaded before a read so that a failure shows how far it got: these rows come back if the
// dimensions were refused, while a later failure leaves a terrain of the new size.
const QStringList Previous { "#....", ".....", "...#." };

// 0 when the list loads, else the run-time error's number.
int Read(QByteArray text)
{
    // QBuffer works on the array it is pointed at without copying it, so text is a by-value
    // parameter that outlives the buffer.
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    return ErrorNumberOf([&] { Codec::ReadCellList(in); });
}

} // namespace

class TestCellList : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("rows");
        const QStringList rowOfThree { ".....", ".....", ".###.", ".....", "....." };
        QTest::newRow("one pair a line") << QByteArray("5,5\n1,2\n2,2\n3,2\n") << 0 << rowOfThree;
        QTest::newRow("CR LF line ends, none after the last")
            << QByteArray("5,5\r\n1,2\r\n2,2\r\n3,2") << 0 << rowOfThree;
        QTest::newRow("all on one line") << QByteArray("5,5,1,2,2,2,3,2") << 0 << rowOfThree;
        QTest::newRow("blanks and tabs end numbers too")
            << QByteArray("5 5\n1 2  2\t2\n 3 , 2 ") << 0 << rowOfThree;
        QTest::newRow("only the dimensions: an empty terrain")
            << QByteArray("4,3") << 0 << QStringList { "....", "....", "...." };
        QTest::newRow("a cell twice is set once, in any order")
            << QByteArray("3,2\n2,1\n0,0\n2,1\n") << 0 << QStringList { "#..", "..#" };
        // Ties round to even: 4.5,3.5 gives a 4 x 4 terrain, 0.5,1.5 sets (0, 2), 2.5,3.49 sets
        // (2, 3), and 1.5,-0.4 sets (2, 0), the negative y rounding to 0 before the range check.
        QTest::newRow("halves go to the even neighbour")
            << QByteArray("4.5,3.5\n0.5,1.5\n2.5,3.49\n1.5,-0.4\n") << 0
            << QStringList { "..#.", "....", "#...", "..#." };
        QTest::newRow("signs and exponents")
            << QByteArray("+3,1e0\n-0,2E-1\n.9,0.") << 0 << QStringList { "##." };
        QTest::newRow("blank lines anywhere and trailing blanks end quietly")
            << QByteArray("\n\n3,1\n\n\n1,0\n   \n\n") << 0 << QStringList { ".#." };
        QTest::newRow("a comma after the last item ends quietly")
            << QByteArray("3,1,1,0,\n") << 0 << QStringList { ".#." };
        // The literal is split because a hex escape takes in every hex digit after it: \xBF
        // followed directly by 2 would be read as one oversized escape.
        QTest::newRow("a UTF-8 mark at the start is skipped") << QByteArray("\xEF\xBB\xBF"
                                                                            "2,1\n1,0")
                                                              << 0 << QStringList { ".#" };
        // The 65535 blanks put the 1 of 12 in the last byte of the first 65536 and the 2 in the
        // next, so a number cut there would give the wrong width.
        QTest::newRow("an item across two chunks")
            << QByteArray(65535, ' ') + "12,1\n3,0" << 0 << QStringList { "...#........" };

        // Columns run from 0 to 4, so x = 5 fails with 9; by then the terrain is resized and (1,
        // 1) is set, and neither is undone.
        QTest::newRow("x past the last column: earlier cells stay") << QByteArray(
            "5,5\n1,1\n5,0\n") << 9 << QStringList { ".....", ".#...", ".....", ".....", "....." };
        QTest::newRow("negative x") << QByteArray("3,1\n-1,0") << 9 << QStringList { "..." };
        QTest::newRow("y past the last row") << QByteArray("3,1,0,1") << 9 << QStringList { "..." };
        QTest::newRow("huge y") << QByteArray("3,1,0,1e300") << 9 << QStringList { "..." };
        QTest::newRow("ends after the first item of a pair")
            << QByteArray("3,1\n1,0\n2") << 62 << QStringList { ".#." };
        // Both dimensions must be read before the terrain is resized, so a missing height leaves
        // the previous cells.
        QTest::newRow("ends after the width") << QByteArray("3\n") << 62 << Previous;
        QTest::newRow("empty") << QByteArray() << 62 << Previous;
        QTest::newRow("only blank lines") << QByteArray(" \n\r\n") << 62 << Previous;
        QTest::newRow("a word for x") << QByteArray("3,1\nx,0") << 13 << QStringList { "..." };
        QTest::newRow("quoted width") << QByteArray("\"3\",1") << 13 << Previous;
        QTest::newRow("empty item between two commas") << QByteArray("3,,1") << 13 << Previous;
        QTest::newRow("comma before the first item") << QByteArray(",3,1") << 13 << Previous;
        QTest::newRow("hexadecimal") << QByteArray("0x3,1") << 13 << Previous;
        QTest::newRow("infinity") << QByteArray("inf,1") << 13 << Previous;
        QTest::newRow("a number with a unit") << QByteArray("3px,1") << 13 << Previous;
        QTest::newRow("a lone exponent") << QByteArray("3e,1") << 13 << Previous;
        // The value would be a valid 3; the item is refused for its length alone.
        QTest::newRow("an item longer than any number needs")
            << QByteArray(300, '0') + "3,1" << 13 << Previous;
        QTest::newRow("width 0") << QByteArray("0,3") << 9 << Previous;
        QTest::newRow("width 0.5 rounds to 0") << QByteArray("0.5,3") << 9 << Previous;
        QTest::newRow("negative height") << QByteArray("3,-2") << 9 << Previous;
        QTest::newRow("height 32768") << QByteArray("3,32768") << 6 << Previous;
        // The limit applies after rounding: 32767.5 is a tie and goes to the even 32768, one too
        // many.
        QTest::newRow("width 32767.5 rounds to 32768") << QByteArray("32767.5,1") << 6 << Previous;
        QTest::newRow("width 1e999") << QByteArray("1e999,1") << 6 << Previous;
    }
    void read()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, error);
        QFETCH(QStringList, rows);
        // Must come before Read, since the rows are compared after failures too.
        SetTerrain(Previous);
        QCOMPARE(Read(text), error);
        QCOMPARE(Rows(), rows);
    }

    void largestTerrain()
    {
        QCOMPARE(Read("32767,1\n32766,0"), 0);
        QCOMPARE(MdlGame::Terrain.DimX(), 32767);
        QCOMPARE(MdlGame::Terrain.LiveCount(), 1);
        QVERIFY(MdlGame::Terrain.Get(32766, 0));
    }

    void deviceNotOpen()
    {
        SetTerrain(Previous);
        QBuffer closed;
        // Has to be registered before the read that triggers it; Qt Test also fails the test if
        // this exact warning never arrives.
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::read (QBuffer): device not open");
        QVERIFY_THROWS_EXCEPTION(RunTimeError, Codec::ReadCellList(closed));
        QCOMPARE(Rows(), Previous);
    }

    void write_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QByteArray>("text");
        // Cells come out row by row, and the last line ends in CR LF as well.
        QTest::newRow("rows from the top, each from the left")
            << QStringList { "..#", "#.#" } << QByteArray("3,2\r\n2,0\r\n0,1\r\n2,1\r\n");
        QTest::newRow("empty terrain: the dimensions alone")
            << QStringList { "." } << QByteArray("1,1\r\n");
    }
    void write()
    {
        QFETCH(QStringList, rows);
        QFETCH(QByteArray, text);
        SetTerrain(rows);
        QCOMPARE(Codec::WriteCellList(MdlGame::Terrain), text);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::newRow("1 x 1") << 1 << 1;
        QTest::newRow("9 x 2") << 9 << 2;
        QTest::newRow("17 x 3") << 17 << 3;
        QTest::newRow("100 x 100") << 100 << 100;
    }
    void roundTrip()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        // Fixed seeds make the same terrains on each run, so a failure can be repeated.
        for (quint32 seed = 1; seed <= 10; ++seed) {
            const QStringList rows = RandomRows(dimX, dimY, seed);
            SetTerrain(rows);
            const QByteArray text = Codec::WriteCellList(MdlGame::Terrain);
            // Overwrites the terrain just written; otherwise a read that did nothing would still
            // pass.
            SetTerrain(Previous);
            QCOMPARE(Read(text), 0);
            QCOMPARE(Rows(), rows);
        }
    }
};

QTEST_GUILESS_MAIN(TestCellList)
#include "tst_celllist.moc"
