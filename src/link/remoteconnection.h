#pragma once

#include "linkside.h"
#include "sessionclock.h"
#include "tcplinesplitter.h"
#include "transport.h"

#include <QObject>
#include <QString>

// The module reached over the Internet: one TCP connection's life. It makes an
// attempt within ConnectBound, says how the attempt ended, writes, splits what comes
// in into lines, tells once that the connection was lost, and ends it. What the
// connection means for the link (the serial side waiting, the switch and the way
// back) is the desktop link's. Nothing here waits: the attempt runs in the event loop.
class RemoteConnection : public LinkSide {
    Q_OBJECT
public:
    // ms before an attempt is given up
    static constexpr int ConnectBound = 15000;

    // Takes `transport` over; the clock must outlive it.
    RemoteConnection(Transport *transport, SessionClock &clock, QObject *parent = nullptr);
    ~RemoteConnection() override;

    // Starts an attempt to reach `host` on the port typed. False, with nothing under
    // way, when the port is not a number from 1 to 65535 or the address cannot be
    // tried; otherwise connected() or attemptFailed() follows.
    bool connectTo(const QString &host, const QString &portText);
    bool connecting() const { return m_connecting; }
    bool isOpen() const { return m_transport->isOpen(); }
    // HOST:PORT as last tried.
    QString address() const { return m_transport->address(); }
    // The system's words for the last failure, if any.
    QString errorText() const { return m_transport->errorText(); }
    Transport::NetFailure failure() const { return m_transport->netFailure(); }
    LinkKind kind() const override { return LinkKind::Tcp; }
    QString place() const override { return isOpen() ? address() : QString(); }
    // Ends the connection in good order once `farewell` has gone out; false, the
    // connection left as it is, when it is not open or the farewell was refused.
    bool finishWith(const QString &farewell);
    // Ends it in good order after what was written.
    void finish() { m_transport->finish(); }
    // Ends the connection, and any attempt, at once.
    void close();

signals:
    void connected();
    void attemptFailed();
    // The open connection failed by itself; said once per connection.
    void lost(const QString &detail);
    // Each CR-terminated line as it came (the console's and the log's); then each
    // from its first '+' goes to the link (replyLine), and every CR says heard().
    void lineReceived(const QString &line);

protected:
    bool writeBytes(const QString &request) override;

private:
    void attemptEnded(bool opened);

    Transport *m_transport;
    ClockTimer *m_bound;
    TcpLineSplitter m_splitter;
    bool m_connecting = false;
    bool m_lossReported = false;
};
