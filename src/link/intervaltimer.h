#pragma once

#include "sessionclock.h"

#include <QObject>

#include <chrono>

// QTimer restarts a running timer on every setInterval(), even for the interval it
// already has, and restarts it on start() too. The protocol's timers need:
// a different interval restarts a running count, the same interval changes nothing,
// neither starts a stopped timer, and start()/stop() on a timer already in that
// state change nothing.
class IntervalTimer : public QObject {
    Q_OBJECT
public:
    explicit IntervalTimer(std::chrono::milliseconds interval, bool running,
                           QObject *parent = nullptr, SessionClock &clock = SessionClock::system());

    void setInterval(std::chrono::milliseconds interval);
    void setInterval(int ms) { setInterval(std::chrono::milliseconds(ms)); }
    int interval() const { return m_interval; }
    void start();
    void stop();
    bool isActive() const { return m_timer->isActive(); }
    int remainingTime() const { return m_timer->remainingTime(); }

signals:
    void timeout();

private:
    ClockTimer *m_timer;
    int m_interval;
};
