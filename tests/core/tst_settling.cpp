#include "Analysis.h"
#include "MdlGame.h"
#include "RecordingHost.h"
#include "Settling.h"
#include "Snapshot.h"
#include "StepKernel.h"
#include "TileHash.h"

#include <QPoint>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace MdlGame;

namespace {

// Rows of '.' and 'O' drawn with their top-left corner at (left, top).
struct Drawing
{
    int left;
    int top;
    QStringList rows;
};

void Draw(int dimX, int dimY, const QList<Drawing> &drawings, double soup, unsigned seed)
{
    ResizeTerrain(dimX, dimY);
    GenerationCount = 0;
    std::mt19937 random(seed);
    std::bernoulli_distribution alive(soup);
    for (int x = 0; x < dimX; ++x)
        for (int y = 0; y < dimY; ++y)
            Terrain.Set(x, y, alive(random));
    for (const Drawing &d : drawings)
        for (int row = 0; row < d.rows.size(); ++row)
            for (int col = 0; col < d.rows[row].size(); ++col)
                if (d.rows[row][col] == u'O')
                    Terrain.Set(d.left + col, d.top + row, true);
    RestartAnalysis();
}

std::string State()
{
    std::string cells;
    for (int x = 0; x < Terrain.DimX(); ++x)
        for (int y = 0; y < Terrain.DimY(); ++y)
            cells += Terrain.Get(x, y) ? 'O' : '.';
    return cells;
}

const QStringList Pulsar { "..OOO...OOO..", ".............", "O....O.O....O", "O....O.O....O",
    "O....O.O....O", "..OOO...OOO..", ".............", "..OOO...OOO..", "O....O.O....O",
    "O....O.O....O", "O....O.O....O", ".............", "..OOO...OOO.." };

// The terrain's hash made from its words, as Hash() must keep it.
std::uint64_t FreshHash(const TerrainArray &terrain)
{
    std::uint64_t sum = 0;
    for (int ty = 0; ty < terrain.TileRows(); ++ty)
        for (int tx = 0; tx < terrain.TileColumns(); ++tx)
            sum += TileHash(terrain.WordRow(ty) + 64 * tx, std::min(64, terrain.DimX() - 64 * tx),
                std::size_t(ty) * std::size_t(terrain.TileColumns()) + std::size_t(tx),
                terrain.TilePopulation(tx, ty));
    return sum;
}

// The detector alone on generations first .. last of made-up states, told apart exactly: what
// it settled on, and the first generation at which it asked for a snapshot (-1: none).
struct Driven
{
    std::optional<Settling> settled;
    std::int64_t firstSnapshot = -1;
};

Driven Drive(std::int64_t first, std::int64_t last, const std::function<std::int64_t(std::int64_t)> &state,
    const std::function<std::uint64_t(std::int64_t)> &hash, const std::function<std::int64_t(std::int64_t)> &live)
{
    SettlingDetector detector;
    Driven driven;
    std::int64_t snapshot = -1;
    for (std::int64_t g = first; g <= last && !detector.Settled(); ++g)
        switch (detector.Observe(g, hash(g), live(g))) {
        case SettlingDetector::Ask::Nothing:
            break;
        case SettlingDetector::Ask::TakeSnapshot:
            if (driven.firstSnapshot < 0)
                driven.firstSnapshot = g;
            snapshot = state(g);
            break;
        case SettlingDetector::Ask::CompareSnapshot:
            detector.Compared(state(g) == snapshot);
            break;
        }
    driven.settled = detector.Settled();
    return driven;
}

} // namespace

Q_DECLARE_METATYPE(QList<Drawing>)
Q_DECLARE_METATYPE(MdlGame::StepKernel::Kind)

class TestSettling : public QObject
{
    Q_OBJECT

private slots:
    // A test that forces a kernel and fails on the way leaves the next ones the best kernel.
    void cleanup() { StepKernel::ChooseBest(); }

    // The plain reference: every generation kept whole, the first one seen again.
    void matchesFirstRepeat_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<QList<Drawing>>("drawings");
        QTest::addColumn<double>("soup");
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("period");

