#include "MdlGame.h"
#include "RecordingHost.h"
#include "StepKernel.h"

#include <QTest>
#include <random>
#include <vector>

using namespace MdlGame;
Q_DECLARE_METATYPE(MdlGame::StepKernel::Kind)

namespace {

// The rule as plainly as it can be written: eight bounds-tested reads, then B3/S23.
class Reference
{
public:
    Reference(int dimX, int dimY)
        : dimX_(dimX)
        , dimY_(dimY)
        , alive_(std::size_t(dimX) * dimY)
    { }

    std::uint8_t &At(int x, int y) { return alive_[std::size_t(x) * dimY_ + y]; }

    std::int64_t Step()
    {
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
                next[std::size_t(x) * dimY_ + y] = alive;
                live += alive;
            }
        alive_.swap(next);
        return live;
    }

private:
    int dimX_;
    int dimY_;
    std::vector<std::uint8_t> alive_;
};

} // namespace

class TestStepReference : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { StepKernel::ChooseBest(); }

    void soupsMatchTheReference_data()
    {
        QTest::addColumn<StepKernel::Kind>("kind");
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        const QList<QPair<int, int>> sizes { { 1, 1 }, { 1, 17 }, { 17, 1 }, { 2, 2 }, { 7, 5 },
            { 63, 3 }, { 64, 4 }, { 65, 9 }, { 100, 100 }, { 333, 211 } };
        // Kinds this processor lacks cannot run here; the ones it has must all agree.
        for (StepKernel::Kind kind : StepKernel::AvailableKinds())
            for (auto [dimX, dimY] : sizes)
                QTest::addRow("%s %d x %d", StepKernel::Name(kind), dimX, dimY)
                    << kind << dimX << dimY;
    }
    void soupsMatchTheReference()
    {
        QFETCH(StepKernel::Kind, kind);
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        RecordingHost host;
        StepKernel::Force(kind);
        ResizeTerrain(dimX, dimY);
        GenerationCount = 0;
        Reference reference(dimX, dimY);
        std::mt19937 random(std::uint32_t(dimX * 40009 + dimY));
        for (int x = 0; x < dimX; ++x)
            for (int y = 0; y < dimY; ++y) {
                const bool alive = random() % 3 == 0;
                reference.At(x, y) = alive;
                Terrain(x, y).Current = alive ? True : False;
                // Stale Next values from before the step must have no influence.
                Terrain(x, y).Next = random() % 2 ? True : False;
            }

        std::int64_t generation = 0;
        for (int step = 1; step <= 30; ++step) {
            host.calls.clear();
            NextGeneration();
            const std::int64_t live = reference.Step();
            generation = live == 0 ? 0 : generation + 1;
            QCOMPARE(host.calls.value(0), QStringLiteral("count %1").arg(live));
            QCOMPARE(GenerationCount, generation);
            for (int x = 0; x < dimX; ++x)
                for (int y = 0; y < dimY; ++y) {
                    const Cell cell = Terrain(x, y);
                    if (cell.Current != (reference.At(x, y) ? True : False)
                        || cell.Next != cell.Current)
                        QFAIL(
                            qPrintable(QStringLiteral("step %1, cell (%2, %3): Next %4, Current %5")
                                           .arg(step)
                                           .arg(x)
                                           .arg(y)
                                           .arg(cell.Next)
                                           .arg(cell.Current)));
                }
        }
    }
};

QTEST_GUILESS_MAIN(TestStepReference)
#include "tst_stepreference.moc"
