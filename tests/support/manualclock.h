#pragma once

#include "sessionclock.h"

#include <QList>
#include <QPointer>

#include <functional>

// A clock that stands still until the test moves it. Timers that fall due on the way
// time out in the order of their due times (the earlier armed first on a tie), each
// at its own moment, so what they send is stamped with the time a real run would
// give it.
class ManualClock final : public SessionClock {
public:
    ClockTimer *createTimer(QObject *parent) override;
    qint64 now() const override { return m_now; }

    // Moves the clock on by `ms`, firing every timer due on the way.
    void advance(qint64 ms);
    // Moves the clock to the next due time and fires what is due then; false when no
    // timer runs.
    bool advanceToNext();
    // The time left until the next timer is due, or -1 when none runs.
    qint64 untilNext() const;
    // Called after every timer this clock fires: what the test's world needs to settle
    // in real time before the clock moves on (a journal's commit on its thread).
    void setSettle(std::function<void()> settle) { m_settle = std::move(settle); }

private:
    class ManualTimer;
    ManualTimer *nextDue(qint64 limit) const;

    qint64 m_now = 0;
    quint64 m_armings = 0;
    QList<QPointer<ManualTimer>> m_timers;
    std::function<void()> m_settle;
};
