/*
 * Keeps a time that moves on request and fires the timers it handed out as that time reaches them.
 * Starting a timer notes its due time and an arming number; nextDue() picks the earliest due, then
 * the lowest number, and advance() or advanceToNext() brings the clock to that moment before
 * firing it. The settle callback, if set, runs after each firing.
 */
#include "manualclock.h"

#include <limits>

class ManualClock::ManualTimer final : public ClockTimer {
public:
    ManualTimer(ManualClock &clock, QObject *parent) : ClockTimer(parent), m_clock(clock) {}

    void start(int ms, bool singleShot) override
    {
        m_interval = ms;
        m_singleShot = singleShot;
        m_due = m_clock.m_now + ms;
        m_armed = ++m_clock.m_armings;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int remainingTime() const override
    {
        return m_active ? int(qMax<qint64>(0, m_due - m_clock.m_now)) : -1;
    }

    void fire()
    {
        if (m_singleShot) {
            m_active = false;
        } else {
            // At least 1 ms on, so that a repeating timer of interval 0 cannot hold advance() in
            // its loop: started at 50, advance(0) fires it once and leaves it due at 51.
            m_due += qMax(1, m_interval);
            m_armed = ++m_clock.m_armings;
        }
        emit timeout();
    }

    ManualClock &m_clock;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    qint64 m_due = 0;
    quint64 m_armed = 0;
};

ClockTimer *ManualClock::createTimer(QObject *parent)
{
    auto *timer = new ManualTimer(*this, parent);
    m_timers.append(timer);
    return timer;
}

ManualClock::ManualTimer *ManualClock::nextDue(qint64 limit) const
{
    ManualTimer *next = nullptr;
    for (const QPointer<ManualTimer> &timer : m_timers) {
        if (!timer || !timer->m_active || timer->m_due > limit)
            continue;
        if (!next || timer->m_due < next->m_due
            || (timer->m_due == next->m_due && timer->m_armed < next->m_armed))
            next = timer;
    }
    return next;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    // Asked afresh after each firing, since a slot may have started, stopped or deleted timers.
    while (ManualTimer *timer = nextDue(target)) {
        m_now = qMax(m_now, timer->m_due);
        timer->fire();
        if (m_settle)
            m_settle();
    }
    m_now = target;
    m_timers.removeAll(nullptr);
}

bool ManualClock::advanceToNext()
{
    ManualTimer *timer = nextDue(std::numeric_limits<qint64>::max());
    if (!timer)
        return false;
    m_now = qMax(m_now, timer->m_due);
    timer->fire();
    if (m_settle)
        m_settle();
    return true;
}

qint64 ManualClock::untilNext() const
{
    const ManualTimer *timer = nextDue(std::numeric_limits<qint64>::max());
    return timer ? qMax<qint64>(0, timer->m_due - m_now) : -1;
}
