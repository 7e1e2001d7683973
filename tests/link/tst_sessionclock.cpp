// The event loop's clock, as the sessions use it: every timer in one queue of its
// own. The waits are a few milliseconds of real time.
#include "../loopmain.h"
#include "sessionclock.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

// Starts short real-time timers on the event loop's clock, lets the loop run, and checks which
// timeouts came and in what order. Each test makes its own timers through the clock and has their
// timeouts write to locals captured by reference, a list of names or a counter, which the test
// then polls under a 2 s limit. The checks on order and on remaining time carry the meaning; the
// limits only keep a timer that never fires from hanging the run.
class TestSessionClock : public QObject {
    Q_OBJECT
private slots:
    void dueInOrderOfDeadlineThenStart();
    void singleShotPeriodicStopAndRestart();
    void timeoutsMayStopOrDeleteOtherTimers();
    void timerStartedAtOnceFromATimeoutWaitsForTheLoop();
};

namespace {

SessionClock &eventLoopClock()
{
    return SessionClock::system();
}

} // namespace

void TestSessionClock::dueInOrderOfDeadlineThenStart()
{
    QObject owner;
    QStringList order;
    const auto timer = [&](const QString &name, int ms) {
        ClockTimer *t = eventLoopClock().createTimer(&owner);
        // The name is captured by value because the parameter is gone once the helper returns,
        // long before the timeout comes.
        connect(t, &ClockTimer::timeout, &owner, [&order, name] { order << name; });
        t->start(ms, true);
        return t;
    };
    // Started out of deadline order, so start order cannot pass for the right answer; only b1 and
    // b2, both at 20 ms, are settled by which was started first.
    timer("c", 30);
    timer("a", 10);
    timer("b1", 20);
    timer("b2", 20);
    ClockTimer *late = timer("d", 5);
    late->start(40, true); // restarted: its earlier place is gone
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 5, 2000);
    QCOMPARE(order, (QStringList{"a", "b1", "b2", "c", "d"}));
    QVERIFY(elapsed.elapsed() >= 40);
}

void TestSessionClock::singleShotPeriodicStopAndRestart()
{
    QObject owner;
    ClockTimer *periodic = eventLoopClock().createTimer(&owner);
    ClockTimer *once = eventLoopClock().createTimer(&owner);
    int ticks = 0;
    int shots = 0;
    connect(periodic, &ClockTimer::timeout, &owner, [&] { ++ticks; });
    connect(once, &ClockTimer::timeout, &owner, [&] { ++shots; });
    QCOMPARE(periodic->remainingTime(), -1);
    periodic->start(5, false);
    once->start(5, true);
    QVERIFY(periodic->isActive());
    QVERIFY(periodic->remainingTime() <= 5);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 2000);
    // Both timers began at 5 ms, so by the third tick a repeating one would have fired again.
    QCOMPARE(shots, 1);
    QVERIFY(!once->isActive());
    QVERIFY(periodic->isActive());
    periodic->stop();
    // The 20 ms wait below spans about four periods of 5 ms, so a periodic timer still running
    // would move the count.
    const int stoppedAt = ticks;
    once->start(1000, true);
    once->start(20, true); // starting again counts from now
    // The 2 s limit below would also let the replaced 1000 ms deadline through; this check is what
    // tells the two apart.
    QVERIFY(once->remainingTime() <= 20);
    QTRY_COMPARE_WITH_TIMEOUT(shots, 2, 2000);
    QCOMPARE(ticks, stoppedAt);
}

void TestSessionClock::timeoutsMayStopOrDeleteOtherTimers()
{
    QObject owner;
    ClockTimer *first = eventLoopClock().createTimer(&owner);
    ClockTimer *deleted = eventLoopClock().createTimer(&owner);
    ClockTimer *stopped = eventLoopClock().createTimer(&owner);
    ClockTimer *last = eventLoopClock().createTimer(&owner);
    QStringList fired;
    connect(first, &ClockTimer::timeout, &owner, [&] {
        fired << "first";
        delete deleted;
        stopped->stop();
        first->start(1, true); // itself, again
    });
    connect(deleted, &ClockTimer::timeout, &owner, [&] { fired << "deleted"; });
    connect(stopped, &ClockTimer::timeout, &owner, [&] { fired << "stopped"; });
    connect(last, &ClockTimer::timeout, &owner, [&] {
        fired << "last";
        // Without this the 1 ms restart would run the first slot again and delete the same timer
        // twice.
        first->stop();
    });
    // All due at the same millisecond, in this order.
    for (ClockTimer *t : {first, deleted, stopped, last})
        t->start(5, true);
    QTRY_VERIFY_WITH_TIMEOUT(fired.contains(QStringLiteral("last")), 2000);
    // Time for a timer wrongly left in the queue to show itself.
    QTest::qWait(10);
    QCOMPARE(fired.first(), QStringLiteral("first"));
    QVERIFY(!fired.contains(QStringLiteral("deleted")));
    QVERIFY(!fired.contains(QStringLiteral("stopped")));
}

void TestSessionClock::timerStartedAtOnceFromATimeoutWaitsForTheLoop()
{
    QObject owner;
    auto *again = eventLoopClock().createTimer(&owner);
    int count = 0;
    bool otherEventRan = false;
    connect(again, &ClockTimer::timeout, &owner, [&] {
        if (++count == 1) {
            // An event posted now runs before the restarted timer: the clock does
            // not loop on a timer that is due at once.
            QMetaObject::invokeMethod(
                &owner, [&] { otherEventRan = true; }, Qt::QueuedConnection);
            again->start(0, true);
        } else {
            // A failure here leaves only the lambda, but still fails the test.
            QVERIFY(otherEventRan);
        }
    });
    again->start(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(count, 2, 2000);
}

ARDELO_GUILESS_MAIN(TestSessionClock)
#include "tst_sessionclock.moc"
