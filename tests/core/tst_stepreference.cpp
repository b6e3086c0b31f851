/*
 * Checks TerrainArray::Step, which packs 64 cells to a word and skips quiet tiles, against a plain
 * model with one byte per cell. A test puts the same cells into a terrain and a Reference,
 * advances both by one generation at a time, and passes the new live count to Difference, whose
 * text for the first mismatch fails the test together with the step number. The two sides share no
 * data, so a change to one must be made to the other before the next step. The edit tests work on
 * the global Terrain, the others on a local one. The kernel chosen by Force outlives a test, so
 * cleanup resets it.
 */
#include "MdlGame.h"
#include "RecordingHost.h"
#include "StepKernel.h"

#include <QTest>
#include <random>
#include <vector>

using namespace MdlGame;
// Lets addColumn and QFETCH carry this type as a column of test data. The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(MdlGame::StepKernel::Kind)

namespace {

// The rule as plainly as it can be written: eight bounds-tested reads, then B3/S23.
class Reference
{
public:
    // The vector starts zeroed, so a new Reference is all dead. The cast comes before the
    // multiplication so that the product is not formed in int.
    Reference(int dimX, int dimY)
        : dimX_(dimX)
        , dimY_(dimY)
        , alive_(std::size_t(dimX) * dimY)
    { }

    int DimX() const { return dimX_; }
    int DimY() const { return dimY_; }
    // Cells lie column after column: in a grid 130 high, (1, 0) is index 130. There is no bounds
    // test, so callers must stay inside the grid. It hands out a writable reference and is not
    // const, which is why even functions that only read take a non-const Reference.
    std::uint8_t &At(int x, int y) { return alive_[std::size_t(x) * dimY_ + y]; }

    std::int64_t Step()
    {
        // The new generation goes into a second buffer because neighbours must be counted from the
        // old one; writing in place would let cells already updated affect those after them.
        std::vector<std::uint8_t> next(alive_.size());
        std::int64_t live = 0;
        for (int x = 0; x < dimX_; ++x)
            for (int y = 0; y < dimY_; ++y) {
                int neighbours = 0;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        if ((dx || dy) && x + dx >= 0 && x + dx < dimX_ && y + dy >= 0
                            && y + dy < dimY_ && At(x + dx, y + dy))
                            ++neighbours;
                const bool alive = neighbours == 3 || (neighbours == 2 && At(x, y));
                // A bool is stored as exactly 0 or 1, and the sum in Live() relies on that. Other
                // writers through At must keep to it.
                next[std::size_t(x) * dimY_ + y] = alive;
                live += alive;
            }
        alive_.swap(next);
        return live;
    }

