#include "sessionclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace {

class EventLoopClock;

// A timer of the event loop's clock: an entry in the clock's own queue.
class QueuedTimer final : public ClockTimer {
public:
    QueuedTimer(EventLoopClock &clock, QObject *parent) : ClockTimer(parent), m_clock(clock) {}
    ~QueuedTimer() override;
    void start(int ms, bool singleShot) override;
    void stop() override;
    bool isActive() const override { return m_place.has_value(); }
    int remainingTime() const override;

private:
    friend class EventLoopClock;
    struct Place {
        qint64 deadline;
        quint64 sequence; // the order of starting, among equal deadlines
        bool operator<(const Place &other) const
        {
            return deadline != other.deadline ? deadline < other.deadline
                                              : sequence < other.sequence;
        }
    };
    EventLoopClock &m_clock;
    std::optional<Place> m_place; // in the clock's queue while it runs
    int m_interval = 0;
    bool m_singleShot = true;
};

// Every session timer of the process in one ordered queue, woken by one precise
// QTimer at the earliest deadline. Qt keeps its timers in a list it walks on every
// start and stop; a thousand modules under way keep thousands of deadlines, restarted
// at each request, and walking that list was a tenth of the command line's time.
// Here a start or a stop costs a logarithm, and the times are Qt's precise ones:
// a timer times out at the millisecond it is due, in the order the timers were due
// and, at the same millisecond, were started.
class EventLoopClock final : public SessionClock {
public:
    EventLoopClock() { m_elapsed.start(); }
    ClockTimer *createTimer(QObject *parent) override { return new QueuedTimer(*this, parent); }
    qint64 now() const override { return m_elapsed.elapsed(); }

    void schedule(QueuedTimer *timer, qint64 deadline)
    {
        cancel(timer);
        const QueuedTimer::Place place{deadline, ++m_sequence};
        const bool first = m_queue.empty() || place < m_queue.begin()->first;
        m_queue.emplace(place, timer);
        timer->m_place = place;
        if (first)
            arm();
    }
    void cancel(QueuedTimer *timer)
    {
        // The wake-up stays set: waking early for nothing costs less than setting it
        // again at every stop.
        if (const auto place = std::exchange(timer->m_place, std::nullopt))
            m_queue.erase(*place);
    }

private:
    void arm()
    {
        if (m_queue.empty()) {
            if (m_wake)
                m_wake->stop();
            return;
        }
        // The application's: it goes with the event loop, before this clock does.
        if (!m_wake) {
            m_wake = new QTimer(QCoreApplication::instance());
            m_wake->setTimerType(Qt::PreciseTimer);
            m_wake->setSingleShot(true);
            QObject::connect(m_wake, &QTimer::timeout, m_wake, [this] { fire(); });
        }
        const qint64 wait = std::max<qint64>(0, m_queue.begin()->first.deadline - now());
        m_wake->start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
    }

    void fire()
    {
        const qint64 time = now();
        // Timers started from a timeout wait for the next turn of the event loop, as
        // Qt's do, even when they are due at once.
        const quint64 lastStarted = m_sequence;
        while (!m_queue.empty()) {
            const auto due = m_queue.begin();
            if (due->first.deadline > time || due->first.sequence > lastStarted)
                break;
            QueuedTimer *timer = due->second;
            const qint64 deadline = due->first.deadline;
            m_queue.erase(due);
            timer->m_place.reset();
            if (!timer->m_singleShot) {
                // As Qt does for a precise timer: the next one a period after this
                // deadline, or a period from now when it is already past.
                qint64 next = deadline + timer->m_interval;
                if (next <= time)
                    next = time + std::max(timer->m_interval, 1);
                schedule(timer, next);
            }
            // Set for the next deadline before anything runs: a timeout that opens a
            // dialog and waits there must not hold the other timers back.
            arm();
            emit timer->timeout(); // may start, stop or delete any timer, this one too
        }
        arm();
    }

    QElapsedTimer m_elapsed;
    QPointer<QTimer> m_wake;
    std::map<QueuedTimer::Place, QueuedTimer *> m_queue;
    quint64 m_sequence = 0;
};

QueuedTimer::~QueuedTimer()
{
    m_clock.cancel(this);
}

void QueuedTimer::start(int ms, bool singleShot)
{
    m_interval = std::max(ms, 0);
    m_singleShot = singleShot;
    m_clock.schedule(this, m_clock.now() + m_interval);
}

void QueuedTimer::stop()
{
    m_clock.cancel(this);
}

int QueuedTimer::remainingTime() const
{
    if (!m_place)
        return -1;
    return int(std::max<qint64>(0, m_place->deadline - m_clock.now()));
}

} // namespace

SessionClock &SessionClock::system()
{
    static EventLoopClock clock;
    return clock;
}
