/*
 * Checks that Toolkit::Timer keeps being switched on apart from really ticking: it ticks while
 * enabled with an interval above zero. The tests change the interval and the enabled state in
 * different orders, then let the event loop turn and compare the ticks counted. A refused interval
 * must leave the earlier one in force.
 */
#include "Timer.h"

#include <QTest>
#include <limits>

using Toolkit::Timer;

class TstTimer : public QObject
{
    Q_OBJECT

private slots:
    void intervalRange_data();
    void intervalRange();
    void zeroIntervalGivesNoTicks();
    void ticksWhileOnOnly();
    void newIntervalTakesEffectWhileOn();
};

void TstTimer::intervalRange_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("zero") << qint64(0) << true;
    QTest::newRow("one") << qint64(1) << true;
    QTest::newRow("largest signed 32-bit")
        << qint64(std::numeric_limits<std::int32_t>::max()) << true;
    QTest::newRow("negative") << qint64(-1) << false;
    // The 1 is added in 64 bits, giving 2147483648 without signed overflow.
    QTest::newRow("one past 32 bits")
        << qint64(std::numeric_limits<std::int32_t>::max()) + 1 << false;
    // 4294967301 cut to 32 bits would be 5, so this row catches a range check made after
    // narrowing.
    QTest::newRow("2^32 + 5 is not 5") << (qint64(1) << 32) + 5 << false;
}

// Each row starts from a timer running at 250 ms. A refused value such as -1 must leave 250 and
// the ticking as they were; an accepted 0 stops the ticking but leaves Enabled() true.
void TstTimer::intervalRange()
{
    QFETCH(qint64, milliseconds);
    QFETCH(bool, accepted);
    Timer timer;
    QVERIFY(timer.SetInterval(250));
    timer.SetEnabled(true);
    QCOMPARE(timer.SetInterval(milliseconds), accepted);
    QCOMPARE(timer.Interval(), accepted ? std::int32_t(milliseconds) : 250);
    QVERIFY(timer.Enabled());
    QCOMPARE(timer.Ticking(), accepted ? milliseconds > 0 : true);
}

void TstTimer::zeroIntervalGivesNoTicks()
{
    Timer timer;
    int ticks = 0;
    connect(&timer, &Timer::Tick, this, [&ticks] { ++ticks; });
    timer.SetInterval(0);
    timer.SetEnabled(true);
    QVERIFY(timer.Enabled());
    QVERIFY(!timer.Ticking());
    // A zero-interval QTimer would have fired thousands of times before this one fires once.
    bool waited = false;
    QTimer::singleShot(30, this, [&waited] { waited = true; });
    QTRY_VERIFY(waited);
    QCOMPARE(ticks, 0);
}

void TstTimer::ticksWhileOnOnly()
{
    Timer timer;
    int ticks = 0;
    connect(&timer, &Timer::Tick, this, [&ticks] { ++ticks; });
    timer.SetInterval(1);
    bool waited = false;
    // Turns the event loop for 20 ms, since a wrongly started 1 ms timer could not deliver ticks
    // otherwise.
    QTimer::singleShot(20, this, [&waited] { waited = true; });
    QTRY_VERIFY(waited);
    QCOMPARE(ticks, 0);
    timer.SetEnabled(true);
    QTRY_VERIFY(ticks >= 3);
    timer.SetEnabled(false);
    // Read before the event loop turns again, so a tick delivered after switching off makes the
    // counts differ.
    const int stoppedAt = ticks;
    waited = false;
    QTimer::singleShot(20, this, [&waited] { waited = true; });
    QTRY_VERIFY(waited);
    QCOMPARE(ticks, stoppedAt);
}

void TstTimer::newIntervalTakesEffectWhileOn()
{
    Timer timer;
    int ticks = 0;
    connect(&timer, &Timer::Tick, this, [&ticks] { ++ticks; });
    timer.SetEnabled(true); // on, interval 0: silent
    QVERIFY(!timer.Ticking());
    timer.SetInterval(1);
    QTRY_VERIFY(ticks >= 1);
    timer.SetInterval(0);
    QVERIFY(timer.Enabled());
    QVERIFY(!timer.Ticking());
}

QTEST_MAIN(TstTimer)
#include "tst_timer.moc"
