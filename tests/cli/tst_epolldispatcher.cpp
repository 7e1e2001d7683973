// The command line's own event loop: the rules of Qt's loop that the program relies
// on, on real descriptors. The waits are a few milliseconds of real time.
#include "../loopmain.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a local stream socket, closed at the end of the test.
struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }
    ~SocketPair()
    {
        for (int fd : ends) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    void send(int end) const { QCOMPARE(::write(ends[end], "x", 1), 1); }
    void closeEnd(int end)
    {
        ::close(ends[end]);
        ends[end] = -1;
    }
};

// A timer that notes its name in `log` each time it fires.
class LoggingTimer : public QObject {
public:
    LoggingTimer(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}
    std::function<void()> onFire;
    bool singleShot = false;

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (singleShot)
            killTimer(event->timerId());
        m_log->append(m_name);
        if (onFire)
            onFire();
    }

private:
    QString m_name;
    QStringList *m_log;
};

} // namespace

class TestEpollDispatcher : public QObject {
    Q_OBJECT

private slots:
    void isTheLoopOfThisSuite();
    void timersFireByDeadlineThenStart();
    void timerStartedByATimerWaitsForTheNextTurn();
    void timerNeverFiresInsideItsOwnHandler();
    void remainingTimeAndRegisteredTimers();
    void zeroTimerLetsSocketsIn();
    void readWriteAndHangUpWakeTheirNotifiers();
    void notifierSwitchedOffBeforeItsTurnIsNotCalled();
    void descriptorNumberReusedAfterClose();
    void regularFileIsAlwaysReady();
    void eventPostedFromAnotherThreadWakesTheWait();
    void everyReadyDescriptorComesBeforeADueTimer();
    void aNestedLoopInATimerWaits();
    void socketNotifiersCanBeLeftOutOfATurn();
    void interruptEndsAWaitFromAnotherThread();
    void aDescriptorClosedBehindItsNotifierIsSaid();
};

void TestEpollDispatcher::isTheLoopOfThisSuite()
{
    QVERIFY(qobject_cast<EpollEventDispatcher *>(QAbstractEventDispatcher::instance()));
}

void TestEpollDispatcher::timersFireByDeadlineThenStart()
{
    // Started out of order and all due by the time the loop turns, as after a long
    // handler: they fire by deadline, and at the same deadline in the order started.
    QStringList log;
    LoggingTimer a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log),
        c(QStringLiteral("c"), &log);
    a.singleShot = b.singleShot = c.singleShot = true;
    c.startTimer(30, Qt::PreciseTimer);
    a.startTimer(10, Qt::PreciseTimer);
    b.startTimer(10, Qt::CoarseTimer);
    QThread::msleep(40);
    QCoreApplication::processEvents();
    QCOMPARE(log, (QStringList{"a", "b", "c"}));
}

void TestEpollDispatcher::timerStartedByATimerWaitsForTheNextTurn()
{
    // A zero timer started by a handler would otherwise fire in the same turn, and
    // one that restarts itself so would never let the loop go on.
    QStringList log;
    LoggingTimer first(QStringLiteral("first"), &log), started(QStringLiteral("started"), &log);
    int startedId = 0;
    int turnsSeen = 0;
    const int firstId = first.startTimer(0);
    first.onFire = [&] {
        first.killTimer(firstId);
        startedId = started.startTimer(0);
        turnsSeen = 0;
    };
    started.onFire = [&] { started.killTimer(startedId); };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &first,
                     [&] { ++turnsSeen; });
    QTRY_COMPARE_WITH_TIMEOUT(log.size(), 2, 1000);
    QCOMPARE(log, (QStringList{"first", "started"}));
    QVERIFY(turnsSeen >= 1);
}

void TestEpollDispatcher::timerNeverFiresInsideItsOwnHandler()
{
    QStringList log;
    LoggingTimer timer(QStringLiteral("t"), &log);
    const int id = timer.startTimer(0);
    int depth = 0, deepest = 0;
    timer.onFire = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (log.size() == 1) // a handler that turns the loop, as a modal wait would
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        --depth;
    };
    QTRY_VERIFY_WITH_TIMEOUT(log.size() >= 3, 1000);
    timer.killTimer(id);
    QCOMPARE(deepest, 1);
}

void TestEpollDispatcher::remainingTimeAndRegisteredTimers()
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(5000);
    const int left = timer.remainingTime();
    QVERIFY2(left > 4900 && left <= 5000, qPrintable(QString::number(left)));
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&timer);
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.first().interval, 5000);
    timer.stop();
    QCOMPARE(timer.remainingTime(), -1);
    QVERIFY(QAbstractEventDispatcher::instance()->registeredTimers(&timer).isEmpty());
}

