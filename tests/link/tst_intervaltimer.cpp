/*
 * Checks that an IntervalTimer restarts its count only when the interval really changes, that
 * changing it does not start a stopped timer, and that repeated start and stop calls do no harm.
 * The bounds on remaining time leave some slack, because the waits are real.
 */
#include "intervaltimer.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// Whether a running timer's count was restarted is read from remainingTime(): after
// a short wait a restarted count is back near the full interval.
class TestIntervalTimer : public QObject {
    Q_OBJECT
private slots:
    void setIntervalOnRunningTimer_data();
    void setIntervalOnRunningTimer();
    void setIntervalNeverStartsStoppedTimer();
    void startAndStopAreIdempotent();
    void shortIntervalTicks();
};

void TestIntervalTimer::setIntervalOnRunningTimer_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("restarted");
    // Setting the value already in force must not push the next tick back.
    QTest::newRow("same interval: count goes on") << 10000 << 10000 << false;
    QTest::newRow("one ms longer: restarts") << 10000 << 10001 << true;
    QTest::newRow("shorter: restarts") << 10000 << 9999 << true;
    QTest::newRow("3000 to 1000") << 3000 << 1000 << true;
}

void TestIntervalTimer::setIntervalOnRunningTimer()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, restarted);

    IntervalTimer timer(std::chrono::milliseconds(from), true);
    QTest::qWait(40);
    const int before = timer.remainingTime();
    // Half of the 40 ms wait is allowed as slack. From 10000 at most 9980 may remain, which leaves
    // a gap that tells a restarted count from one that went on.
    QVERIFY(before <= from - 20);

    timer.setInterval(to);
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), to);
    const int after = timer.remainingTime();
    // For 10000 to 10001 a restart must show at least 9991, more than the 9980 an unbroken count
    // could still have.
    if (restarted)
        QVERIFY2(after >= to - 10, qPrintable(QString::number(after)));
    else
        QVERIFY2(after <= before, qPrintable(QString::number(after)));
}

void TestIntervalTimer::setIntervalNeverStartsStoppedTimer()
{
    IntervalTimer timer(100ms, false);
    QSignalSpy ticks(&timer, &IntervalTimer::timeout);
    timer.setInterval(1);
    QVERIFY(!timer.isActive());
    QCOMPARE(timer.interval(), 1);
    // The first call changes the interval and the second repeats it, so both paths are tried on a
    // stopped timer. The wait below is long enough for a 1 ms timer to have ticked.
    timer.setInterval(1);
    QVERIFY(!timer.isActive());
    QTest::qWait(20);
    QCOMPARE(ticks.count(), 0);
}

void TestIntervalTimer::startAndStopAreIdempotent()
{
    IntervalTimer timer(10000ms, true);
    QTest::qWait(40);
    const int before = timer.remainingTime();
    // Differs from QTimer::start, which would begin the count again: here a second start leaves
    // the remaining time running down.
    timer.start();
    QVERIFY(timer.remainingTime() <= before);

    timer.stop();
    timer.stop();
    QVERIFY(!timer.isActive());
    timer.start();
    QVERIFY(timer.isActive());
    QVERIFY(timer.remainingTime() >= 10000 - 10);
}

void TestIntervalTimer::shortIntervalTicks()
{
    IntervalTimer timer(2000ms, true);
    QSignalSpy ticks(&timer, &IntervalTimer::timeout);
    timer.setInterval(1);
    // The limit of 1000 ms is below the first interval of 2000, so a tick in time can only come
    // from the new one.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 1, 1000);
}

QTEST_GUILESS_MAIN(TestIntervalTimer)
#include "tst_intervaltimer.moc"
