#pragma once

#include "replyrouter.h"

#include <QObject>
#include <QString>

#include <functional>

// One way to the module as a module link speaks on it: the serial side (a port, its
// reads and their lines) or the Internet side (one TCP connection). A side writes what
// it is given, hands over each reply line it assembles, and handles its own failure;
// what a failure means for the link is its owner's.
class LinkSide : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual LinkKind kind() const = 0;
    // Where the module is reached: the port's name or HOST:PORT while open, else empty.
    virtual QString place() const = 0;
    // A request, complete; said first (sent()) and then written. False when it did
    // not go out: the side has said failed() already.
    bool write(const QString &request)
    {
        emit sent(request);
        return writeBytes(request);
    }
    // What the link's supervisor finds before a handshake at a silent tick.
    enum class Readiness {
        NoPort,   // nothing to greet (no port selected): no handshake goes out
        Ready,    // the way is open
        Reopened, // the way was closed and has been opened again (or tried)
    };
    virtual Readiness readyToGreet() { return Readiness::Ready; }
    // Whether the link awaits a reply now: a side may take its reads sooner then.
    virtual void setReplyAwaited(std::function<bool()> awaited) { Q_UNUSED(awaited); }

signals:
    // Every request handed to this side, before it goes out.
    void sent(const QString &request);
    // A reply line, from its first '+' up to and including its CR, to route.
    void replyLine(const QString &line);
    // The module said something (over TCP every CR): it is alive.
    void heard();
    // A write was refused: the way is gone (said from within the write).
    void failed();

protected:
    virtual bool writeBytes(const QString &request) = 0;
};
