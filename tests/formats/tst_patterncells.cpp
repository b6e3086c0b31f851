#include "CellList.h"
#include "Collect.h"
#include "Gzip.h"
#include "PatternFormats.h"
#include "Picture.h"
#include "SaveCodec.h"
#include "TestSoup.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using namespace Patterns;
using MdlGame::TerrainArray;

Q_DECLARE_METATYPE(Patterns::Format)

namespace {

// Live cells as (y, x), sorted, each once.
using CellSet = std::vector<std::pair<std::int64_t, std::int64_t>>;

CellSet LiveCellsOf(const TerrainArray &terrain)
{
    CellSet cells;
    for (int y = 0; y < terrain.DimY(); ++y)
        for (int x = 0; x < terrain.DimX(); ++x)
            if (terrain.Get(x, y))
                cells.push_back({ y, x });
    return cells;
}

CellSet RunCells(const Cells &cells)
{
    CellSet set;
    cells.ForEachRun([&](const Run &run) {
        for (int i = 0; i < run.length; ++i)
            set.push_back({ run.y, run.x + i });
    });
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

QString Shown(const std::optional<Run> &run)
{
    return run ? QStringLiteral("%1,%2 x%3").arg(run->x).arg(run->y).arg(run->length)
               : QStringLiteral("none");
}

// Runs of one to three cells at random places of a width x height box whose corner is (x0, y0),
// in random order, some going on from the run before, so that runs join as a reader's do.
std::vector<Run> RandomRuns(std::mt19937 &random, int count, int x0, int y0, int width, int height)
{
    std::vector<Run> runs;
    for (int i = 0; i < count; ++i) {
        const int length = 1 + int(random() % 3);
        if (!runs.empty() && random() % 4 == 0
            && runs.back().x + runs.back().length + length <= x0 + width) {
            runs.push_back({ runs.back().x + runs.back().length, runs.back().y, length });
            continue;
        }
        runs.push_back({ x0 + int(random() % unsigned(width - length + 1)),
            y0 + int(random() % unsigned(height)), length });
    }
    return runs;
}

} // namespace

class TestPatternCells : public QObject
{
    Q_OBJECT

private slots:
    // The same runs kept as runs and as tiles of bits (from the start, or from some run on) give
    // the same cells, the same first run outside any terrain, and the same cells added to a
    // terrain that already has some.
    void denseFormAnswersAsRuns_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("x0");
        QTest::addColumn<int>("y0");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("denseFrom"); // the run after which the form changes
        QTest::addColumn<int>("dx"); // the shift a reader applies at the end
        QTest::addColumn<int>("dy");
        QTest::newRow("one run") << 1 << 0 << 0 << 3 << 1 << 1 << 0 << 0;
        QTest::newRow("a box of one tile") << 300 << 0 << 0 << 64 << 64 << 1 << 0 << 0;
        QTest::newRow("across tile edges, dense half-way")
            << 3000 << 0 << 0 << 129 << 65 << 1500 << 0 << 0;
        QTest::newRow("an odd box, dense at the last run")
            << 2000 << 0 << 0 << 333 << 211 << 2000 << 0 << 0;
        QTest::newRow("negative file coordinates moved to the box")
            << 2000 << -170 << -95 << 201 << 130 << 700 << 170 << 95;
        QTest::newRow("a row as wide as the largest box")
            << 500 << -16383 << 7 << MaxDimension << 1 << 10 << 16383 << -7;
        QTest::newRow("a column as tall as the largest box")
            << 500 << 40 << -16000 << 3 << MaxDimension << 10 << -40 << 16000;
    }
    void denseFormAnswersAsRuns()
    {
        QFETCH(int, count);
        QFETCH(int, x0);
        QFETCH(int, y0);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, denseFrom);
        QFETCH(int, dx);
        QFETCH(int, dy);
        std::mt19937 random(unsigned(count + width));
        const std::vector<Run> runs = RandomRuns(random, count, x0, y0, width, height);
        Cells asRuns, dense;
        for (int i = 0; i < count; ++i) {
            asRuns.Add(runs[std::size_t(i)].x, runs[std::size_t(i)].y, runs[std::size_t(i)].length);
            dense.Add(runs[std::size_t(i)].x, runs[std::size_t(i)].y, runs[std::size_t(i)].length);
            if (i + 1 == denseFrom)
                dense.MakeDense();
        }
        asRuns.Shift(dx, dy);
        dense.Shift(dx, dy);
        QVERIFY(dense.Dense());
        QVERIFY(!asRuns.Dense());
        QVERIFY(RunCells(dense) == RunCells(asRuns));