void TestEpollDispatcher::zeroTimerLetsSocketsIn()
{
    SocketPair pair;
    QSocketNotifier notifier(pair.ends[1], QSocketNotifier::Read);
    bool read = false;
    connect(&notifier, &QSocketNotifier::activated, this, [&] {
        char byte;
        QCOMPARE(::read(pair.ends[1], &byte, 1), 1);
        read = true;
    });
    QTimer busy;
    busy.start(0);
    pair.send(0);
    QTRY_VERIFY_WITH_TIMEOUT(read, 1000);
}

void TestEpollDispatcher::readWriteAndHangUpWakeTheirNotifiers()
{
    SocketPair pair;
    QSocketNotifier reading(pair.ends[1], QSocketNotifier::Read);
    QSocketNotifier writing(pair.ends[1], QSocketNotifier::Write);
    int reads = 0, writes = 0;
    connect(&writing, &QSocketNotifier::activated, this, [&] {
        ++writes;
        writing.setEnabled(false); // as a socket does once its bytes are gone
    });
    connect(&reading, &QSocketNotifier::activated, this, [&] {
        ++reads;
        char bytes[8];
        if (::read(pair.ends[1], bytes, sizeof bytes) == 0)
            reading.setEnabled(false); // the far end has gone
    });
    QTRY_COMPARE_WITH_TIMEOUT(writes, 1, 1000);
    QCOMPARE(reads, 0);

    pair.send(0);
    QTRY_COMPARE_WITH_TIMEOUT(reads, 1, 1000);

    pair.closeEnd(0);
    QTRY_VERIFY_WITH_TIMEOUT(!reading.isEnabled(), 1000);
    QCOMPARE(reads, 2);
    // Switched off, the hung-up descriptor no longer wakes the loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCOMPARE(reads, 2);
    QCOMPARE(writes, 1);
}

void TestEpollDispatcher::notifierSwitchedOffBeforeItsTurnIsNotCalled()
{
    // Two descriptors ready in the same turn; whichever is called first deletes the
    // other's notifier, as a module's end closes another's connection.
    SocketPair first, second;
    auto *a = new QSocketNotifier(first.ends[1], QSocketNotifier::Read);
    auto *b = new QSocketNotifier(second.ends[1], QSocketNotifier::Read);
    QPointer<QSocketNotifier> pa(a), pb(b);
    int calls = 0;
    auto handle = [&](int fd, QPointer<QSocketNotifier> &other) {
        char byte;
        QCOMPARE(::read(fd, &byte, 1), 1);
        ++calls;
        delete other.data();
    };
    connect(a, &QSocketNotifier::activated, this, [&] { handle(first.ends[1], pb); });
    connect(b, &QSocketNotifier::activated, this, [&] { handle(second.ends[1], pa); });
    first.send(0);
    second.send(0);
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 1000);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCOMPARE(calls, 1);
    QCOMPARE(int(bool(pa)) + int(bool(pb)), 1);
    delete pa.data();
    delete pb.data();
}

void TestEpollDispatcher::descriptorNumberReusedAfterClose()
{
    // A descriptor closed while still watched leaves the kernel's set on its own; a
    // new one under the same number, watched for another kind, must still be heard.
    auto old = std::make_unique<SocketPair>();
    const int number = old->ends[1];
    QSocketNotifier stale(number, QSocketNotifier::Read);
    old->closeEnd(1);

    SocketPair fresh;
    QVERIFY(fresh.ends[0] == number || fresh.ends[1] == number);
    QSocketNotifier writable(number, QSocketNotifier::Write);
    bool heard = false;
    connect(&writable, &QSocketNotifier::activated, this, [&] {
        heard = true;
        writable.setEnabled(false);
    });
    QTRY_VERIFY_WITH_TIMEOUT(heard, 1000);
}

void TestEpollDispatcher::regularFileIsAlwaysReady()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    QSocketNotifier notifier(file.handle(), QSocketNotifier::Read);
    int calls = 0;
    connect(&notifier, &QSocketNotifier::activated, this, [&] {
        if (++calls == 2)
            notifier.setEnabled(false);
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 1000);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCOMPARE(calls, 2);
}

