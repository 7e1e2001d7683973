#include "sessionclock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class QtClockTimer final : public ClockTimer {
public:
    explicit QtClockTimer(QObject *parent) : ClockTimer(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(int ms, bool singleShot) override
    {
        m_timer.setSingleShot(singleShot);
        m_timer.start(ms);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int remainingTime() const override { return m_timer.remainingTime(); }

private:
    QTimer m_timer;
};

class EventLoopClock final : public SessionClock {
public:
    EventLoopClock() { m_elapsed.start(); }
    ClockTimer *createTimer(QObject *parent) override { return new QtClockTimer(parent); }
    qint64 now() const override { return m_elapsed.elapsed(); }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

SessionClock &SessionClock::system()
{
    static EventLoopClock clock;
    return clock;
}
