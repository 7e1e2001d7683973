/*
 * Relays a ClockTimer's timeout as its own, checking the stored interval and isActive() first so
 * that a redundant call does not put off the next timeout.
 */
#include "intervaltimer.h"

IntervalTimer::IntervalTimer(std::chrono::milliseconds interval, bool running, QObject *parent,
                             SessionClock &clock)
    : QObject(parent), m_timer(clock.createTimer(this)), m_interval(int(interval.count()))
{
    connect(m_timer, &ClockTimer::timeout, this, &IntervalTimer::timeout);
    if (running)
        m_timer->start(m_interval, false);
}

void IntervalTimer::setInterval(std::chrono::milliseconds interval)
{
    // With 3000 ms running, setting 3000 again returns here and the count goes on; setting 1000
    // begins a new count of 1000 ms.
    if (interval.count() == m_interval)
        return;
    m_interval = int(interval.count());
    // A running count restarts with the new interval; a stopped one only keeps it.
    if (m_timer->isActive())
        m_timer->start(m_interval, false);
}

void IntervalTimer::start()
{
    if (!m_timer->isActive())
        m_timer->start(m_interval, false);
}

void IntervalTimer::stop()
{
    m_timer->stop();
}
