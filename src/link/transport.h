#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One way of reaching the module: its USB serial port, or a TCP connection over the
// Internet. Its side drives each through this face alone, and a test hands it a
// fake. A transport reports, and never decides: what a loss means is its owner's.
class Transport : public QObject {
    Q_OBJECT
public:
    // Why the last open() failed.
    enum class OpenFailure {
        None,
        Busy,         // another program holds it (its lock, or the device in exclusive use)
        NotPermitted, // not ours to open: the device's rights
        Gone,         // no such device (unplugged, or a name that is not there)
        NoResources,  // this computer: no descriptor or memory left to open it
        Other,        // anything else, a malformed address included
    };
    Q_ENUM(OpenFailure)

    // Why a connection could not be made, or ended by itself, by kind: the words
    // people read are ours, the system's text only a detail.
    enum class NetFailure {
        None,
        Refused,      // nobody listens on that port
        NotFound,     // no such host name
        TimedOut,     // no answer to the attempt in time
        Unreachable,  // the network does not reach the host
        ClosedByPeer, // the far end closed an open connection
        NoResources,  // this computer: no descriptor or memory left for another socket
        Other,
    };
    Q_ENUM(NetFailure)

    using QObject::QObject;

    // Where it opens: a port's name or path ("ttyACM0", "/dev/pts/3"), or
    // "HOST:PORT" for the Internet link.
    virtual QString address() const = 0;
    virtual void setAddress(const QString &address) = 0;
    // Opens at address(), closing first. True when it is open, or when the opening
    // is under way (opened() or openFailed() follows); false when it failed at once,
    // openFailure() saying why.
    virtual bool open() = 0;
    bool open(const QString &address)
    {
        setAddress(address);
        return open();
    }
    // At once, with nothing more said; what is still buffered may be lost.
    virtual void close() = 0;
    // Politely: what was written goes out first, then the link ends.
    virtual void finish() { close(); }
    virtual bool isOpen() const = 0;
    // One request, in the encoding this transport puts on the wire. False when it is
    // not open or the system refused the bytes.
    virtual bool write(const QString &request) = 0;
    // Pushes what was written towards the module without waiting for it.
    virtual void flush() {}
    // While reads are held, what the module sends waits in the system and
    // bytesReceived is not said until takeWaiting(): a talkative module then costs
    // no wake-up per chunk. Ending the hold reads nothing: take what waits first. A
    // transport that cannot hold says every chunk as it comes.
    virtual void holdReads(bool hold) { Q_UNUSED(hold); }
    // What waits is read now and said (bytesReceived), held or not.
    virtual void takeWaiting() {}

    virtual OpenFailure openFailure() const { return OpenFailure::None; }
    // The program holding a busy port ("minicom, PID 1234"), when it can be told.
    virtual QString holder() const { return {}; }
    // The system's words for the last failure, if any.
    virtual QString errorText() const { return {}; }
    // The kind of the connection's last failure.
    virtual NetFailure netFailure() const { return NetFailure::None; }

signals:
    // An opening that was under way has completed, or failed.
    void opened();
    void openFailed();
    // Every byte waiting, in order.
    void bytesReceived(const QByteArray &bytes);
    // The link went away by itself (unplugged, the far end closed, a write refused
    // by the system); it is closed already. Said once per opening.
    void lost();
};
