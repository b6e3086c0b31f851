/*
 * Feeds generation numbers and live counts to a PopulationSeries and checks the buckets it
 * condenses them into. One test keeps the whole run in a plain vector and, once the last count is
 * added, recomputes each bucket's extremes from it. The other adds generations out of order and
 * checks that they change nothing.
 */
#include "Population.h"

#include <QTest>
#include <algorithm>
#include <random>
#include <vector>

using MdlGame::PopulationSeries;

class TestPopulation : public QObject
{
    Q_OBJECT

private slots:
    // Every bucket holds the true minimum and maximum of the generations it covers, the
    // buckets cover the run without gap or overlap, and their number stays bounded.
    void bucketsKeepTrueExtremes_data()
    {
        QTest::addColumn<int>("generations");
        QTest::addColumn<int>("maxBuckets");
        QTest::addColumn<qint64>("first");
        // Read while the run goes, every so many generations (0: only at its end), as the
        // plot does.
        QTest::addColumn<int>("readEvery");
        QTest::newRow("a million generations") << 1000000 << 2048 << qint64(0) << 0;
        QTest::newRow("a million generations, read as they come") << 1000000 << 2048 << qint64(0) << 997;
        QTest::newRow("fewer generations than buckets") << 1000 << 2048 << qint64(0) << 0;
        QTest::newRow("read after every generation") << 5000 << 2048 << qint64(0) << 1;
        QTest::newRow("exactly the buckets") << 64 << 64 << qint64(0) << 0;
        // The 65th generation no longer fits one per bucket, so some must be joined; the checks
        // below then allow 33 to 64 buckets.
        QTest::newRow("one past the buckets") << 65 << 64 << qint64(0) << 0;
        QTest::newRow("starting at a late generation") << 100001 << 100 << qint64(123456789) << 0;
        // With a limit of two, the size checks leave exactly two buckets for generations 3 to
        // 1003, so one of them covers at least 501.
        QTest::newRow("two buckets") << 1001 << 2 << qint64(3) << 63;
    }
    void bucketsKeepTrueExtremes()
    {
        QFETCH(int, generations);
        QFETCH(int, maxBuckets);
        QFETCH(qint64, first);
        QFETCH(int, readEvery);
        // Seeded by the run's length, so a row gets the same counts each time, and both
        // million-generation rows differ only in the reading.
        std::mt19937_64 random(generations);
        std::vector<std::int64_t> live(static_cast<std::size_t>(generations));
        for (std::int64_t &value : live) {
            value = std::int64_t(random() % 1000);
            // About 20 are expected in a million generations; far above the usual 0 to 999, a
            // spike lost when buckets are joined shows in max.
            if (random() % 50000 == 0)
                value = 1000000 + std::int64_t(random() % 1000); // a one-generation spike
            if (random() % 50000 == 0)
                value = 0;
        }
        PopulationSeries series { std::size_t(maxBuckets) };
        for (int i = 0; i < generations; ++i) {
            // A viewer repaints when the revision changes.
            const std::uint64_t revision = series.Revision();
            series.Add(first + i, live[std::size_t(i)]);
            QVERIFY(series.Revision() != revision);
            // The test for 0 comes first, as it also keeps the remainder from dividing by zero.
            if (readEvery != 0 && i % readEvery == 0) {
                QCOMPARE(series.LastGeneration(), first + i);
                QCOMPARE(series.LastLive(), live[std::size_t(i)]);
            }
        }

        const auto &buckets = series.Buckets();
        QVERIFY(buckets.size() <= std::size_t(maxBuckets));
        // Joining may not go too far: more than half of the possible buckets must remain in use.
        QVERIFY(buckets.size() * 2 > std::size_t(std::min(generations, maxBuckets)));
        QCOMPARE(buckets.front().first, first);
        QCOMPARE(buckets.back().last, first + generations - 1);
        QCOMPARE(series.LastLive(), live.back());
        for (std::size_t b = 0; b < buckets.size(); ++b) {
            if (b > 0)
                QCOMPARE(buckets[b].first, buckets[b - 1].last + 1);
            QVERIFY(buckets[b].last - buckets[b].first < series.Span());
            // Generation numbers become indexes by taking off the first one; the 1 added below
            // makes the end exclusive, as the algorithms expect.
            const auto from = live.begin() + (buckets[b].first - first);
            const auto to = live.begin() + (buckets[b].last - first) + 1;
            QCOMPARE(buckets[b].min, *std::min_element(from, to));
            QCOMPARE(buckets[b].max, *std::max_element(from, to));
            QCOMPARE(buckets[b].lastLive, *(to - 1));
        }
    }

    void generationNotAfterTheLastIsIgnored()
    {
        PopulationSeries series;
        series.Add(5, 10);
        series.Add(6, 0);
        series.Add(1, 0); // a step of the empty terrain after a die-out
        // A repeated generation keeps its first count, so LastLive stays 0, not 7.
        series.Add(6, 7);
        QCOMPARE(series.Buckets().size(), std::size_t(2));
        QCOMPARE(series.LastGeneration(), 6);
        QCOMPARE(series.LastLive(), 0);
        series.Clear();
        QVERIFY(series.Empty());
    }
};

QTEST_APPLESS_MAIN(TestPopulation)
#include "tst_population.moc"
