#include "FillDraws.h"
#include "MdlGame.h"
#include "RecordingHost.h"

#include <QTest>
#include <atomic>
#include <random>
#include <stdexcept>

using namespace MdlGame;

namespace {

void Fill(bool alive)
{
    for (int x = 0; x < Terrain.DimX(); ++x)
        for (int y = 0; y < Terrain.DimY(); ++y)
            Terrain.Set(x, y, alive);
}

} // namespace

class TestPatternOps : public QObject
{
    Q_OBJECT

private slots:
    void init() { GenerationCount = 0; }
    void cleanup() { SetRandomSeedClock(nullptr); }

    void fillPlacesAQuarterOnFreeCells_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<int>("fills");
        QTest::addColumn<int>("expected");
        QTest::newRow("10 x 10 gets 25") << 10 << 10 << 1 << 25;
        QTest::newRow("a second fill on 10 x 10 adds 25 more") << 10 << 10 << 2 << 50;
        QTest::newRow("5 x 5 gets 6 (quota 6.25)") << 5 << 5 << 1 << 6;
        QTest::newRow("1 x 3 gets none") << 1 << 3 << 1 << 0;
        QTest::newRow("1 x 1 gets none") << 1 << 1 << 1 << 0;
        QTest::newRow("one column of 40 gets 10") << 1 << 40 << 1 << 10;
        QTest::newRow("one row of 40 gets 10") << 40 << 1 << 1 << 10;
        QTest::newRow("odd 33 x 7 gets 57") << 33 << 7 << 1 << 57;
    }
    void fillPlacesAQuarterOnFreeCells()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(int, fills);
        QFETCH(int, expected);
        RecordingHost host;
        ResizeTerrain(dimX, dimY);
        host.calls.clear();
        for (int i = 0; i < fills; ++i)
            RandomFill();
        QCOMPARE(Terrain.LiveCount(), expected);
        QStringList repaints;
        for (int i = 0; i < fills; ++i)
            repaints << "paint"
                     << "zoom";
        QCOMPARE(host.calls, repaints); // a repaint per fill, no labels, no timer
    }

    void twoByTwoAlwaysGetsTheCellAfterTheStart()
    {
        for (int round = 0; round < 20; ++round) {
            SetRandomSeedClock([round] { return 100.25f * float(round); });
            ResizeTerrain(2, 2);
            RandomFill();
            QCOMPARE(Terrain.LiveCount(), 1);
            QVERIFY(Terrain.Get(1, 0));
        }
    }

    void fillStartsOverWhenOnlyTheStartCellIsFree()
    {
        RecordingHost host;
        ResizeTerrain(2, 2);
        Terrain.Set(1, 0, true);
        Terrain.Set(0, 1, true);
        Terrain.Set(1, 1, true);
        GenerationCount = 12;
        host.calls.clear();
        RandomFill();
        QCOMPARE(Terrain.LiveCount(), 1);
        QVERIFY(Terrain.Get(1, 0));
        QCOMPARE(GenerationCount, 0);
        // The clear's repaint, then the fresh fill's; the interrupted fill paints nothing.
        QCOMPARE(host.calls, QStringList({ "paint", "zoom", "paint", "zoom" }));
    }

    void fullTerrainGetsAFreshQuarter()
    {
        ResizeTerrain(12, 9);
        Fill(true);
        GenerationCount = 5;
        RandomFill();
        QCOMPARE(Terrain.LiveCount(), 27);
        QCOMPARE(GenerationCount, 0);
    }

    void fillKeepsTheGenerationCount()
    {
        ResizeTerrain(10, 10);
        GenerationCount = 7;
        RandomFill();
        QCOMPARE(GenerationCount, 7);
    }

    void sameSeedSameFill()
    {
        SetRandomSeedClock([] { return 3600.5f; });
        ResizeTerrain(30, 20);
        RandomFill();
        TerrainArray first(30, 20);
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 20; ++y)
                first.Set(x, y, Terrain.Get(x, y));
        ResizeTerrain(30, 20);
        RandomFill();
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 20; ++y)
                QCOMPARE(Terrain.Get(x, y), first.Get(x, y));
    }

    // The fill made in one pass in scan order against the placements one by one, from the same
    // start cells, on empty and already filled terrains: the same cells every time.
    void scanOrderFillMatchesOneByOne_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<double>("density");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("round");
        const QList<QPair<int, int>> sizes { { 2, 2 }, { 3, 3 }, { 5, 5 }, { 10, 10 }, { 1, 9 },
            { 1, 200 }, { 200, 1 }, { 7, 130 }, { 130, 7 }, { 64, 64 }, { 65, 129 }, { 200, 70 } };
        int row = 0;
        for (auto [dimX, dimY] : sizes)
            for (double density : { 0.0, 0.3, 0.7 }) {
                const int threads = (row % 3) * 7 + 1;
                // Start cells drawn all at once, or a few at a time, the rounds' starts then
                // falling on cells that earlier rounds already counted.
                const int round = row++ % 2 == 0 ? 1 << 24 : 7;
                QTest::addRow("%d x %d, %g alive before, %d threads, rounds of %d", dimX, dimY,
                    density, threads, round)
                    << dimX << dimY << density << threads << round;
            }
    }
    void scanOrderFillMatchesOneByOne()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(double, density);
        QFETCH(int, threads);
        QFETCH(int, round);
        const std::int64_t cells = std::int64_t(dimX) * dimY;
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            TerrainArray oneByOne(dimX, dimY), scanned(dimX, dimY);
            std::mt19937 random(seed);
            std::bernoulli_distribution alive(density);
            for (int x = 0; x < dimX; ++x)
                for (int y = 0; y < dimY; ++y) {
                    const bool a = alive(random);
                    oneByOne.Set(x, y, a);
                    scanned.Set(x, y, a);
                }
            // Both planes hold cells, as after a run.
            for (int step = 0; step < 2; ++step) {
                oneByOne.Step(1, 0);
                scanned.Step(threads, 0);
            }
            // As many placements as can never fill the terrain, at most a quarter more.
            const std::int64_t placements
                = std::max<std::int64_t>(0, std::min(cells / 4, cells - 2 - oneByOne.LiveCount()));
            const FillDraws draws(seed * 7919u, dimX, dimY);
            QVERIFY(PlaceOneByOne(oneByOne, 0, placements, draws));
            scanned.PlaceInScanOrder(placements, draws, threads, round);
            QCOMPARE(scanned.LiveCount(), oneByOne.LiveCount());
            for (int x = 0; x < dimX; ++x)
                for (int y = 0; y < dimY; ++y)
                    if (scanned.Get(x, y) != oneByOne.Get(x, y))
                        QFAIL(qPrintable(
                            QStringLiteral("seed %1: cell (%2, %3)").arg(seed).arg(x).arg(y)));
            // The other plane was used for counting: the steps after must still be right.
            TerrainArray reference = oneByOne.Copy();
            for (int step = 0; step < 3; ++step) {
                QCOMPARE(scanned.Step(threads, 0), reference.Step(1, 0));
                QCOMPARE(scanned.Hash(), reference.Hash());
            }
            for (int x = 0; x < dimX; ++x)
                for (int y = 0; y < dimY; ++y)
                    QCOMPARE(scanned.Get(x, y), reference.Get(x, y));
        }
    }

    // A fill off the user-interface thread works in the plane the step keeps from two
    // generations back. Given up (stopped before it began, or thrown away once made), it leaves
    // the cells as they were, and the steps after it, which can no longer skip what repeats,
    // come out as from a fresh copy, hashes included.
    void abandonedFillLeavesTheTerrainAndItsSteps_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<bool>("stopFirst");
        for (auto [dimX, dimY] : { QPair<int, int> { 10, 10 }, { 200, 130 } })
            for (bool stopFirst : { true, false })
                QTest::addRow("%d x %d, %s", dimX, dimY, stopFirst ? "stopped" : "thrown away")
                    << dimX << dimY << stopFirst;
    }
    void abandonedFillLeavesTheTerrainAndItsSteps()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(bool, stopFirst);
        TerrainArray terrain(dimX, dimY);
        // A block and a blinker, apart: after two steps their tiles are skipped.
        for (auto [x, y] : { QPair<int, int> { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 }, { 6, 7 },
                 { 7, 7 }, { 8, 7 } })
            terrain.Set(dimX - 1 - x, dimY - 1 - y, true);
        for (int step = 0; step < 3; ++step)
            terrain.Step(1, 0);
        TerrainArray reference = terrain.Copy();
        const std::uint64_t hash = terrain.Hash();

        const std::atomic<bool> stop { stopFirst };
        SetRandomSeedClock([] { return 4321.5f; });
        Terrain = std::move(terrain);
        const RandomFillResult fill = RandomFillOf(Terrain, &stop);
        QCOMPARE(fill.complete, !stopFirst);
        ApplyRandomFill(RandomFillResult {}); // not complete: thrown away
        terrain = std::move(Terrain);

        QCOMPARE(terrain.LiveCount(), 7);
        QCOMPARE(terrain.Hash(), hash);
        for (int step = 0; step < 4; ++step) {
            QCOMPARE(terrain.Step(2, 0), reference.Step(1, 0));
            QCOMPARE(terrain.Hash(), reference.Hash());
        }
        for (int x = 0; x < dimX; ++x)
            for (int y = 0; y < dimY; ++y)
                QCOMPARE(terrain.Get(x, y), reference.Get(x, y));
    }

    void resizeReplacesTheTerrainAndFits()
    {
        RecordingHost host;
        ResizeTerrain(5, 5);
        Fill(true);
        GenerationCount = 9;
        host.calls.clear();
        ResizeTerrain(3, 7);
        QCOMPARE(Terrain.DimX(), 3);
        QCOMPARE(Terrain.DimY(), 7);
        QCOMPARE(Terrain.LiveCount(), 0);
        QCOMPARE(GenerationCount, 9);
        QCOMPARE(host.calls, QStringList({ "fit" }));
        Fill(true);
        ResizeTerrain(3, 7);
        QCOMPARE(Terrain.LiveCount(), 0); // same dimensions still empty it
    }

    void resizeRefusesDimensionsBelowOne_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::newRow("zero width") << 0 << 5;
        QTest::newRow("zero height") << 5 << 0;
        QTest::newRow("negative") << -3 << 4;
    }
    void resizeRefusesDimensionsBelowOne()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        ResizeTerrain(4, 4);
        Terrain.Set(1, 1, true);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ResizeTerrain(dimX, dimY));
        QCOMPARE(Terrain.DimX(), 4);
        QVERIFY(Terrain.Get(1, 1));
    }
};

QTEST_GUILESS_MAIN(TestPatternOps)
#include "tst_patternops.moc"
