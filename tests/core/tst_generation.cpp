/*
 * Checks the stepping of a cell terrain whose edges don't wrap: which cells live on, the
 * generation count, the calls made to the host, and live counts inside a rectangle. Most tests
 * load cells into the global Terrain, advance it with NextGeneration and compare the surviving
 * cells as a set. Terrain and GenerationCount outlive a single test, so the count is reset before
 * each run and a test loads its own terrain. The plane mapping test works on its own TerrainArray
 * objects instead.
 */
#include "MdlGame.h"
#include "RecordingHost.h"

#include <QRect>
#include <QTest>
#include <set>
#include <utility>

using namespace MdlGame;
using Cells = std::set<std::pair<int, int>>;
// Lets QFETCH carry the set in a QVariant. The macro needs the alias, since the comma in the full
// type would split its argument.
Q_DECLARE_METATYPE(Cells)

namespace {

// Sets live cells only, relying on ResizeTerrain to leave the others dead. The coordinates must
// lie inside the new size.
void Load(int dimX, int dimY, const Cells &live)
{
    ResizeTerrain(dimX, dimY);
    for (auto [x, y] : live)
        Terrain.Set(x, y, true);
}

// The result is an ordered set, so comparisons don't depend on the order of the scan.
Cells Alive()
{
    Cells live;
    for (int x = 0; x < Terrain.DimX(); ++x)
        for (int y = 0; y < Terrain.DimY(); ++y)
            if (Terrain.Get(x, y))
                live.insert({ x, y });
    return live;
}

} // namespace

