// The command line's own event loop under load: a thread racing its wake-ups, a
// thousand replies at once with deadlines due, the flood met inside a nested loop.
// Run a hundred times in a row and under ThreadSanitizer by scripts/loop-stress.
#include "../loopmain.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A thousand modules' replies: one end of each pair watched, the other written to.
class Replies : public QObject {
public:
    explicit Replies(int count, QStringList *log) : m_log(log)
    {
        for (int i = 0; i < count; ++i) {
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
                return;
            m_ends.push_back({ends[0], ends[1]});
            auto notifier = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
            const int fd = ends[0];
            connect(notifier.get(), &QSocketNotifier::activated, this, [this, fd] {
                char byte;
                if (::read(fd, &byte, 1) == 1)
                    m_log->append(QStringLiteral("reply"));
            });
            m_notifiers.push_back(std::move(notifier));
        }
    }
    ~Replies() override
    {
        m_notifiers.clear();
        for (const auto &[a, b] : m_ends) {
            ::close(a);
            ::close(b);
        }
    }
    int size() const { return int(m_ends.size()); }
    void sendAll()
    {
        for (const auto &ends : m_ends)
            (void)!::write(ends.second, "x", 1);
    }

private:
    QStringList *m_log;
    std::vector<std::pair<int, int>> m_ends;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
};

// Deadlines that note themselves once each in `log`.
class Deadlines : public QObject {
public:
    Deadlines(int count, int ms, QStringList *log) : m_log(log)
    {
        for (int i = 0; i < count; ++i)
            startTimer(ms);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        killTimer(event->timerId());
        m_log->append(QStringLiteral("deadline"));
    }

private:
    QStringList *m_log;
};

// The loop's turns while it waits `ms` with nothing to do but the timer that ends it.
int idleTurns(int ms)
{
    int turns = 0;
    QEventLoop idle;
    const QMetaObject::Connection counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                         &idle, [&turns] { ++turns; });
    QTimer::singleShot(ms, &idle, &QEventLoop::quit);
    idle.exec();
    QObject::disconnect(counting);
    return turns;
}

} // namespace

class TestEpollStress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aWakeUpWrittenAfterItsFlagWasClearedIsRead();
    void aPosterRacingTheLoopLeavesItIdle();
    void aThousandRepliesComeBeforeTheDeadlinesInANestedLoop();
};

void TestEpollStress::initTestCase()
{
    // Two thousand descriptors and more: as the command line does, take what is allowed.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void TestEpollStress::aPosterRacingTheLoopLeavesItIdle()
{
    // Another thread wakes the loop as fast as it can while the loop turns without
    // waiting, so its wake-ups land in every part of a turn; each burst is followed by
    // a wait with nothing to do, in which a swallowed wake-up would leave the loop
    // turning at full speed. (Events posted from a thread come through Qt's own lock,
    // which ThreadSanitizer cannot see; what is ours is the wake-up.)
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (int burst = 0; burst < 40; ++burst) {
        std::atomic<bool> done{false};
        std::thread poster([&] {
            for (int i = 0; i < 2000; ++i)
                dispatcher->wakeUp();
            done.store(true);
        });
        while (!done.load())
            dispatcher->processEvents(QEventLoop::AllEvents);
        poster.join();
        // A wake-up left over from the burst is worth a turn or two; a spinning loop
        // turns thousands of times in 10 ms.
        const int turns = idleTurns(10);
        QVERIFY2(turns <= 4,
                 qPrintable(QStringLiteral("burst %1: %2 turns idle").arg(burst).arg(turns)));
    }
}

void TestEpollStress::aWakeUpWrittenAfterItsFlagWasClearedIsRead()
{
    // The race below, made certain: a poster set the flag, the loop cleared it after
    // finding the descriptor empty, and only then the poster's write landed. The
    // descriptor is readable with no flag set; the loop must read it and go idle.
    // Whatever woke the loop before is read (a loop's quit wakes it, too).
    QCoreApplication::processEvents();
    int written = 0;
    const QFileInfoList links =
        QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(link.filePath());
        if (::readlink(path.constData(), target, sizeof target - 1) > 0
            && QByteArray(target) == "anon_inode:[eventfd]")
            written += ::eventfd_write(link.fileName().toInt(), 1) == 0;
    }
    QVERIFY(written >= 1);
    const int turns = idleTurns(10);
    QVERIFY2(turns <= 4, qPrintable(QStringLiteral("%1 turns idle").arg(turns)));
}

void TestEpollStress::aThousandRepliesComeBeforeTheDeadlinesInANestedLoop()
{
    // A timer's handler runs a loop of its own (a modal wait); in it a thousand replies
    // reach the kernel at once while fifty deadlines fall due. The nested loop hears
    // every reply before any deadline, the outer timer never fires inside itself, and
    // once all is heard the nested loop waits instead of turning.
    QStringList log;
    Replies replies(1000, &log);
    QCOMPARE(replies.size(), 1000);
    int outerFired = 0;
    int idleAfter = -1;
    QTimer outer;
    outer.setInterval(0);
    connect(&outer, &QTimer::timeout, this, [&] {
        if (++outerFired > 1)
            return;
        Deadlines deadlines(50, 5, &log);
        replies.sendAll();
        QThread::msleep(15); // the stall: every deadline due, every reply in the kernel
        QEventLoop nested;
        QTimer::singleShot(30, &nested, &QEventLoop::quit);
        nested.exec();
        idleAfter = idleTurns(10);
    });
    outer.start();
    QTRY_VERIFY_WITH_TIMEOUT(idleAfter >= 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(outerFired >= 2, 1000); // it fires again once its handler returns
    outer.stop();
    QCOMPARE(log.count(QStringLiteral("reply")), 1000);
    QCOMPARE(log.count(QStringLiteral("deadline")), 50);
    QCOMPARE(log.indexOf(QStringLiteral("deadline")), 1000);
    QVERIFY2(idleAfter <= 4, qPrintable(QString::number(idleAfter)));
}

ARDELO_GUILESS_MAIN(TestEpollStress)
#include "tst_epollstress.moc"