    std::int64_t Live() const
    {
        std::int64_t live = 0;
        for (std::uint8_t a : alive_)
            live += a;
        return live;
    }

private:
    int dimX_;
    int dimY_;
    std::vector<std::uint8_t> alive_;
};

// Gives both sides the same random cells. Every cell is written, dead ones too, so old contents do
// not matter, but the terrain must already have the size of the reference. The fixed seed makes a
// failing soup repeatable.
void Soup(TerrainArray &terrain, Reference &reference, double density, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::bernoulli_distribution alive(density);
    for (int x = 0; x < reference.DimX(); ++x)
        for (int y = 0; y < reference.DimY(); ++y) {
            // Drawn once and stored twice; a second draw for the terrain would give it other
            // cells.
            const bool a = alive(random);
            reference.At(x, y) = a;
            terrain.Set(x, y, a);
        }
}

// Used where the terrain itself makes up the cells, so the fill is taken as given and only the
// generations after it are checked. Both must have the same size.
void CopyInto(const TerrainArray &terrain, Reference &reference)
{
    for (int x = 0; x < terrain.DimX(); ++x)
        for (int y = 0; y < terrain.DimY(); ++y)
            reference.At(x, y) = terrain.Get(x, y);
}

// Every cell, the live count and the dead border around the terrain.
// Returns a description of the first difference, empty when none.
QString Difference(const TerrainArray &terrain, Reference &reference, std::int64_t live)
{
    // Sizes are compared first because the loops below index the reference with the terrain's
    // dimensions, and At does not test bounds.
    if (terrain.DimX() != reference.DimX() || terrain.DimY() != reference.DimY())
        return QStringLiteral("size %1 x %2").arg(terrain.DimX()).arg(terrain.DimY());
    // Three counts must agree: the one Step returned, the one the terrain keeps, and a fresh sum
    // over the reference. That catches a stale kept count even when all cells are right.
    if (live != reference.Live() || terrain.LiveCount() != live)
        return QStringLiteral("live count %1 (terrain says %2), expected %3")
            .arg(live)
            .arg(terrain.LiveCount())
            .arg(reference.Live());
    for (int x = 0; x < terrain.DimX(); ++x)
        for (int y = 0; y < terrain.DimY(); ++y)
            if (terrain.Get(x, y) != bool(reference.At(x, y)))
                return QStringLiteral("cell (%1, %2) is %3").arg(x).arg(y).arg(terrain.Get(x, y));
    // A word holds 64 cells of one column, bit r of word-row wy being y = 64 * wy + r. With 130
    // rows in three word-rows, the last one holds 130 - 128 = 2 rows.
    const int lastRow = terrain.WordRows() - 1;
    const int rowsInLast = terrain.DimY() - 64 * lastRow;
    for (int wy = 0; wy <= lastRow; ++wy) {
        // Columns -1 and DimX() lie just outside the grid and can still be read as words. A live
        // bit there would count as a neighbour of the edge cells.
        if (terrain.Word(-1, wy) != 0 || terrain.Word(terrain.DimX(), wy) != 0)
            return QStringLiteral("a cell beyond the left or right border in word-row %1").arg(wy);
    }
    // A full last word has no spare bits, and shifting a 64-bit value by 64 is undefined, so that
    // case is left out. With 2 rows in use, the shift drops bits 0 and 1 and anything left is a
    // live cell below the grid.
    if (rowsInLast < 64)
        for (int x = 0; x < terrain.DimX(); ++x)
            if (terrain.Word(x, lastRow) >> rowsInLast)
                return QStringLiteral("a cell below the bottom border in column %1").arg(x);
    return {};
}

// Edits made between generations, each applied alike to the terrain and to the reference.
enum class Edit { None, Toggle, Drag, Paste, Clear, RandomFill, ResizeSmaller, ResizeLarger };

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestStepReference : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, also after one that failed, so a forced kernel does
    // not carry over into tests that do not choose one.
    void cleanup() { StepKernel::ChooseBest(); }