        QTest::newRow("block is still from the start")
            << 6 << 6 << QList<Drawing> { { 2, 2, { "OO", "OO" } } } << 0.0 << 0u << 1;
        QTest::newRow("beehive in a corner")
            << 8 << 5 << QList<Drawing> { { 0, 0, { ".OO.", "O..O", ".OO." } } } << 0.0 << 0u
            << 1;
        QTest::newRow("blinker has period 2")
            << 5 << 5 << QList<Drawing> { { 1, 2, { "OOO" } } } << 0.0 << 0u << 2;
        QTest::newRow("pulsar has period 3")
            << 19 << 19 << QList<Drawing> { { 3, 3, Pulsar } } << 0.0 << 0u << 3;
        QTest::newRow("ten in a row become a pentadecathlon")
            << 20 << 26 << QList<Drawing> { { 5, 12, { "OOOOOOOOOO" } } } << 0.0 << 0u << 15;
        QTest::newRow("glider dies into a block at the border")
            << 6 << 6 << QList<Drawing> { { 0, 0, { ".O.", "..O", "OOO" } } } << 0.0 << 0u << 1;
        QTest::newRow("blinker on the left edge dies out")
            << 5 << 5 << QList<Drawing> { { 0, 1, { "O", "O", "O" } } } << 0.0 << 0u << 1;
        QTest::newRow("empty terrain")
            << 4 << 3 << QList<Drawing> {} << 0.0 << 0u << 1;
        for (unsigned seed : { 1u, 2u, 3u, 4u, 5u, 6u })
            QTest::addRow("soup %u on 24 x 20", seed)
                << 24 << 20 << QList<Drawing> {} << 0.35 << seed << -1;
        for (unsigned seed : { 7u, 8u })
            QTest::addRow("soup %u on 64 x 65", seed)
                << 64 << 65 << QList<Drawing> {} << 0.3 << seed << -1;
    }
    void matchesFirstRepeat()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(QList<Drawing>, drawings);
        QFETCH(double, soup);
        QFETCH(unsigned, seed);
        QFETCH(int, period);
        RecordingHost host;
        Draw(dimX, dimY, drawings, soup, seed);

        std::map<std::string, int> seen { { State(), 0 } };
        std::optional<Settling> expected;
        bool empty = false;
        for (int step = 1; step <= 5000 && !expected; ++step) {
            NextGeneration();
            const auto [at, isNew] = seen.emplace(State(), step);
            if (!isNew && step - at->second <= SettlingDetector::MaxPeriod) {
                expected = Settling { at->second, step - at->second };
                empty = Terrain.LiveCount() == 0;
            }
        }
        QVERIFY2(expected, "the reference found no repeat");
        if (period > 0)
            QCOMPARE(expected->period, period);

        // Found once the repeat is confirmed a period after it was first seen; an empty
        // terrain as soon as a step leaves it so.
        Draw(dimX, dimY, drawings, soup, seed);
        std::int64_t step = 0;
        while (!Settled() && step < expected->generation + 3 * expected->period + 2) {
            NextGeneration();
            ++step;
        }
        QVERIFY(Settled());
        QCOMPARE(*Settled(), *expected);
        QCOMPARE(step,
            empty ? std::max<std::int64_t>(expected->generation, 1)
                  : expected->generation + 2 * expected->period);
    }

    // The detector alone, on made-up hashes: a run of unique states, then a cycle.
    void detectsCycleOfHashes_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("fakePeriod"); // > 0: the prefix's hashes repeat with this period; < 0: scattered
        QTest::addColumn<bool>("found");

        QTest::newRow("still from the start") << 0 << 1 << 0 << true;
        QTest::newRow("period 2 after 40") << 40 << 2 << 0 << true;
        QTest::newRow("longest period") << 3000 << 1024 << 0 << true;
        QTest::newRow("one period too long") << 3000 << 1025 << 0 << false;
        QTest::newRow("hashes of differing states repeat") << 500 << 7 << 3 << true;
        QTest::newRow("hashes repeat, long cycle after") << 200 << 999 << 5 << true;
        QTest::newRow("hashes repeat, nothing after") << 300 << 1025 << 1 << false;
        // Hashes spread like the terrain's, so that generations of the window share the
        // detector's slots: the one seen again is then not always the latest of its slot.
        for (int prefix : { 1500, 2222, 3001, 4096 })
            for (int period : { 1024, 700 })
                QTest::addRow("scattered hashes, period %d after %d", period, prefix)
                    << prefix << period << -1 << true;
    }
    void detectsCycleOfHashes()
    {
        QFETCH(int, prefix);
        QFETCH(int, period);
        QFETCH(int, fakePeriod);
        QFETCH(bool, found);
        // In the prefix every state differs, but with a fake period their hashes repeat, so
        // that only the exact comparison tells them apart.
        auto state = [&](std::int64_t g) { return g < prefix ? g : prefix + (g - prefix) % period; };
        auto hash = [&](std::int64_t g) -> std::uint64_t {
            const std::int64_t h = fakePeriod > 0 && g < prefix ? g % fakePeriod : 1000000 + state(g);
            if (fakePeriod >= 0)
                return std::uint64_t(h) * 0x9E3779B97F4A7C15ull;
            std::uint64_t z = std::uint64_t(h) + 0x9E3779B97F4A7C15ull; // splitmix64
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        };
        SettlingDetector detector;
        std::int64_t snapshot = -1;
        const std::int64_t start = 100; // generation numbers need not start at 0
        std::int64_t g = 0;
        for (; g < prefix + 3 * period + 10 && !detector.Settled(); ++g) {
            switch (detector.Observe(start + g, hash(g), 1)) {
            case SettlingDetector::Ask::Nothing:
                break;
            case SettlingDetector::Ask::TakeSnapshot:
                snapshot = state(g);
                break;
            case SettlingDetector::Ask::CompareSnapshot:
                detector.Compared(state(g) == snapshot);
                break;
            }
        }
        QCOMPARE(detector.Settled().has_value(), found);
        if (found) {
            QCOMPARE(*detector.Settled(), (Settling { start + prefix, period }));
            QCOMPARE(g, prefix + 2 * period + 1);
        }
    }

    // One hash for every generation: only the live count tells the states apart, and a
    // generation whose live count differs is no candidate (its snapshot would be for nothing).
    void liveCountTellsEqualHashesApart_data()
    {
        QTest::addColumn<int>("kind"); // the live count at g: 0 alternating, 1 growing, 2 growing then still
        QTest::addColumn<int>("firstSnapshot");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("period");
        QTest::newRow("alternating") << 0 << 2 << true << 0 << 2;
        QTest::newRow("growing") << 1 << -1 << false << 0 << 0;
        QTest::newRow("growing, then still") << 2 << 51 << true << 50 << 1;
    }
    void liveCountTellsEqualHashesApart()
    {
        QFETCH(int, kind);
        QFETCH(int, firstSnapshot);
        QFETCH(bool, found);
        QFETCH(int, generation);
        QFETCH(int, period);
        const auto live = [kind](std::int64_t g) -> std::int64_t {
            return kind == 0 ? 1 + g % 2 : kind == 1 ? g : std::min<std::int64_t>(g, 50);
        };
        const Driven driven = Drive(0, 3000, live, [](std::int64_t) { return 0x5DEECE66Dull << 20; }, live);
        QCOMPARE(driven.firstSnapshot, std::int64_t(firstSnapshot));
        QCOMPARE(driven.settled.has_value(), found);
        if (found)
            QCOMPARE(*driven.settled, (Settling { generation, period }));
    }

    // A run longer than the detector's slots count generations (2^16): a slot left alone that
    // long, or exactly that long, seems to name a recent generation. Slot 0 (the hash's top
    // bits) is used at generations 0, 65536 and 65537, then by a cycle from 131172 on; the
    // other generations are unique states spread over slots 1 to 61.
    void longRunWrapsAround()
    {
        const std::int64_t cycleFrom = 2 * 65536 + 100, period = 5;
        const auto state = [&](std::int64_t g) { return g < cycleFrom ? g : cycleFrom + (g - cycleFrom) % period; };
        const auto hash = [&](std::int64_t g) {
            const bool inSlot0 = g == 0 || g == 65536 || g == 65537 || g >= cycleFrom;
            const std::uint64_t slot = inSlot0 ? 0 : 1 + std::uint64_t(g) % 61;
            return slot << 52 | std::uint64_t(state(g)) * 0x9E3779B97Full >> 12;
        };
        const Driven driven = Drive(0, cycleFrom + 3 * period, state, hash, [](std::int64_t) { return 7; });
        QCOMPARE(driven.firstSnapshot, cycleFrom + period);
        QVERIFY(driven.settled);
        QCOMPARE(*driven.settled, (Settling { cycleFrom, std::int32_t(period) }));
    }

    // The hash the step keeps up to date, tile by tile, against one made from scratch, through
    // generations, edits between them and any number of threads.
    void keptHashMatchesFreshOne_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<int>("threads");
        QTest::addColumn<StepKernel::Kind>("kind");
        for (StepKernel::Kind kind : StepKernel::AvailableKinds())
            for (int threads : { 1, 4 })
                for (auto [dimX, dimY] :
                    { std::pair { 1, 1 }, { 63, 65 }, { 65, 64 }, { 130, 70 }, { 202, 129 } })
                    QTest::addRow("%s, %d x %d, %d threads", StepKernel::Name(kind), dimX, dimY,
                        threads)
                        << dimX << dimY << threads << kind;
    }
    void keptHashMatchesFreshOne()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(int, threads);
        QFETCH(StepKernel::Kind, kind);
        RecordingHost host;
        StepKernel::Force(kind);
        const int before = StepThreads();
        SetStepThreads(threads);
        Draw(dimX, dimY, {}, 0.3, unsigned(dimX * dimY));
        std::mt19937 random(7);
        for (int generation = 0; generation < 300; ++generation) {
            QCOMPARE(Terrain.Hash(), FreshHash(Terrain));
            if (generation % 37 == 5) // a few cells toggled, as clicks would
                for (int i = 0; i < 5; ++i) {
                    const int x = int(random() % unsigned(dimX)), y = int(random() % unsigned(dimY));
                    Terrain.Set(x, y, !Terrain.Get(x, y));
                }
            if (generation == 150) {
                std::vector<std::uint64_t> words(std::size_t(std::min(dimX, 40)), 0x5555555555555555ull);
                Terrain.WriteWords(0, 0, int(words.size()), words.data());
            }
            if (generation == 200)
                Terrain.Clear();
            if (generation == 201)
                Terrain.Set(dimX / 2, dimY / 2, true);
            // The step alone: a run found to repeat would turn the kept hashes off.
            Terrain.Step(threads);
        }
        SetStepThreads(before);
    }

    // A glider in every tile: each step rewrites them all in part, on one thread or on several,
    // the threads sharing the terrain's hash. The widths leave 12 columns in the last tiles
    // (three whole groups of four), 15 (the last group short) and 63.
    void keptHashWithShipsEverywhere_data()
    {
        QTest::addColumn<StepKernel::Kind>("kind");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("width");
        for (StepKernel::Kind kind : StepKernel::AvailableKinds())
            for (int threads : { 1, 4 })
                for (int width : { 1100, 1039, 1087 })
                    QTest::addRow("%s, %d threads, %d wide", StepKernel::Name(kind), threads, width)
                        << kind << threads << width;
    }
    void keptHashWithShipsEverywhere()
    {
        QFETCH(StepKernel::Kind, kind);
        QFETCH(int, threads);
        QFETCH(int, width);
        StepKernel::Force(kind);
        TerrainArray terrain(width, 700);
        for (int ty = 0; ty < terrain.TileRows(); ++ty)
            for (int tx = 0; tx < terrain.TileColumns(); ++tx) {
                // Inside the tile, however narrow the last ones are.
                const int across = std::clamp(terrain.DimX() - 64 * tx - 6, 1, 40);
                const int x = 64 * tx + (7 * tx + 3 * ty) % across + 2, y = 64 * ty + (5 * tx + 11 * ty) % 40 + 4;
                for (auto [dx, dy] : { std::pair { 1, 0 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 } })
                    if (terrain.Contains(x + dx, y + dy))
                        terrain.Set(x + dx, y + dy, true);
            }
        for (int generation = 1; generation <= 80; ++generation) {
            terrain.Step(threads, 0);
            if (terrain.Hash() != FreshHash(terrain))
                QFAIL(qPrintable(QStringLiteral("generation %1").arg(generation)));
        }
    }

    // Hashes turned on while they are on: the tiles edited since still count.
    void hashingOnAgainKeepsEdits()
    {
        TerrainArray terrain(130, 70);
        terrain.Set(5, 5, true);
        terrain.Step(1);
        terrain.Set(100, 60, true);
        terrain.SetHashing(true);
        QCOMPARE(terrain.Hash(), FreshHash(terrain));
    }

    // Once a repeat is found the step stops hashing; the hash asked for is still right, and
    // after an edit the next repeat is found as on a fresh run.
    void hashesBackAfterAnEdit()
    {
        RecordingHost host;
        Draw(40, 19, { { 3, 3, Pulsar } }, 0, 0);
        while (!Settled())
            NextGeneration();
        QCOMPARE(*Settled(), (Settling { 0, 3 }));
        for (int i = 0; i < 10; ++i)
            NextGeneration();
        QCOMPARE(Terrain.Hash(), FreshHash(Terrain));
        // A lone cell far from the pulsar, dead one step later.
        Terrain.Set(38, 0, true);
        RestartAnalysis();
        const std::int64_t edited = GenerationCount;
        while (!Settled() && GenerationCount < edited + 20)
            NextGeneration();
        QVERIFY(Settled());
        QCOMPARE(*Settled(), (Settling { edited + 1, 3 }));
    }

    // The exact check behind a reported repeat: any cell that differs, in a tile the copy
    // holds or in one it left out as empty, makes it fail.
    void snapshotMatchesOnlyItsTerrain_data()
    {
        QTest::addColumn<QList<QPoint>>("toggled"); // cells changed after the copy
        QTest::addColumn<int>("dimX"); // of the terrain compared
        QTest::addColumn<bool>("matches");
        QTest::newRow("unchanged") << QList<QPoint> {} << 130 << true;
        QTest::newRow("a cell off in a kept tile") << QList<QPoint> { { 3, 4 } } << 130 << false;
        QTest::newRow("a cell on in a kept tile") << QList<QPoint> { { 5, 5 } } << 130 << false;
        QTest::newRow("a cell on in a kept column") << QList<QPoint> { { 3, 60 } } << 130 << false;
        QTest::newRow("a cell moved within its column")
            << QList<QPoint> { { 3, 4 }, { 3, 5 } } << 130 << false;
        QTest::newRow("a kept tile emptied") << QList<QPoint> { { 129, 69 } } << 130 << false;
        QTest::newRow("a cell in a tile left out") << QList<QPoint> { { 70, 10 } } << 130 << false;
        QTest::newRow("changed and changed back")
            << QList<QPoint> { { 70, 10 }, { 70, 10 } } << 130 << true;
        QTest::newRow("other dimensions") << QList<QPoint> {} << 131 << false;
    }
    void snapshotMatchesOnlyItsTerrain()
    {
        QFETCH(QList<QPoint>, toggled);
        QFETCH(int, dimX);
        QFETCH(bool, matches);
        const auto draw = [](int width) {
            ResizeTerrain(width, 70);
            Terrain.Set(3, 4, true);
            Terrain.Set(64, 64, true);
            Terrain.Set(129, 69, true);
        };
        draw(130);
        const TerrainSnapshot copy = TerrainSnapshot::Of(Terrain);
        QCOMPARE(copy.Bytes(), TerrainSnapshot::BytesOf(Terrain));
        draw(dimX);
        for (const QPoint &cell : toggled)
            Terrain.Set(cell.x(), cell.y(), !Terrain.Get(cell.x(), cell.y()));
        QCOMPARE(copy.Matches(Terrain), matches);
    }

    // Without room for the copy that confirms a repeat nothing is reported; the analysis asks
    // again later and finds it then.
    void noRoomForTheCopy()
    {
        struct : RecordingHost
        {
            bool RoomForCopy(std::size_t bytes) override
            {
                asked += bytes != 0;
                return room;
            }
            bool room = false;
            int asked = 0;
        } host;
        Draw(5, 5, { { 1, 2, { "OOO" } } }, 0, 0);
        for (int i = 0; i < 2 * SettlingDetector::MaxPeriod; ++i)
            NextGeneration();
        QVERIFY(!Settled());
        QCOMPARE(host.asked, 2);
        host.room = true;
        for (int i = 0; i < SettlingDetector::MaxPeriod + 4 && !Settled(); ++i)
            NextGeneration();
        QVERIFY(Settled());
        QCOMPARE(Settled()->period, 2);
        QCOMPARE(host.asked, 3);
    }

    // Enough tiles edited at once for their hashes to be redone on several threads.
    void keptHashAfterLargeEdit()
    {
        TerrainArray terrain(4160, 4130);
        std::mt19937_64 random(3);
        std::vector<std::uint64_t> words(std::size_t(terrain.DimX()));
        for (int wy = 0; wy < terrain.WordRows(); ++wy) {
            for (std::uint64_t &word : words)
                word = random() & random();
            terrain.WriteWords(wy, 0, terrain.DimX(), words.data());
        }
        QCOMPARE(terrain.Hash(4), FreshHash(terrain));
        terrain.Step(4);
        terrain.WriteWords(5, 100, 3000, words.data());
        QCOMPARE(terrain.Hash(3), FreshHash(terrain));
    }

    // A small pattern at every place inside one tile: no two places may hash alike, or a
    // still terrain and one where a ship moved would pass for the same.
    void tileHashTellsPlacesApart_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("one cell") << QStringList { "O" };
        QTest::newRow("blinker across") << QStringList { "OOO" };
        QTest::newRow("blinker down") << QStringList { "O", "O", "O" };
        QTest::newRow("glider") << QStringList { ".O.", "..O", "OOO" };
        QTest::newRow("block") << QStringList { "OO", "OO" };
    }
    void tileHashTellsPlacesApart()
    {
        QFETCH(QStringList, rows);
        const int width = int(rows.front().size()), height = int(rows.size());
        std::map<std::uint64_t, std::pair<int, int>> seen;
        for (int left = 0; left + width <= 64; ++left)
            for (int top = 0; top + height <= 64; ++top) {
                std::uint64_t words[64] {};
                int population = 0;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        if (rows[y][x] == 'O') {
                            words[left + x] |= std::uint64_t(1) << (top + y);
                            ++population;
                        }
                const auto [at, fresh] = seen.emplace(TileHash(words, 64, 7, population), std::pair { left, top });
                if (!fresh)
                    QFAIL(qPrintable(QString("(%1, %2) hashes as (%3, %4)")
                                         .arg(left).arg(top).arg(at->second.first).arg(at->second.second)));
            }
    }

    // Two cells anywhere in the tile's last 8 columns, whose words go through the fewest
    // rounds before the fold: no two pairs (nor a pair and a lone cell) hash alike.
    void tileHashTellsPairsApart()
    {
        std::map<std::uint64_t, int> seen; // hash -> first cell * 512 + second cell
        auto hashOf = [](int first, int second) {
            std::uint64_t words[64] {};
            for (int cell : { first, second })
                words[56 + cell / 64] |= std::uint64_t(1) << (cell % 64);
            return TileHash(words, 64, 7, first == second ? 1 : 2);
        };
        for (int first = 0; first < 512; ++first)
            for (int second = first; second < 512; ++second) {
                const auto [at, fresh] = seen.emplace(hashOf(first, second), first * 512 + second);
                if (!fresh)
                    QFAIL(qPrintable(QString("cells %1 and %2 hash as %3 and %4")
                                         .arg(first).arg(second).arg(at->second / 512).arg(at->second % 512)));
            }
    }

    // The plain code's AES round against the standard's worked example, and against the
    // processor's instructions where it has them, one round and a whole tile's hash.
    void portableRoundsMatchTheProcessor()
    {
        using namespace TileHashing;
        auto block = [](std::initializer_list<int> bytes) {
            Block b { 0, 0 };
            int i = 0;
            for (int byte : bytes) {
                (i < 8 ? b.low : b.high) |= std::uint64_t(byte) << (8 * (i % 8));
                ++i;
            }
            return b;
        };
        // The cipher's first round in the standard's appendix: its start, its round key, and
        // the start of the second round.
        const Block start = block({ 0x19, 0x3d, 0xe3, 0xbe, 0xa0, 0xf4, 0xe2, 0x2b, 0x9a, 0xc6, 0x8d,
            0x2a, 0xe9, 0xf8, 0x48, 0x08 });
        const Block key = block({ 0xa0, 0xfa, 0xfe, 0x17, 0x88, 0x54, 0x2c, 0xb1, 0x23, 0xa3, 0x39,
            0x39, 0x2a, 0x6c, 0x76, 0x05 });
        const Block next = block({ 0xa4, 0x9c, 0x7f, 0xf2, 0x68, 0x9f, 0x35, 0x2b, 0x6b, 0x5b, 0xea,
            0x43, 0x02, 0x6a, 0x50, 0x49 });
        const Block round = PortableRound(start, key);
        QCOMPARE(round.low, next.low);
        QCOMPARE(round.high, next.high);
        if (!HardwareRounds())
            QSKIP("no AES instructions on this processor");
        std::mt19937_64 random(11);
        for (int i = 0; i < 1000; ++i) {
            const Block state { random(), random() }, roundKey { random(), random() };
            const Block portable = PortableRound(state, roundKey), hardware = HardwareRound(state, roundKey);
            QCOMPARE(portable.low, hardware.low);
            QCOMPARE(portable.high, hardware.high);
            const Block portableLast = PortableLastRound(state, roundKey),
                        hardwareLast = HardwareLastRound(state, roundKey);
            QCOMPARE(portableLast.low, hardwareLast.low);
            QCOMPARE(portableLast.high, hardwareLast.high);
        }
        for (int i = 0; i < 200; ++i) {
            std::uint64_t words[64];
            for (std::uint64_t &word : words)
                word = i % 2 == 0 ? random() : random() & random() & random();
            for (int columns : { 64, 63, 61, 48, 47, 40, 16, 15, 3, 1 })
                QCOMPARE(PortableTileHash(words, columns, std::size_t(i), i + 1),
                    HardwareTileHash(words, columns, std::size_t(i), i + 1));
        }
    }

    void gapStartsAgain()
    {
        SettlingDetector detector;
        detector.Observe(10, 5, 1);
        QCOMPARE(detector.Observe(12, 5, 1), SettlingDetector::Ask::Nothing);
        QCOMPARE(detector.Observe(13, 5, 1), SettlingDetector::Ask::TakeSnapshot);
        QCOMPARE(detector.Observe(14, 5, 1), SettlingDetector::Ask::CompareSnapshot);
        detector.Compared(true);
        QCOMPARE(*detector.Settled(), (Settling { 12, 1 }));
    }

    void editForgetsTheSettling()
    {
        struct : RecordingHost
        {
            void SettlingChanged() override { ++told; }
            int told = 0;
        } host;
        Draw(5, 5, { { 1, 2, { "OOO" } } }, 0, 0);
        int &told = host.told;
        told = 0;
        for (int i = 0; i < 4; ++i)
            NextGeneration();
        QCOMPARE(*Settled(), (Settling { 0, 2 }));
        QCOMPARE(told, 1);
        RestartAnalysis();
        QVERIFY(!Settled());
        QCOMPARE(told, 2);
    }
};

QTEST_GUILESS_MAIN(TestSettling)
#include "tst_settling.moc"
