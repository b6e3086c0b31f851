// The random fill against the algorithm written out plainly, cell by cell, on small terrains:
// from the same seed the same cells, and over many seeds the same frequency of every cell as
// the plain fill drawing from an unrelated generator (which the program's own draws must match
// in distribution, not in sequence).

#include "FillDraws.h"
#include "MdlGame.h"

#include <QList>
#include <QPoint>
#include <QTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

using namespace MdlGame;

namespace {

struct Grid
{
    int dimX = 0, dimY = 0;
    std::vector<char> cells; // x * dimY + y

    Grid(int x, int y)
        : dimX(x)
        , dimY(y)
        , cells(std::size_t(x) * std::size_t(y), 0)
    { }
    char &At(int x, int y) { return cells[std::size_t(x) * std::size_t(dimY) + std::size_t(y)]; }
};

using Draw = std::function<double()>;

// The fill step by step: the quota, a draw of r1 then r2 per placement, the scan from the cell
// after the start cell, and on coming back to it a clear and a fresh fill from a new seed
// (reseed()). Returns how many times it started over.
int PlainFill(Grid &grid, const std::function<Draw()> &reseed)
{
    int startsOver = 0;
    for (;;) {
        const double quota = double(std::int32_t(grid.dimX * grid.dimY)) / 4.0;
        const Draw next = reseed();
        bool over = false;
        for (std::int64_t n = 1; n <= quota && !over; ++n) {
            const double r1 = next();
            const double r2 = next();
            const int x0 = int(std::floor(r1 * (grid.dimX - 1)));
            const int y0 = int(std::floor(r2 * (grid.dimY - 1)));
            int x = x0, y = y0;
            const auto advance = [&] {
                if (++x > grid.dimX - 1) {
                    x = 0;
                    if (++y > grid.dimY - 1)
                        y = 0;
                }
            };
            advance();
            while (grid.At(x, y)) {
                advance();
                if (x == x0 && y == y0) {
                    over = true;
                    break;
                }
            }
            if (!over)
                grid.At(x, y) = 1;
        }
        if (!over)
            return startsOver;
        ++startsOver;
        std::fill(grid.cells.begin(), grid.cells.end(), 0);
    }
}

// The program's draws from the seed its clock gives: draw j is FillDraws' j-th number.
std::function<Draw()> ProgramDraws(float clock, int dimX, int dimY)
{
    return [=] {
        auto draws = std::make_shared<FillDraws>(std::bit_cast<std::uint32_t>(clock), dimX, dimY);
        auto j = std::make_shared<std::uint64_t>(0);
        return Draw([draws, j] { return double(draws->Draw((*j)++)) / double(1 << 24); });
    };
}

// An unrelated generator, reseeded the same way at each start-over.
std::function<Draw()> OtherDraws(std::uint64_t seed)
{
    return [seed] {
        auto engine = std::make_shared<std::mt19937_64>(seed);
        return Draw([engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); });
    };
}

QList<QPoint> Scattered(int dimX, int dimY, int count, unsigned seed)
{
    std::vector<int> order(std::size_t(dimX) * std::size_t(dimY));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    QList<QPoint> points;
    for (int i = 0; i < count; ++i)
        points << QPoint(order[std::size_t(i)] % dimX, order[std::size_t(i)] / dimX);
    return points;
}

// Every cell alive but one.
QList<QPoint> AllBut(int dimX, int dimY, QPoint dead)
{
    QList<QPoint> points;
    for (int y = 0; y < dimY; ++y)
        for (int x = 0; x < dimX; ++x)
            if (QPoint(x, y) != dead)
                points << QPoint(x, y);
    return points;
}

} // namespace

class TestRandomFill : public QObject
{
    Q_OBJECT

private slots:
    void init() { threads_ = StepThreads(); }
    void cleanup()
    {
        SetRandomSeedClock(nullptr);
        SetStepThreads(threads_);
    }

