// The save-file writer and reader against a writer that follows the format cell by cell, on
// terrains whose widths straddle the byte and word boundaries and whose heights straddle the
// bands of rows the codec moves at a time.

#include "CodecTestSupport.h"
#include "SaveCodec.h"

#include <QTest>

using namespace CodecTest;
using Codec::ReadResult;
using MdlGame::TerrainArray;

namespace {

bool Alive(const TerrainArray &terrain, int x, int y)
{
    return terrain.Get(x, y);
}

// Thirteen bytes: six letters, a zero, the version, both dimensions with the high byte first, and
// a check byte. A width of 200 gives 0x00 0xC8, a height of 1025 gives 0x04 0x01.
QByteArray ReferenceHeader(const TerrainArray &terrain, int version)
{
    QByteArray header("Kotrab", 6);
    header += char(0);
    header += char(version);
    for (const int dimension : { terrain.DimX(), terrain.DimY() }) {
        header += char((dimension >> 8) & 0xFF);
        header += char(dimension & 0xFF);
    }
    // Starting from 255 makes the XOR of the whole header, check byte included, come out at 255.
    quint8 check = 255;
    for (const char byte : header)
        check ^= quint8(byte);
    return header + char(check);
}

// Version 1: a row is padded to whole bytes, its leftmost cell in the top bit, and closed by a
// check byte of its own. A row of 9 cells takes three bytes: eight cells, then one cell in 0x80
// with seven zero bits, then the check.
QByteArray ReferencePlain(const TerrainArray &terrain)
{
    QByteArray file = ReferenceHeader(terrain, 1);
    for (int y = 0; y < terrain.DimY(); ++y) {
        QByteArray row;
        for (int x = 0; x < terrain.DimX(); x += 8) {
            quint8 byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (x + bit < terrain.DimX() && Alive(terrain, x + bit, y))
                    byte |= quint8(0x80 >> bit);
            row += char(byte);
        }
        quint8 check = 255;
        for (const char byte : row)
            check ^= quint8(byte);
        file += row + char(check);
    }
    return file;
}

// Each row's digits, run digits then the check digit.
QList<QList<int>> ReferenceDigits(const TerrainArray &terrain)
{
    QList<QList<int>> rows;
    for (int y = 0; y < terrain.DimY(); ++y) {
        QList<int> digits;
        // A digit holds the state in its low bit and the run's length less one in the three bits
        // above. The row ...## gives 2 * 2 + 0 = 4 and 2 * 1 + 1 = 3, and the check digit is 15 ^
        // 4 ^ 3 = 8.
        int state = Alive(terrain, 0, y);
        int n = 1;
        for (int x = 1; x < terrain.DimX(); ++x) {
            const int s = Alive(terrain, x, y);
            if (s != state) {
                // n is 0 just after a full run of eight was written, so a change of state there
                // has no run to close.
                if (n > 0)
                    digits << 2 * (n - 1) + state;
                state = s;
                n = 1;
            } else if (++n == 8) {
                // Eight is the longest run a digit can hold, so it is written at once: 14 + s is 2
                // * (8 - 1) + s. Ten live cells give 15, then 3 for the remaining two.
                digits << 14 + s;
                n = 0;
            }
        }
        if (n > 0)
            digits << 2 * (n - 1) + state;
        int check = 15;
        for (const int digit : digits)
            check ^= digit;
        rows << (digits << check);
    }
    return rows;
}

// Version 2: the digits of the rows follow one another two to a byte, the first in the high half.
// Rows aren't aligned, so after an odd number of digits the next row starts in the low half of a
// byte.
QByteArray ReferenceCompressed(const TerrainArray &terrain, const QList<QList<int>> &rows)
{
    QList<int> digits;
    for (const auto &row : rows)
        digits << row;
    if (digits.size() % 2)
        digits << 0;
    QByteArray file = ReferenceHeader(terrain, 2);
    for (qsizetype i = 0; i < digits.size(); i += 2)
        file += char(digits[i] << 4 | digits[i + 1]);
    return file;
}

// Soup has about a quarter of its cells alive, LongRuns draws runs of 1 to 29 cells that can pass
// the limit of eight, and Stripes changes state at each cell.
enum class Fill { Soup, LongRuns, Dead, Alive, Stripes };

// Resizes and fills the shared MdlGame::Terrain. The generator is seeded by the caller, so the
// same arguments give the same cells; Dead, Alive and Stripes ignore the seed.
void FillTerrain(int dimX, int dimY, Fill fill, quint32 seed)
{
    MdlGame::ResizeTerrain(dimX, dimY);
    QRandomGenerator random(seed);
    for (int y = 0; y < dimY; ++y) {
        bool state = false;
        int left = 0;
        for (int x = 0; x < dimX; ++x) {
            bool alive = false;
            switch (fill) {
            case Fill::Soup:
                alive = random.bounded(4) == 0;
                break;
            case Fill::LongRuns:
                if (left-- == 0) {
                    state = random.bounded(2);
                    // The current cell uses up one of the run, hence the - 1: a draw of 3 sets
                    // left to 2, and the third cell after this one draws again.
                    left = int(random.bounded(1, 30)) - 1;
                }
                alive = state;
                break;
            case Fill::Dead:
                break;
            case Fill::Alive:
                alive = true;
                break;
            case Fill::Stripes:
                alive = (x + y) % 2;
                break;
            }
            MdlGame::Terrain.Set(x, y, alive);
        }
    }
}

bool SameCells(const TerrainArray &a, const TerrainArray &b)
{
    if (a.DimX() != b.DimX() || a.DimY() != b.DimY())
        return false;
    for (int x = 0; x < a.DimX(); ++x)
        for (int y = 0; y < a.DimY(); ++y)
            if (a.Get(x, y) != b.Get(x, y))
                return false;
    return true;
}

// The reader replaces the shared terrain, so the expected cells are kept apart from it.
TerrainArray CopyOf(const TerrainArray &terrain)
{
    TerrainArray copy(terrain.DimX(), terrain.DimY());
    for (int x = 0; x < terrain.DimX(); ++x)
        for (int y = 0; y < terrain.DimY(); ++y)
            copy.Set(x, y, terrain.Get(x, y));
    return copy;
}

} // namespace