    void soupsMatchTheReference_data()
    {
        QTest::addColumn<StepKernel::Kind>("kind");
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<double>("density");
        QTest::addColumn<int>("threads");
        // Lengths on both sides of one and two words or tiles: 63 leaves one cell free, 64 fits
        // exactly, and 65 starts a new word or tile with a single cell.
        const int sides[] = { 1, 63, 64, 65, 127, 128, 129 };
        QList<QPair<int, int>> sizes { { 1000, 1 }, { 1, 1000 }, { 333, 211 } };
        for (int dimX : sides)
            for (int dimY : sides)
                sizes.append({ dimX, dimY });
        const double densities[] = { 0.0, 0.1, 0.35, 0.7, 1.0 };
        const int threadCounts[] = { 1, 2, 4, 16 };
        int row = 0;
        // Kinds this processor lacks cannot run here; the ones it has must all agree.
        for (StepKernel::Kind kind : StepKernel::AvailableKinds())
            for (auto [dimX, dimY] : sizes)
                for (double density : densities) {
                    // The thread count moves on with every row instead of multiplying the rows.
                    // There are 5 densities to 4 counts, so the pairing shifts by one from size to
                    // size: density 0.0 runs with 1 thread for the first size and 2 for the
                    // second.
                    const int threads = threadCounts[row++ % 4];
                    QTest::addRow("%s %d x %d density %g, %d threads", StepKernel::Name(kind),
                        dimX, dimY, density, threads)
                        << kind << dimX << dimY << density << threads;
                }
    }
    void soupsMatchTheReference()
    {
        QFETCH(StepKernel::Kind, kind);
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(double, density);
        QFETCH(int, threads);
        StepKernel::Force(kind);
        TerrainArray terrain(dimX, dimY);
        Reference reference(dimX, dimY);
        // The seed depends on the size alone, so every kernel kind starts from the same cells. The
        // factor keeps swapped sizes apart: 65 x 64 and 64 x 65 get different seeds.
        Soup(terrain, reference, density, std::uint32_t(dimX * 40009 + dimY));
        for (int step = 1; step <= 24; ++step) {
            const std::int64_t live = terrain.Step(threads, 0);
            reference.Step();
            // Compared after every generation, because a later one could hide where the error
            // began. QFAIL leaves the function, so only the first bad step is reported.
            const QString difference = Difference(terrain, reference, live);
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));
        }
    }

    // Each edit comes at generation 3 and again at 7, while the tiles around still remember
    // the generations before it.
    void editsBetweenGenerations_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<int>("threads");
        const struct
        {
            const char *name;
            Edit edit;
        } edits[] = { { "nothing", Edit::None }, { "toggle", Edit::Toggle },
            { "drag", Edit::Drag }, { "paste", Edit::Paste }, { "clear", Edit::Clear },
            { "random fill", Edit::RandomFill }, { "resize smaller", Edit::ResizeSmaller },
            { "resize larger", Edit::ResizeLarger } };
        // The sizes leave partly filled edges: 200 x 130 has 2 rows in its last word-row, while 65
        // x 300 has a last tile one column wide and 300 - 256 = 44 rows in its last word-row.
        for (const auto &e : edits)
            for (int threads : { 1, 4 })
                for (auto [dimX, dimY] : { QPair<int, int> { 200, 130 }, { 65, 300 } })
                    QTest::addRow("%s on %d x %d, %d threads", e.name, dimX, dimY, threads)
                        << e.edit << dimX << dimY << threads;
    }
    void editsBetweenGenerations()
    {
        QFETCH(Edit, edit);
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(int, threads);
        RecordingHost host;
        SetRandomSeedClock([] { return 4321.25f; });
        // Terrain is global and still holds what the previous row left. It is resized first, then
        // Soup overwrites every cell, so the rows do not depend on their order.
        ResizeTerrain(dimX, dimY);
        Reference reference(dimX, dimY);
        // A sparse soup settles into still lifes and blinkers that the step then skips.
        Soup(Terrain, reference, 0.12, 99);
        // One generator serves both edits of a run, so the edit at step 7 continues the sequence
        // and picks other cells than the one at step 3.
        std::mt19937 random(7);
        for (int step = 1; step <= 40; ++step) {
            // The edit goes in before the step, so the comparison below sees it only through the
            // generation computed from it.
            if (step == 3 || step == 7)
                ApplyEdit(edit, reference, random);
            const std::int64_t live = Terrain.Step(threads, 0);
            reference.Step();
            const QString difference = Difference(Terrain, reference, live);
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));
        }
        SetRandomSeedClock({});
    }

    // A glider crosses the corner where four tiles meet; the tiles it leaves behind stop being
    // recomputed.
    void gliderAcrossATileCorner_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("1 thread") << 1;
        QTest::newRow("16 threads") << 16;
    }
    void gliderAcrossATileCorner()
    {
        QFETCH(int, threads);
        TerrainArray terrain(200, 200);
        Reference reference(200, 200);
        for (auto [x, y] : { QPoint(51, 50), QPoint(52, 51), QPoint(50, 52), QPoint(51, 52),
                 QPoint(52, 52) }) {
            terrain.Set(x, y, true);
            reference.At(x, y) = 1;
        }
        // A glider moves one cell diagonally in 4 generations. From column 52 to 199 is 147 cells,
        // or 588 generations, so 640 leaves time for it to hit the corner and settle.
        for (int step = 1; step <= 640; ++step) {
            const std::int64_t live = terrain.Step(threads, 0);
            reference.Step();
            const QString difference = Difference(terrain, reference, live);
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));
            // At most the 3 x 3 tiles around the two or four tiles that the glider touches.
            QVERIFY2(terrain.RecomputedTiles() <= 16,
                qPrintable(QStringLiteral("step %1: %2 tiles recomputed")
                               .arg(step)
                               .arg(terrain.RecomputedTiles())));
        }
        // It ends as a block in the far corner.
        QCOMPARE(terrain.LiveCount(), 4);
        // With 4 live cells in all, the corner cell and its diagonal neighbour are enough to place
        // the 2 x 2 block.
        QVERIFY(terrain.Get(198, 198) && terrain.Get(199, 199));
    }

    // Ships in every direction, started beside the edges of the groups of 4 columns that a tile
    // is recomputed by, of tiles and of the narrow last tile, then left to reach the border:
    // each crossing must wake the groups it enters and no others may go stale. The hash must
    // be the one made from the whole tiles' cells.
    void shipsAcrossGroupsAndTiles_data()
    {
        QTest::addColumn<StepKernel::Kind>("kind");
        QTest::addColumn<QList<QPoint>>("ship");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("threads");
        const QList<QPoint> glider { { 1, 0 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 } };
        const QList<QPoint> lwss { { 1, 0 }, { 4, 0 }, { 0, 1 }, { 0, 2 }, { 4, 2 }, { 0, 3 },
            { 1, 3 }, { 2, 3 }, { 3, 3 } };
        const struct
        {
            const char *name;
            // The top left of the ship's box, which is at most 5 cells wide. From 2 it spans the
            // group edge at 4, from 61 the tile edge at 64, and from 125 the edge at 128 where the
            // narrow tile begins.
            QPoint at;
        } places[] = { { "group edge", { 2, 2 } }, { "tile corner", { 61, 61 } },
            { "tile top edge", { 61, 2 } }, { "narrow tile corner", { 125, 125 } } };
        const int threadCounts[] = { 1, 2, 4, 16 };
        int row = 0;
        for (StepKernel::Kind kind : StepKernel::AvailableKinds())
            for (const auto &[shipName, cells] :
                { std::pair { "glider", glider }, std::pair { "lightweight ship", lwss } })
                for (int turn = 0; turn < 4; ++turn) {
                    // Mirrored left to right, then turned a quarter: the four directions.
                    QList<QPoint> ship;
                    for (QPoint c : cells) {
                        // Mirroring in 4 - x keeps a shape up to 5 wide at non-negative offsets.
                        // On turn 3 the cell (1, 0) becomes (3, 0) and, transposed, (0, 3).
                        const QPoint mirrored = turn % 2 != 0 ? QPoint(4 - c.x(), c.y()) : c;
                        ship.append(turn >= 2 ? mirrored.transposed() : mirrored);
                    }
                    for (const auto &place : places) {
                        const int threads = threadCounts[row++ % 4];
                        QTest::addRow("%s %s %d at %s, %d threads", StepKernel::Name(kind),
                            shipName, turn, place.name, threads)
                            << kind << ship << place.at << threads;
                    }
                }
    }
    void shipsAcrossGroupsAndTiles()
    {
        QFETCH(StepKernel::Kind, kind);
        QFETCH(QList<QPoint>, ship);
        QFETCH(QPoint, at);
        QFETCH(int, threads);
        StepKernel::Force(kind);
        // Three tile columns, the last 14 wide (3 groups and 2 columns), three word-rows.
        const int dimX = 142, dimY = 136;
        TerrainArray terrain(dimX, dimY);
        Reference reference(dimX, dimY);
        for (QPoint c : ship) {
            terrain.Set(at.x() + c.x(), at.y() + c.y(), true);
            reference.At(at.x() + c.x(), at.y() + c.y()) = 1;
        }
        for (int step = 1; step <= 120; ++step) {
            const std::int64_t live = terrain.Step(threads, 0);
            reference.Step();
            QString difference = Difference(terrain, reference, live);
            // The hash is looked at only when the cells agree, so this message means that the hash
            // alone is wrong.
            if (difference.isEmpty() && terrain.Hash() != terrain.Copy().Hash())
                difference = QStringLiteral("hash unlike that of the same cells");
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));
        }
    }

    // A still tub in a corner of the middle tile, two cells next to that corner's outside cell,
    // which is then set in the diagonal neighbour tile: only that one cell of the neighbour
    // touches the middle tile, which must still be recomputed for the birth it causes.
    void cornerCellWakesTheDiagonalTile_data()
    {
        // For the centre (65, 65) the tub has cells at (65, 64) and (64, 65). Adding (63, 63)
        // gives the dead cell (64, 64) its third neighbour, so it is born inside the middle tile,
        // which spans 64 to 127 both ways. The other rows mirror this.
        QTest::addColumn<QPoint>("tubCentre");
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("up left") << QPoint(65, 65) << QPoint(63, 63);
        QTest::newRow("up right") << QPoint(126, 65) << QPoint(128, 63);
        QTest::newRow("down left") << QPoint(65, 126) << QPoint(63, 128);
        QTest::newRow("down right") << QPoint(126, 126) << QPoint(128, 128);
    }
    void cornerCellWakesTheDiagonalTile()
    {
        QFETCH(QPoint, tubCentre);
        QFETCH(QPoint, corner);
        TerrainArray terrain(192, 192);
        Reference reference(192, 192);
        auto set = [&](QPoint cell) {
            terrain.Set(cell.x(), cell.y(), true);
            reference.At(cell.x(), cell.y()) = 1;
        };
        // The centre stays empty. Each of the four cells has two live neighbours and the centre
        // has four, so nothing changes until the corner is set.
        for (QPoint offset : { QPoint(0, -1), QPoint(-1, 0), QPoint(1, 0), QPoint(0, 1) })
            set(tubCentre + offset);
        for (int step = 1; step <= 6; ++step) {
            // Three unchanged generations come first, so that the middle tile has nothing of its
            // own left to recompute when the corner cell appears. That cell has no live neighbours
            // and dies in the same step that makes the birth.
            if (step == 4)
                set(corner);
            const std::int64_t live = terrain.Step(1);
            reference.Step();
            const QString difference = Difference(terrain, reference, live);
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));
        }
        QCOMPARE(terrain.LiveCount(), 5); // the tub and the cell born in the corner
    }

    void soupSettlesOverThousandsOfGenerations()
    {
        const int dimX = 256, dimY = 192;
        TerrainArray terrain(dimX, dimY);
        Reference reference(dimX, dimY);
        Soup(terrain, reference, 0.3, 2026);
        std::int64_t recomputed = 0;
        for (int step = 1; step <= 3000; ++step) {
            const std::int64_t live = terrain.Step(4, 0);
            reference.Step();
            const QString difference = Difference(terrain, reference, live);
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));
            // Steps 2901 to 3000 are summed. With 4 x 3 tiles, recomputing everything would give
            // 1200, and the check below demands less than half of that.
            if (step > 2900)
                recomputed += terrain.RecomputedTiles();
        }
        // Settled: most of its 12 tiles hold still lifes and blinkers, and are skipped.
        QVERIFY2(recomputed < 100 * 12 / 2, qPrintable(QString::number(recomputed)));
    }