    void sameCellsAndFrequenciesAsThePlainFill_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<QList<QPoint>>("alive");
        QTest::addColumn<int>("fills");
        QTest::addColumn<int>("threads");
        QTest::newRow("empty 2 x 2: always (1,0)") << 2 << 2 << QList<QPoint>() << 300 << 1;
        QTest::newRow("2 x 2 with only (0,0) dead: starts over")
            << 2 << 2 << AllBut(2, 2, { 0, 0 }) << 300 << 1;
        QTest::newRow("2 x 2 with only (1,1) dead") << 2 << 2 << AllBut(2, 2, { 1, 1 }) << 300 << 1;
        QTest::newRow("full 4 x 4: starts over") << 4 << 4 << Scattered(4, 4, 16, 0) << 1000 << 1;
        QTest::newRow("4 x 4, 12 alive: one by one, may start over")
            << 4 << 4 << Scattered(4, 4, 12, 1) << 3000 << 1;
        QTest::newRow("6 x 6, 25 alive: one pass, nearly full")
            << 6 << 6 << Scattered(6, 6, 25, 2) << 3000 << 3;
        QTest::newRow("6 x 6, 26 alive: one by one, never full")
            << 6 << 6 << Scattered(6, 6, 26, 3) << 3000 << 1;
        QTest::newRow("empty 5 x 5") << 5 << 5 << QList<QPoint>() << 3000 << 1;
        QTest::newRow("empty 10 x 10") << 10 << 10 << QList<QPoint>() << 3000 << 3;
        QTest::newRow("10 x 10, a quarter alive")
            << 10 << 10 << Scattered(10, 10, 25, 4) << 3000 << 1;
        QTest::newRow("one column of 9") << 1 << 9 << Scattered(1, 9, 2, 5) << 3000 << 1;
        QTest::newRow("one row of 9") << 9 << 1 << Scattered(9, 1, 2, 6) << 3000 << 1;
        QTest::newRow("130 x 3, half alive") << 130 << 3 << Scattered(130, 3, 195, 7) << 2000 << 3;
        QTest::newRow("70 x 70, 30 % alive (two rows of tiles)")
            << 70 << 70 << Scattered(70, 70, 1470, 8) << 1000 << 3;
    }
    void sameCellsAndFrequenciesAsThePlainFill()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(QList<QPoint>, alive);
        QFETCH(int, fills);
        QFETCH(int, threads);
        SetStepThreads(threads);
        const std::size_t cells = std::size_t(dimX) * std::size_t(dimY);
        std::vector<int> programCount(cells, 0), otherCount(cells, 0);
        Grid before(dimX, dimY);
        for (QPoint p : alive)
            before.At(p.x(), p.y()) = 1;
        for (int seed = 0; seed < fills; ++seed) {
            const float clock = 0.37f + 2.9f * float(seed);
            SetRandomSeedClock([clock] { return clock; });
            Terrain = TerrainArray(dimX, dimY);
            for (QPoint p : alive)
                Terrain.Set(p.x(), p.y(), true);
            GenerationCount = 7;
            // The fill as the panel's button makes it, and in the two halves of the window's.
            if (seed % 2 == 0) {
                RandomFill();
            } else {
                const RandomFillResult fill = RandomFillOf(Terrain);
                QVERIFY(fill.complete);
                ApplyRandomFill(fill);
            }

            Grid plain = before;
            const int startsOver = PlainFill(plain, ProgramDraws(clock, dimX, dimY));
            QCOMPARE(GenerationCount, startsOver > 0 ? 0 : 7);
            QCOMPARE(Terrain.LiveCount(), std::count(plain.cells.begin(), plain.cells.end(), 1));
            for (int x = 0; x < dimX; ++x)
                for (int y = 0; y < dimY; ++y) {
                    if (Terrain.Get(x, y) != bool(plain.At(x, y)))
                        QFAIL(qPrintable(
                            QStringLiteral("seed %1: cell (%2, %3)").arg(seed).arg(x).arg(y)));
                    programCount[std::size_t(x) * std::size_t(dimY) + std::size_t(y)]
                        += Terrain.Get(x, y);
                }

            Grid other = before;
            PlainFill(other, OtherDraws(std::uint64_t(seed) + 1));
            for (std::size_t i = 0; i < cells; ++i)
                otherCount[i] += other.cells[i];
        }
        // Each count is a sum of independent fills: two counts of one cell differ by more than
        // five standard deviations (about the root of their sum) only when the distributions do.
        for (std::size_t i = 0; i < cells; ++i) {
            const double a = programCount[i], b = otherCount[i];
            if (std::abs(a - b) > 5.0 * std::sqrt(a + b) + 2.0)
                QFAIL(qPrintable(QStringLiteral("cell (%1, %2) alive in %3 fills, %4 with the "
                                                "other generator, of %5")
                                     .arg(i / std::size_t(dimY))
                                     .arg(i % std::size_t(dimY))
                                     .arg(a)
                                     .arg(b)
                                     .arg(fills)));
        }
    }

private:
    int threads_ = 1;
};

QTEST_GUILESS_MAIN(TestRandomFill)
#include "tst_randomfill.moc"