        // Terrains around the box, cut on every side and not at all.
        const int boxX = x0 + dx, boxY = y0 + dy;
        for (int trial = 0; trial < 300; ++trial) {
            const std::int64_t left = -boxX + int(random() % 9) - 4;
            const std::int64_t top = -boxY + int(random() % 9) - 4;
            const std::int64_t w = width + int(random() % 9) - 4;
            const std::int64_t h = height + int(random() % 9) - 4;
            QCOMPARE(Shown(dense.FirstOutside(left, top, w, h)),
                Shown(asRuns.FirstOutside(left, top, w, h)));
        }

        // Added at a corner that is no multiple of 64, onto cells already there.
        const int left = 37 - boxX, top = 5 - boxY;
        const int dimX = std::min(width + 80, MaxDimension),
                  dimY = std::min(height + 9, MaxDimension);
        if (width + 80 > MaxDimension || height + 9 > MaxDimension)
            return; // the largest boxes fit no such terrain; the cells and limits are checked
        TerrainArray byRuns = TestSoup(dimX, dimY, 7), byWords = TestSoup(dimX, dimY, 7);
        asRuns.AddTo(byRuns, left, top);
        dense.AddTo(byWords, left, top);
        QVERIFY(LiveCellsOf(byWords) == LiveCellsOf(byRuns));
        QCOMPARE(byWords.LiveCount(), byRuns.LiveCount());
    }

    // Readers go dense by themselves once a pattern has enough runs; what they place is the
    // terrain that was written, wherever it lands.
    void largePatternsReadDense_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<int>("side");
        QTest::newRow("RLE") << Format::Rle << 2400;
        QTest::newRow("plaintext") << Format::Plaintext << 2400;
        QTest::newRow("Life 1.06") << Format::Life106 << 2400;
        QTest::newRow("macrocell") << Format::Macrocell << 2400;
    }
    void largePatternsReadDense()
    {
        QFETCH(Format, format);
        QFETCH(int, side);
        const TerrainArray soup = TestSoup(side, side - 3, 11);
        const Pattern pattern = Read(format, Write(format, soup));
        QVERIFY(pattern.cells.Dense());
        Placement placement;
        placement.size = Size { side + 100, side + 70 };
        // The cells-only formats keep the live cells' box; the others the whole terrain.
        const CellSet cells = LiveCellsOf(soup);
        std::int64_t minX = side, minY = side;
        for (const auto &[y, x] : cells)
            minX = std::min(minX, x), minY = std::min(minY, y);
        const bool cellsOnly = format == Format::Life106 || format == Format::Macrocell;
        placement.at = Point { 45 + int(cellsOnly ? minX : 0), 3 + int(cellsOnly ? minY : 0) };
        const TerrainArray placed = Place(pattern, placement);
        CellSet expected;
        for (const auto &[y, x] : cells)
            expected.push_back({ y + 3, x + 45 });
        QVERIFY(LiveCellsOf(placed) == expected);
        QCOMPARE(placed.LiveCount(), soup.LiveCount());
    }

    // A dense Life 1.06 pattern whose lines come in no order names, when it does not fit, the
    // first cell of the file that falls outside, as the runs did.
    void firstCellOutsideInFileOrder_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("at");
        QTest::newRow("cut on the right") << "1500x1600"
                                          << "0,0";
        QTest::newRow("cut at the bottom") << "1600x1500"
                                           << "0,0";
        QTest::newRow("cut on the left") << "1600x1600"
                                         << "-20,0";
        QTest::newRow("cut at the top") << "1600x1600"
                                        << "0,-30";
    }
    void firstCellOutsideInFileOrder()
    {
        QFETCH(QString, size);
        QFETCH(QString, at);
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < 1600; ++y)
            for (int x = 0; x < 1600; ++x)
                if ((x + y) % 2 == 0)
                    cells.push_back({ x - 700, y - 900 });
        std::mt19937 random(5);
        std::shuffle(cells.begin(), cells.end(), random);
        QByteArray text = "#Life 1.06\n";
        for (const auto &[x, y] : cells)
            text += QByteArray::number(x) + ' ' + QByteArray::number(y) + '\n';
        const Pattern pattern = ReadLife106(text);
        QVERIFY(pattern.cells.Dense());

        const QStringList wh = size.split('x'), xy = at.split(',');
        const int width = wh[0].toInt(), height = wh[1].toInt();
        const int left = xy[0].toInt(), top = xy[1].toInt();
        // The plain rule: the file's first cell outside the terrain.
        QString expected;
        for (const auto &[fx, fy] : cells) {
            const int x = fx + 700 + left, y = fy + 900 + top;
            if (x < 0 || y < 0 || x >= width || y >= height) {
                expected = QStringLiteral("La cellule vivante (%1, %2) du motif tombe hors du "
                                          "terrain de %3 x %4 (coin haut-gauche du motif en %5, "
                                          "%6).")
                               .arg(x)
                               .arg(y)
                               .arg(width)
                               .arg(height)
                               .arg(left)
                               .arg(top);
                break;
            }
        }
        QVERIFY(!expected.isEmpty());
        Placement placement;
        placement.size = Size { width, height };
        placement.at = Point { left, top };
        QString message;
        try {
            Place(pattern, placement);
        } catch (const PatternError &error) {
            message = error.Message();
        }
        QCOMPARE(message, expected);
    }

    // Every writer gives the same bytes whatever the size of the chunks its sink hands on, down
    // to one byte (a row asks for more room than that), as when the file is wanted whole.
    void writersGiveTheSameBytesInAnyChunks_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const char *names[] = { "RLE", "plaintext", "Life 1.06", "macrocell", "cell list",
            "save file v1", "save file v2", "BMP", "gzip RLE" };
        for (int writer = 0; writer < 9; ++writer) {
            QTest::addRow("%s, 1 x 1", names[writer]) << writer << 1 << 1;
            QTest::addRow("%s, 333 x 211", names[writer]) << writer << 333 << 211;
            QTest::addRow("%s, 1000 x 3", names[writer]) << writer << 1000 << 3;
        }
    }
    void writersGiveTheSameBytesInAnyChunks()
    {
        QFETCH(int, writer);
        QFETCH(int, width);
        QFETCH(int, height);
        const TerrainArray terrain = TestSoup(width, height, unsigned(width));
        const auto write = [&](MdlGame::ByteSink &out) {
            switch (writer) {
            case 0:
                return WriteRle(terrain, out);
            case 1:
                return WritePlaintext(terrain, out);
            case 2:
                return WriteLife106(terrain, out);
            case 3:
                return WriteMacrocell(terrain, out);
            case 4:
                return Codec::WriteCellList(terrain, out);
            case 5:
                return Codec::WriteSaveFile(terrain, 1, out);
            case 6:
                return Codec::WriteSaveFile(terrain, 2, out);
            case 7:
                return Codec::EncodeBmp(Codec::ExportImage(terrain), out);
            default: {
                GzipSink gzip(out);
                WriteRle(terrain, gzip);
                gzip.Finish();
            }
            }
        };
        const QByteArray whole = writer == 8 ? Gzip(WriteRle(terrain))
            : writer == 7                    ? Codec::EncodeBmp(Codec::ExportImage(terrain))
            : writer == 6                    ? Codec::WriteSaveFile(terrain, 2)
                                             : Codec::Collect(write);
        QVERIFY(!whole.isEmpty());
        for (const std::size_t chunk : { 1, 7, 4096 }) {
            Codec::ArraySink sink(chunk);
            write(sink);
            sink.Finish();
            QCOMPARE(sink.Bytes().size(), whole.size());
            QVERIFY2(sink.Bytes() == whole, qPrintable(QStringLiteral("chunks of %1").arg(chunk)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPatternCells)
#include "tst_patterncells.moc"