class TestGeneration : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each data row too, so a count left by one row can't shift the next
    // row's "ite" labels.
    void init() { GenerationCount = 0; }

    // Mapping the plane the next step writes must leave both planes as they were, whether it is
    // fresh or holds the generation before (which the step compares against).
    void mappingTheNextPlaneChangesNothing_data()
    {
        QTest::addColumn<int>("stepsBefore");
        QTest::newRow("fresh terrain") << 0;
        QTest::newRow("after one step") << 1;
        QTest::newRow("after five steps") << 5;
    }
    void mappingTheNextPlaneChangesNothing()
    {
        QFETCH(int, stepsBefore);
        // The state starts from the same seed in each call, so two calls build identical terrains
        // and the mapping is the one difference between them.
        const auto make = [stepsBefore] {
            TerrainArray terrain(333, 211);
            std::uint32_t state = 2026;
            for (int x = 0; x < terrain.DimX(); ++x)
                for (int y = 0; y < terrain.DimY(); ++y) {
                    // The multiplication wraps at 32 bits by design. The top two bits decide,
                    // being zero for about one cell in four; the low bits of such a generator
                    // repeat after short cycles.
                    state = state * 1664525u + 1013904223u;
                    terrain.Set(x, y, (state >> 30) == 0);
                }
            for (int i = 0; i < stepsBefore; ++i)
                terrain.Step(2);
            return terrain;
        };
        TerrainArray plain = make();
        TerrainArray mapped = make();
        mapped.MapNextPlane();
        // Several generations let an altered plane show itself later, as a different Step result
        // or a differing cell.
        for (int generation = 0; generation < 6; ++generation) {
            QCOMPARE(mapped.Step(2), plain.Step(2));
            for (int x = 0; x < plain.DimX(); ++x)
                for (int y = 0; y < plain.DimY(); ++y)
                    QCOMPARE(mapped.Get(x, y), plain.Get(x, y));
        }
    }

    void step_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<Cells>("start");
        QTest::addColumn<int>("steps");
        QTest::addColumn<Cells>("expected");

        const Cells horizontal { { 1, 2 }, { 2, 2 }, { 3, 2 } };
        const Cells vertical { { 2, 1 }, { 2, 2 }, { 2, 3 } };
        const Cells block { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
        const Cells glider { { 1, 0 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 } };
        const Cells cornerBlock { { 4, 4 }, { 5, 4 }, { 4, 5 }, { 5, 5 } };
        QTest::newRow("horizontal blinker turns vertical") << 5 << 5 << horizontal << 1 << vertical;
        QTest::newRow("blinker returns after two steps") << 5 << 5 << horizontal << 2 << horizontal;
        QTest::newRow("corner block never changes") << 5 << 5 << block << 7 << block;
        // Births are due at (-1, 2) and (1, 2), and the first lies off the terrain. Wrapped edges
        // would light (4, 2) instead.
        QTest::newRow("edge blinker loses its birth outside the terrain")
            << 5 << 5 << Cells { { 0, 1 }, { 0, 2 }, { 0, 3 } } << 1 << Cells { { 0, 2 }, { 1, 2 } };
        // After 12 steps the glider has moved 3 cells both ways and touches the edges. Step 14
        // leaves (5, 4), (4, 5) and (5, 5), and these give birth to (4, 4) at step 15.
        QTest::newRow("glider becomes a block in the corner at step 15")
            << 6 << 6 << glider << 15 << cornerBlock;
        QTest::newRow("the corner block then stays") << 6 << 6 << glider << 40 << cornerBlock;
        QTest::newRow("three in a row on 3 x 1 leaves the middle")
            << 3 << 1 << Cells { { 0, 0 }, { 1, 0 }, { 2, 0 } } << 1 << Cells { { 1, 0 } };
        // The centre (2, 2) has four live neighbours and stays dead, while each live cell has two
        // and stays.
        QTest::newRow("tub survives: two neighbours keep a cell, dead stays dead")
            << 5 << 5 << Cells { { 2, 1 }, { 1, 2 }, { 3, 2 }, { 2, 3 } } << 3
            << Cells { { 2, 1 }, { 1, 2 }, { 3, 2 }, { 2, 3 } };
        // (2, 2) touches all three live cells and is born, which completes the block.
        QTest::newRow("live cell with three neighbours survives (L tromino to block)")
            << 4 << 4 << Cells { { 1, 1 }, { 2, 1 }, { 1, 2 } } << 1
            << Cells { { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 } };
    }
    void step()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(Cells, start);
        QFETCH(int, steps);
        QFETCH(Cells, expected);
        RecordingHost host;
        Load(dimX, dimY, start);
        for (int i = 0; i < steps; ++i)
            NextGeneration();
        QCOMPARE(Alive(), expected);
        // Holds because none of these patterns dies out; a terrain that does has its count set
        // back to 0.
        QCOMPARE(GenerationCount, steps);
    }

    void labelsAndRepaintOfALivingStep()
    {
        RecordingHost host;
        Load(5, 5, { { 1, 2 }, { 2, 2 }, { 3, 2 } });
        // Drops the calls made while loading, so the list below holds those of the two steps
        // alone.
        host.calls.clear();
        NextGeneration();
        NextGeneration();
        QCOMPARE(host.calls,
            QStringList({ "count 3", "ite 1", "paint", "zoom", "count 3", "ite 2", "paint", "zoom" }));
    }

    // The edge blinker is down to two cells after step 1, with one neighbour each, so step 2 kills
    // them. An empty terrain is treated as dying at its first step.
    void dieOut_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<Cells>("start");
        QTest::addColumn<int>("stepOfDeath");
        QTest::newRow("edge blinker dies at step 2") << 5 << 5 << Cells { { 0, 1 }, { 0, 2 }, { 0, 3 } } << 2;
        QTest::newRow("single cell dies at step 1") << 5 << 5 << Cells { { 2, 2 } } << 1;
        QTest::newRow("1 x 1 terrain: no neighbours") << 1 << 1 << Cells { { 0, 0 } } << 1;
        QTest::newRow("empty terrain") << 4 << 3 << Cells {} << 1;
        QTest::newRow("3 x 1 row dies at step 2") << 3 << 1 << Cells { { 0, 0 }, { 1, 0 }, { 2, 0 } } << 2;
    }
    void dieOut()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(Cells, start);
        QFETCH(int, stepOfDeath);
        RecordingHost host;
        Load(dimX, dimY, start);
        // Runs the steps before the fatal one, none at all when stepOfDeath is 1.
        for (int i = 1; i < stepOfDeath; ++i)
            NextGeneration();
        host.calls.clear();
        NextGeneration();
        // The clear repaints, then the timer goes off, then the step's own repaint.
        const QStringList expected { "count 0", QStringLiteral("ite %1").arg(stepOfDeath), "paint",
            "zoom", "timer off", "paint", "zoom" };
        QCOMPARE(host.calls, expected);
        // The label still showed the number of the fatal step; the clear then set the count to 0.
        QCOMPARE(GenerationCount, 0);
        QVERIFY(Alive().empty());
    }

    // The edits leave (2, 2) without neighbours, so the second step must empty the terrain. Cells
    // kept from an earlier generation would turn up in Alive().
    void stepCountsToggledCellsNotStaleNext()
    {
        Load(5, 5, { { 1, 2 }, { 2, 2 }, { 3, 2 } });
        NextGeneration(); // vertical now; Next equals Current
        Terrain.Set(2, 1, false); // an edit between steps changes Current only
        Terrain.Set(2, 3, false);
        NextGeneration();
        QVERIFY(Alive().empty());
    }

    // The zoom area's count, against a count cell by cell, on a 150 x 200 terrain whose cells
    // follow a fixed pseudo-random pattern: rectangles inside, across the 64-row word rows and
    // across or beyond every edge.
    void liveCountInARectangle_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::newRow("inside one word row") << QRect(10, 5, 30, 20);
        QTest::newRow("across two word rows") << QRect(3, 50, 40, 30);
        QTest::newRow("exactly one word row") << QRect(0, 64, 150, 64);
        // Row 127 is the last of the second word row, 64 to 127.
        QTest::newRow("one cell") << QRect(7, 127, 1, 1);
        QTest::newRow("the whole terrain") << QRect(0, 0, 150, 200);
        // Covers y from -70 to 29, of which 0 to 29 count; the start lies more than one word row
        // above the terrain.
        QTest::newRow("over the left and top edges") << QRect(-5, -70, 20, 100);
        QTest::newRow("over the right and bottom edges") << QRect(140, 190, 33, 30);
        QTest::newRow("wholly beyond the terrain") << QRect(150, 0, 10, 10);
        QTest::newRow("no rows") << QRect(5, 5, 10, 0);
    }
    void liveCountInARectangle()
    {
        QFETCH(QRect, rect);
        ResizeTerrain(150, 200);
        std::uint32_t seed = 7;
        for (int x = 0; x < 150; ++x)
            for (int y = 0; y < 200; ++y) {
                // The top three bits are zero for about one cell in eight.
                seed = seed * 1664525u + 1013904223u;
                Terrain.Set(x, y, (seed >> 29) == 0);
            }
        std::int64_t expected = 0;
        // QRect::right() and bottom() are the last column and row inside, hence <=. With height 0
        // bottom() is top() - 1 and the loop doesn't run. Contains comes first so that Get is not
        // called outside the terrain.
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                expected += Terrain.Contains(x, y) && Terrain.Get(x, y);
        QCOMPARE(LiveCountIn(Terrain, { rect.x(), rect.y(), rect.width(), rect.height() }), expected);
    }

    void clearResetsCountAndKillsEveryCell()
    {
        RecordingHost host;
        Load(3, 2, { { 0, 0 }, { 2, 1 } });
        // A nonzero start, so the reset to 0 can be seen.
        GenerationCount = 41;
        host.calls.clear();
        ClearTerrain();
        // Clearing repaints but leaves the timer alone; the "timer off" in dieOut comes from the
        // step.
        QCOMPARE(host.calls, QStringList({ "paint", "zoom" }));
        QCOMPARE(GenerationCount, 0);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 2; ++y)
                QVERIFY(!Terrain.Get(x, y));
    }
};

// No widgets are involved, as RecordingHost takes the calls, so a core application without a
// display is enough.
QTEST_GUILESS_MAIN(TestGeneration)
#include "tst_generation.moc"