class TestSaveCodecReference : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsReference_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<int>("fill");
        const std::pair<Fill, const char *> fills[]
            = { { Fill::Soup, "soup" }, { Fill::LongRuns, "long runs" }, { Fill::Dead, "dead" },
                  { Fill::Alive, "alive" }, { Fill::Stripes, "stripes" } };
        for (const int dimX : { 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 129, 200 }) {
            for (const int dimY : { 1, 13 })
                for (const auto &[fill, name] : fills)
                    QTest::addRow("%d x %d %s", dimX, dimY, name) << dimX << dimY << int(fill);
        }
        // Heights past one band of rows, and a band's last row alone.
        for (const auto &[dimX, dimY] : { std::pair { 9, 1025 }, { 65, 1030 }, { 3, 2049 } })
            QTest::addRow("%d x %d soup", dimX, dimY) << dimX << dimY << int(Fill::Soup);
        QTest::addRow("17 x 1025 long runs") << 17 << 1025 << int(Fill::LongRuns);
    }
    void sameBytesAsReference()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(int, fill);
        for (quint32 seed = 1; seed <= 3; ++seed) {
            FillTerrain(dimX, dimY, Fill(fill), seed);
            const TerrainArray original = CopyOf(MdlGame::Terrain);
            const QByteArray plain = ReferencePlain(original);
            const QByteArray compressed = ReferenceCompressed(original, ReferenceDigits(original));
            QCOMPARE(Codec::WriteSaveFile(original, 1), plain);
            QCOMPARE(Codec::WriteSaveFile(original, 2), compressed);
            for (const QByteArray &file : { plain, compressed }) {
                // A 2 x 2 terrain, a size no data row uses, so that cells left from the fill can't
                // pass for loaded ones.
                SetTerrain({ "#.", ".#" });
                RecordingSink sink;
                QCOMPARE(Codec::ReadSaveFile(file, sink), ReadResult::Loaded);
                QCOMPARE(sink.Texts(), QStringList());
                QVERIFY(SameCells(MdlGame::Terrain, original));
            }
        }
    }

    // Damaged rows anywhere in a band, at its edges and one after another: each box finds
    // the rows above it loaded, and every row ends up as decoded.
    void damagedRowsAcrossBands_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QList<int>>("damaged");
        for (const int version : { 1, 2 }) {
            QTest::addRow("version %d, first row", version) << version << QList<int> { 0 };
            QTest::addRow("version %d, scattered", version)
                << version << QList<int> { 5, 300, 1023, 1024, 1100 };
            QTest::addRow("version %d, consecutive", version)
                << version << QList<int> { 1022, 1023, 1024, 1025, 1199 };
        }
    }
    void damagedRowsAcrossBands()
    {
        QFETCH(int, version);
        QFETCH(QList<int>, damaged);
        const int dimX = 37;
        FillTerrain(dimX, 1200, Fill::LongRuns, 11);
        const QList<QList<int>> digits = ReferenceDigits(MdlGame::Terrain);
        QByteArray file = version == 1 ? ReferencePlain(MdlGame::Terrain)
                                       : ReferenceCompressed(MdlGame::Terrain, digits);
        // Version 1: the last data byte of the row has its bit 7 flipped. Version 2: the
        // row's first run changes state, its length kept.
        QStringList expected = Rows();
        const qsizetype record = (dimX + 7) / 8 + 1;
        for (const int y : damaged) {
            if (version == 1) {
                // Past the 13 header bytes and the rows above, the last data byte sits just before
                // the check byte. With 6 bytes to a row, row 5 has it at 13 + 30 + 4 = 47. Its top
                // bit is cell 32, which exists in a row of 37.
                const qsizetype at = 13 + y * record + record - 2;
                file[at] = char(file[at] ^ 0x80);
                QChar &cell = expected[y][(record - 2) * 8];
                cell = cell == u'#' ? u'.' : u'#';
            } else {
                qsizetype position = 0;
                for (int row = 0; row < y; ++row)
                    position += digits[row].size();
                const qsizetype at = 13 + position / 2;
                // The low bit of a digit is its state: 0x01 in the low half of a byte, 0x10 in the
                // high half. A first digit of 5, three live cells, becomes 4, three dead ones, and
                // the check digit no longer agrees.
                file[at] = char(file[at] ^ (position % 2 ? 0x01 : 0x10));
                const int length = digits[y][0] / 2 + 1;
                for (int x = 0; x < length; ++x)
                    expected[y][x] = expected[y][x] == u'#' ? u'.' : u'#';
            }
        }
        SetTerrain(Previous());
        RecordingSink sink;
        QStringList messages;
        sink.onShow = [&](const Codec::ReaderMessage &message) {
            // One message is expected for each damaged row, from the top down, so the number of
            // messages so far picks the row. A mismatch above it is added as an extra message,
            // which makes the comparison with want fail.
            const int y = damaged[messages.size()];
            messages << message.text;
            if (y > 0 && Rows().mid(0, y) != expected.mid(0, y))
                messages << QStringLiteral("rows above row %1 not loaded").arg(y + 1);
        };
        QCOMPARE(Codec::ReadSaveFile(file, sink), ReadResult::Loaded);
        QStringList want;
        for (const int y : damaged)
            want << Codec::DamagedRowMessage(y + 1).text;
        QCOMPARE(messages, want);
        QCOMPARE(Rows(), expected);
    }

private:
    static QStringList Previous() { return { "#....", ".....", "...#." }; }
};

QTEST_GUILESS_MAIN(TestSaveCodecReference)
#include "tst_savecodecreference.moc"
