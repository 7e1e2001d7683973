#include "intervaltimer.h"

IntervalTimer::IntervalTimer(std::chrono::milliseconds interval, bool running, QObject *parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &IntervalTimer::timeout);
    if (running)
        m_timer.start();
}

void IntervalTimer::setInterval(std::chrono::milliseconds interval)
{
    if (interval.count() == m_timer.interval())
        return;
    // On a running QTimer this restarts the count; on a stopped one it only stores it.
    m_timer.setInterval(interval);
}

void IntervalTimer::start()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void IntervalTimer::stop()
{
    m_timer.stop();
}
