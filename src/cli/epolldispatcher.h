#pragma once

#include <QAbstractEventDispatcher>
#include <QAtomicInt>
#include <QHash>

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

class QSocketNotifier;

// The command line's event loop on Linux, on epoll. Qt's own hands the kernel every
// open connection at each wake-up and then looks through all of them for the few
// that woke it; with a thousand modules linked at once, that was half of the
// program's work. epoll keeps the set in the kernel and answers with the ready ones.
//
// It keeps the rules of Qt's own loop that the program relies on: posted events
// first, then the ready sockets in the order they were found, then the timers due
// in the order of their deadlines; a timer started while timers are being handled
// waits for the next turn, a timer's own handler never sees it fire again inside
// itself, and a socket notifier switched off or deleted before its turn is never
// called. Timers keep millisecond deadlines, as Qt's precise ones do, whatever kind
// they ask for.
class EpollEventDispatcher final : public QAbstractEventDispatcher {
    Q_OBJECT

public:
    explicit EpollEventDispatcher(QObject *parent = nullptr);
    ~EpollEventDispatcher() override;

    // False when the kernel gave no epoll or event descriptor; Qt's loop is used then.
    bool isValid() const { return m_epoll >= 0 && m_wake >= 0; }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

    // How often, at most, the descriptors watched are checked for having been closed
    // behind their notifiers' backs (checked before a wait, so an idle loop hears of
    // it too); 0 checks before every wait.
    void setCheckInterval(int milliseconds);

private:
    // The notifiers on one descriptor, by QSocketNotifier::Type, and what the kernel
    // was last told to watch for.
    struct Watch {
        QSocketNotifier *notifiers[3] = {};
        std::uint32_t watched = 0;
        // epoll takes no regular files (they are always ready); such a descriptor is
        // reported ready on every turn, as poll would.
        bool alwaysReady = false;
    };
    struct Timer {
        int id;
        qint64 interval; // ms
        Qt::TimerType type;
        QObject *object;
        qint64 deadline; // ns on the steady clock
        quint64 started; // the order timers were started in, for equal deadlines
        bool firing;
    };
    // Where a timer is in the queue: by deadline, then in the order started.
    using Place = std::tuple<qint64, quint64, int>;
    static Place placeOf(const Timer &t) { return {t.deadline, t.started, t.id}; }

    void watch(int fd, Watch &w);
    void checkWatches();
    void markReady(int fd, std::uint32_t events);
    int activateNotifiers();
    int activateTimers();
    int waitMilliseconds(bool includeTimers) const;
    // `readable`: epoll said the descriptor holds a wake-up, whatever the flag says.
    void drainWakeUps(bool readable = false);

    int m_epoll = -1;
    int m_wake = -1;
    QHash<int, Watch> m_watches;
    int m_alwaysReady = 0;
    qint64 m_checkEvery = 2000 * 1000000LL; // ns
    qint64 m_lastCheck = 0;
    // Notifiers found ready and not yet called; a removed one is left as null.
    std::vector<QSocketNotifier *> m_pending;
    QHash<int, Timer> m_timers;
    std::set<Place> m_queue;
    quint64 m_started = 0;
    QAtomicInt m_interrupted;
    QAtomicInt m_wokenUp;
};