private:
    // Changes the global Terrain and the reference together, leaving them equal when it returns.
    // The reference must match the terrain on entry, since some edits write back whole words taken
    // from it.
    static void ApplyEdit(Edit edit, Reference &reference, std::mt19937 &random)
    {
        const int dimX = Terrain.DimX(), dimY = Terrain.DimY();
        switch (edit) {
        case Edit::None:
            break;
        case Edit::Toggle:
            // The same cell may be picked twice and then flips back. That does no harm, since the
            // new value is read from the terrain each time and stored on both sides.
            for (int k = 0; k < 40; ++k) {
                const int x = int(random() % dimX), y = int(random() % dimY);
                const bool alive = !Terrain.Get(x, y);
                Terrain.Set(x, y, alive);
                reference.At(x, y) = alive;
            }
            break;
        case Edit::Drag: {
            // A block of 20 x 20 cells moves right across a tile border and 3 down, a word at a
            // time.
            const int x0 = 10, y0 = 60, side = 20, dy = 3;
            // Keeps the block inside a narrow grid. At width 200 it moves by 45 to columns 55 to
            // 74, across the tile edge at 64; at width 65 it moves by 35 and ends in the last
            // column, 64. The grid must be at least 83 rows high, as the rows are not clipped.
            const int dx = std::min(45, dimX - x0 - side);
            std::vector<std::uint8_t> moved(side * side);
            for (int i = 0; i < side; ++i)
                for (int j = 0; j < side; ++j) {
                    // The whole block is lifted out and its place cleared before any of it is put
                    // down, so the result would be right even if the two places overlapped.
                    moved[std::size_t(i * side + j)] = reference.At(x0 + i, y0 + j);
                    reference.At(x0 + i, y0 + j) = 0;
                }
            for (int i = 0; i < side; ++i)
                for (int j = 0; j < side; ++j)
                    reference.At(x0 + dx + i, y0 + dy + j) = moved[std::size_t(i * side + j)];
            // One rectangle covers both the cleared and the new place: columns 10 to 74 at width
            // 200 and rows 60 to 82, hence two word-rows.
            WriteFromReference(reference, x0, y0, x0 + dx + side, y0 + dy + side);
            break;
        }
        case Edit::Paste: {
            // A full rectangle across word-rows and tiles, written row by row.
            for (int x = 50; x < std::min(dimX, 140); ++x)
                for (int y = 40; y < std::min(dimY, 140); ++y)
                    reference.At(x, y) = (x + y) % 3 == 0;
            // Here a word runs along a row, unlike the column words that Word() gives. The buffer
            // has room for the 64 rows of one word-row.
            std::vector<std::uint64_t> rows(std::size_t(Terrain.RowWords()) * 64);
            for (int wy = 0; wy < Terrain.WordRows(); ++wy) {
                Terrain.ReadRows(wy, rows.data(), std::size_t(Terrain.RowWords()));
                for (int r = 0; r < Terrain.RowsIn(wy); ++r)
                    for (int x = 0; x < dimX; ++x) {
                        // Column 70 is bit 6 of the second word of its row. Single bits are set or
                        // cleared in what ReadRows delivered, so bits past the last column go back
                        // as they came.
                        std::uint64_t &word = rows[std::size_t(r * Terrain.RowWords() + x / 64)];
                        const std::uint64_t bit = std::uint64_t(1) << (x % 64);
                        word = reference.At(x, 64 * wy + r) ? word | bit : word & ~bit;
                    }
                Terrain.WriteRows(wy, rows.data(), std::size_t(Terrain.RowWords()));
            }
            break;
        }
        case Edit::Clear:
            ClearTerrain();
            reference = Reference(dimX, dimY);
            break;
        case Edit::RandomFill:
            RandomFill();
            // The random cells are known only to the terrain, so the reference takes them over
            // afterwards.
            CopyInto(Terrain, reference);
            break;
        case Edit::ResizeSmaller:
        case Edit::ResizeLarger: {
            // Integer arithmetic from left to right: 200 x 130 becomes 301 x 196 or 101 x 66, and
            // the second edit starts from that size. The added 1 keeps a side from reaching 0.
            const int factor = edit == Edit::ResizeLarger ? 3 : 1;
            ResizeTerrain(dimX * factor / 2 + 1, dimY * factor / 2 + 1);
            // Sized from the terrain after the resize, then both are filled anew, so this edit
            // does not test which old cells survive.
            reference = Reference(Terrain.DimX(), Terrain.DimY());
            Soup(Terrain, reference, 0.3, std::uint32_t(random()));
            break;
        }
        }
    }

    // Columns x0 .. x1 - 1 of the rows y0 .. y1 - 1 from the reference, a word at a time.
    static void WriteFromReference(const Reference &from, int x0, int y0, int x1, int y1)
    {
        // At has no const form; the cast serves only to read cells.
        Reference &reference = const_cast<Reference &>(from);
        // Whole words are written, so rows outside y0 .. y1 - 1 that share a word are rewritten
        // too: rows 60 to 82 touch all of 0 to 127, as far as the grid goes. The reference must
        // therefore be right for those rows as well. Using y1 - 1 keeps an end at exactly 128 from
        // reaching into a third word-row.
        for (int wy = y0 / 64; wy <= (y1 - 1) / 64 && wy < Terrain.WordRows(); ++wy) {
            std::vector<std::uint64_t> words;
            for (int x = x0; x < std::min(x1, Terrain.DimX()); ++x) {
                std::uint64_t word = 0;
                // Stops at the last real row, so the bits below the grid stay zero, as Difference
                // demands.
                for (int r = 0; r < Terrain.RowsIn(wy); ++r)
                    word |= std::uint64_t(reference.At(x, 64 * wy + r)) << r;
                words.push_back(word);
            }
            // The count comes from the clipped columns, so nothing is written past the right edge.
            Terrain.WriteWords(wy, x0, int(words.size()), words.data());
        }
    }
};

// Runs without a display. The moc output is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStepReference)
#include "tst_stepreference.moc"
