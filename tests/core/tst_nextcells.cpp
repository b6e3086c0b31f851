#include "StepKernel.h"

#include <QTest>
#include <array>
#include <bit>
#include <cstdint>
#include <random>

using MdlGame::StepKernel::NextCells;

// Three columns' words, left to right.
using Words3 = std::array<std::uint64_t, 3>;
Q_DECLARE_METATYPE(Words3)

namespace {

// A column's 64 cells and what is around them: words[row][column], rows above, here and below,
// columns left, centre and right. Bit i of a word is row i of its word-row.
struct Block
{
    std::array<Words3, 3> words {};

    std::uint64_t Next() const
    {
        const auto &a = words[0], &h = words[1], &b = words[2];
        return NextCells(a[0], a[1], a[2], h[0], h[1], h[2], b[0], b[1], b[2]);
    }

    // Row -1 is the last row of the word-row above, row 64 the first of the one below.
    bool Alive(int column, int row) const
    {
        if (row < 0)
            return (words[0][std::size_t(column)] >> 63) & 1;
        if (row > 63)
            return words[2][std::size_t(column)] & 1;
        return (words[1][std::size_t(column)] >> row) & 1;
    }
    void SetAlive(int column, int row)
    {
        if (row < 0)
            words[0][std::size_t(column)] |= std::uint64_t(1) << 63;
        else if (row > 63)
            words[2][std::size_t(column)] |= 1;
        else
            words[1][std::size_t(column)] |= std::uint64_t(1) << row;
    }

    int Neighbours(int row) const
    {
        int count = 0;
        for (int column = 0; column < 3; ++column)
            for (int r = row - 1; r <= row + 1; ++r)
                if ((column != 1 || r != row) && Alive(column, r))
                    ++count;
        return count;
    }

    // The centre column's next cells counted one by one.
    std::uint64_t CountedNext() const
    {
        std::uint64_t next = 0;
        for (int row = 0; row < 64; ++row) {
            const int n = Neighbours(row);
            if (n == 3 || (n == 2 && Alive(1, row)))
                next |= std::uint64_t(1) << row;
        }
        return next;
    }
};

// The first row where the function and the count disagree, or -1.
int FirstDifference(const Block &block)
{
    const std::uint64_t diff = block.Next() ^ block.CountedNext();
    return diff == 0 ? -1 : std::countr_zero(diff);
}

// A cell's eight neighbours as (column, row) from its row.
constexpr std::array<std::array<int, 2>, 8> Around { { { 0, -1 }, { 1, -1 }, { 2, -1 }, { 0, 0 },
    { 2, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 } } };

} // namespace

class TestNextCells : public QObject
{
    Q_OBJECT

private slots:
    // Every arrangement of n live neighbours around one cell, the cell dead or alive, in the
    // middle of the word and on both of its edges, where the neighbours above or below are in
    // the next word-row's words.
    void everyNeighbourCount_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("neighbours");
        QTest::addColumn<bool>("alive");
        QTest::addColumn<bool>("next");
        for (int row : { 0, 29, 63 })
            for (int n = 0; n <= 8; ++n)
                for (bool alive : { false, true })
                    QTest::addRow("row %d, %d neighbours, %s", row, n, alive ? "alive" : "dead")
                        << row << n << alive << (n == 3 || (n == 2 && alive));
    }
    void everyNeighbourCount()
    {
        QFETCH(int, row);
        QFETCH(int, neighbours);
        QFETCH(bool, alive);
        QFETCH(bool, next);
        int arrangements = 0;
        for (unsigned subset = 0; subset < 256; ++subset) {
            if (std::popcount(subset) != neighbours)
                continue;
            Block block;
            if (alive)
                block.SetAlive(1, row);
            for (int i = 0; i < 8; ++i)
                if ((subset >> i) & 1)
                    block.SetAlive(Around[std::size_t(i)][0], row + Around[std::size_t(i)][1]);
            QCOMPARE(block.Neighbours(row), neighbours);
            ++arrangements;
            const QByteArray which = "neighbours " + QByteArray::number(subset, 2);
            QVERIFY2(bool((block.Next() >> row) & 1) == next, which);
            // The cells around it too, the neighbours themselves among them.
            QVERIFY2(FirstDifference(block) < 0, which);
        }
        QVERIFY(arrangements > 0);
    }

    // Of the words above and below, only the row next to the word counts.
    void wordEdges_data()
    {
        QTest::addColumn<Words3>("above");
        QTest::addColumn<Words3>("here");
        QTest::addColumn<Words3>("below");
        QTest::addColumn<std::uint64_t>("next");
        const std::uint64_t none = 0, top = 1, bottom = std::uint64_t(1) << 63;
        QTest::newRow("three in the last row above: the first row born")
            << Words3 { bottom, bottom, bottom } << Words3 {} << Words3 {} << top;
        QTest::newRow("three in the first row below: the last row born")
            << Words3 {} << Words3 {} << Words3 { top, top, top } << bottom;
        QTest::newRow("every other row above and below: nothing")
            << Words3 { ~bottom, ~bottom, ~bottom } << Words3 {} << Words3 { ~top, ~top, ~top }
            << none;
        QTest::newRow("a first-row cell kept alive by two above")
            << Words3 { bottom, 0, bottom } << Words3 { 0, top, 0 } << Words3 {} << top;
        QTest::newRow("a last-row cell kept alive by two below")
            << Words3 {} << Words3 { 0, bottom, 0 } << Words3 { top, 0, top } << bottom;
        QTest::newRow("a row along the first row: a blinker")
            << Words3 {} << Words3 { top, top, top } << Words3 {} << (top | 2);
        QTest::newRow("a row along the last row: a blinker")
            << Words3 {} << Words3 { bottom, bottom, bottom } << Words3 {} << (bottom | bottom >> 1);
        QTest::newRow("a first row under three above: overcrowded, the next row born")
            << Words3 { bottom, bottom, bottom } << Words3 { top, top, top } << Words3 {}
            << std::uint64_t(2);
    }
    void wordEdges()
    {
        QFETCH(Words3, above);
        QFETCH(Words3, here);
        QFETCH(Words3, below);
        QFETCH(std::uint64_t, next);
        const Block block { { above, here, below } };
        QCOMPARE(block.Next(), next);
        QCOMPARE(block.CountedNext(), next);
    }

    void randomWords_data()
    {
        QTest::addColumn<double>("density");
        QTest::addColumn<unsigned>("seed");
        for (double density : { 0.05, 0.25, 0.5, 0.75, 0.95 })
            for (unsigned seed : { 1u, 2u, 3u })
                QTest::addRow("density %.2f, seed %u", density, seed) << density << seed;
    }
    void randomWords()
    {
        QFETCH(double, density);
        QFETCH(unsigned, seed);
        std::mt19937 random(seed);
        std::bernoulli_distribution alive(density);
        for (int sample = 0; sample < 200; ++sample) {
            Block block;
            for (auto &row : block.words)
                for (std::uint64_t &word : row)
                    for (int bit = 0; bit < 64; ++bit)
                        if (alive(random))
                            word |= std::uint64_t(1) << bit;
            const int row = FirstDifference(block);
            QVERIFY2(row < 0,
                qPrintable(QStringLiteral("sample %1, row %2 with %3 neighbours")
                        .arg(sample)
                        .arg(row)
                        .arg(row < 0 ? 0 : block.Neighbours(row))));
        }
    }
};

QTEST_APPLESS_MAIN(TestNextCells)
#include "tst_nextcells.moc"
