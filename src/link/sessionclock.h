#pragma once

#include <QObject>

// One timer of the session, counting on its clock.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Counts `ms` from now, then times out; again every `ms` unless single-shot.
    // Starting a timer that runs restarts its count.
    virtual void start(int ms, bool singleShot) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int remainingTime() const = 0;

signals:
    void timeout();
};

// Where the session's deadlines come from. The program runs on the event loop's
// clock; a test hands the session a clock of its own and moves it on, so a
// 6-second abandoned write takes no real time and its times are exact.
class SessionClock {
public:
    virtual ~SessionClock() = default;
    virtual ClockTimer *createTimer(QObject *parent) = 0;
    // Milliseconds since some fixed point, for stamping what happens.
    virtual qint64 now() const = 0;

    // The event loop's clock (precise QTimers), shared by every session.
    static SessionClock &system();
};