void TestEpollDispatcher::eventPostedFromAnotherThreadWakesTheWait()
{
    // The loop waits with nothing due but a far-off guard; the event posted from
    // another thread must wake it, and the loop's quit must end it.
    QEventLoop loop;
    bool delivered = false, guardFired = false;
    QTimer::singleShot(10000, &loop, [&] {
        guardFired = true;
        loop.quit();
    });
    std::thread poster([&loop, &delivered] {
        QThread::msleep(20); // the loop is waiting by then
        QMetaObject::invokeMethod(
            &loop,
            [&loop, &delivered] {
                delivered = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    loop.exec();
    poster.join();
    QVERIFY(delivered);
    QVERIFY(!guardFired);
}

void TestEpollDispatcher::everyReadyDescriptorComesBeforeADueTimer()
{
    // After a stall, more descriptors are ready than one wait hands over, and a
    // deadline is due: every reply already in the kernel is heard before the deadline
    // fires, as the loop promises.
    constexpr int Pairs = 600;
    std::vector<std::unique_ptr<SocketPair>> pairs;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    QStringList log;
    for (int i = 0; i < Pairs; ++i) {
        pairs.push_back(std::make_unique<SocketPair>());
        auto notifier =
            std::make_unique<QSocketNotifier>(pairs.back()->ends[0], QSocketNotifier::Read);
        const int fd = pairs.back()->ends[0];
        connect(notifier.get(), &QSocketNotifier::activated, this, [fd, &log] {
            char byte;
            QCOMPARE(::read(fd, &byte, 1), 1);
            log << QStringLiteral("reply");
        });
        notifiers.push_back(std::move(notifier));
    }
    LoggingTimer deadline(QStringLiteral("deadline"), &log);
    deadline.singleShot = true;
    deadline.startTimer(5);
    for (const auto &pair : pairs)
        pair->send(1);
    QThread::msleep(15); // the stall: the deadline is due, every reply in the kernel
    QCoreApplication::processEvents();
    QCOMPARE(log.count(QStringLiteral("reply")), Pairs);
    QCOMPARE(log.last(), QStringLiteral("deadline"));
}

void TestEpollDispatcher::aNestedLoopInATimerWaits()
{
    // A repeating zero timer whose handler runs a loop of its own (a modal wait): the
    // timer cannot fire inside its own handler, so the nested loop waits for its own
    // timer instead of turning at full speed for the one that is firing.
    QStringList log;
    LoggingTimer outer(QStringLiteral("outer"), &log);
    int turns = 0;
    bool nested = false;
    outer.onFire = [&] {
        if (std::exchange(nested, true))
            return;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        const QMetaObject::Connection counting =
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
                    [&turns] { ++turns; });
        loop.exec();
        disconnect(counting);
    };
    const int id = outer.startTimer(0);
    QTRY_VERIFY_WITH_TIMEOUT(log.size() >= 2, 1000);
    outer.killTimer(id);
    // A spinning loop turns thousands of times in 20 ms; a waiting one a few.
    QVERIFY2(turns < 20, qPrintable(QString::number(turns)));
}

void TestEpollDispatcher::socketNotifiersCanBeLeftOutOfATurn()
{
    // A turn that leaves the notifiers out runs the timers, and the descriptor ready
    // meanwhile is heard on the next turn that takes them.
    SocketPair pair;
    QSocketNotifier notifier(pair.ends[0], QSocketNotifier::Read);
    int calls = 0;
    connect(&notifier, &QSocketNotifier::activated, this, [&] {
        char byte;
        QCOMPARE(::read(pair.ends[0], &byte, 1), 1);
        ++calls;
    });
    pair.send(1);
    QStringList log;
    LoggingTimer timer(QStringLiteral("timer"), &log);
    timer.singleShot = true;
    timer.startTimer(0);
    QTRY_COMPARE_WITH_TIMEOUT(
        (QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers), log.size()), 1, 1000);
    QCOMPARE(calls, 0);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

void TestEpollDispatcher::interruptEndsAWaitFromAnotherThread()
{
    // Nothing due, nothing ready: only interrupt() from another thread ends the wait.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&guardFired] { guardFired = true; });
    guard.start(10000);
    std::thread interrupter([dispatcher] {
        QThread::msleep(20); // the loop is waiting by then
        dispatcher->interrupt();
    });
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    interrupter.join();
    QVERIFY(!guardFired);
}

void TestEpollDispatcher::aDescriptorClosedBehindItsNotifierIsSaid()
{
    // The kernel forgets a closed descriptor without a word; the loop finds it before
    // a wait, warns as Qt's does, and switches the notifier off.
    auto *dispatcher = qobject_cast<EpollEventDispatcher *>(QAbstractEventDispatcher::instance());
    QVERIFY(dispatcher);
    dispatcher->setCheckInterval(0);
    SocketPair pair;
    const int fd = pair.ends[0];
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    pair.closeEnd(0);
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("QSocketNotifier: Invalid socket %1 with type Read, disabling...")
                       .arg(fd)));
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
    dispatcher->setCheckInterval(2000);
    QVERIFY(!notifier.isEnabled());
}

ARDELO_GUILESS_MAIN(TestEpollDispatcher)
#include "tst_epolldispatcher.moc"
