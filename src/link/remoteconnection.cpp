/*
 * Runs one TCP connection through its transport's signals. connectTo() starts the attempt and the
 * timer that bounds it, and attemptEnded() is where opening, refusal and timeout all meet. Once
 * open, incoming bytes are decoded and given to the splitter, whose callbacks become this object's
 * signals.
 */
#include "remoteconnection.h"

#include "protocol.h"

#include <utility>

RemoteConnection::RemoteConnection(Transport *transport, SessionClock &clock, QObject *parent)
    : LinkSide(parent), m_transport(transport), m_bound(clock.createTimer(this)),
      m_splitter([this](const QString &line) { emit lineReceived(line); },
                 [this](const QString &line) { emit replyLine(line); }, [this] { emit heard(); })
{
    setObjectName(QStringLiteral("RemoteConnection"));
    m_transport->setParent(this);
    m_transport->setObjectName(QStringLiteral("ClientTCP"));
    connect(m_transport, &Transport::opened, this, [this] { attemptEnded(true); });
    connect(m_transport, &Transport::openFailed, this, [this] { attemptEnded(false); });
    connect(m_bound, &ClockTimer::timeout, this, [this] { attemptEnded(false); });
    // Replies are taken as they arrive: a poll would hold an echo back until its
    // next turn, seconds on a module answering over GPRS.
    connect(m_transport, &Transport::bytesReceived, this, [this](const QByteArray &bytes) {
        m_splitter.textArrived(protocol::decodeTcp(bytes));
    });
    connect(m_transport, &Transport::lost, this, [this] {
        // Set on the first loss, so a repeated lost() from the transport stays silent until
        // connectTo() clears it.
        if (!std::exchange(m_lossReported, true))
            emit lost(m_transport->errorText());
    });
}

RemoteConnection::~RemoteConnection()
{
    // Nothing the transport says while it is taken down reaches a half-destroyed owner.
    m_transport->disconnect(this);
}

bool RemoteConnection::connectTo(const QString &host, const QString &portText)
{
    bool isNumber = false;
    const int port = portText.trimmed().toInt(&isNumber, 10);
    // The port is written back from its parsed value: " 0080 " gives HOST:80.
    const QString address = host + u':' + (isNumber ? QString::number(port) : portText.trimmed());
    // The range is tested before open(), so 0 and 65536 never reach the transport. A refusal also
    // closes whatever connection was there before.
    if (!isNumber || port < 1 || port > 65535 || !m_transport->open(address)) {
        close();
        return false;
    }
    m_connecting = true;
    m_lossReported = false;
    m_bound->start(ConnectBound, true);
    return true;
}

void RemoteConnection::attemptEnded(bool opened)
{
    // The first outcome clears the flag and any later one returns here. close() clears it too, so
    // an abandoned attempt reports nothing.
    if (!std::exchange(m_connecting, false))
        return;
    m_bound->stop();
    if (!opened) {
        // After a timeout the transport may still be trying, so it is closed before the failure is
        // told.
        m_transport->close();
        emit attemptFailed();
        return;
    }
    // A new connection starts with nothing carried over.
    m_splitter.reset();
    emit connected();
}

bool RemoteConnection::writeBytes(const QString &request)
{
    if (m_transport->write(request))
        return true;
    emit failed();
    return false;
}

bool RemoteConnection::finishWith(const QString &farewell)
{
    if (!m_transport->isOpen() || !m_transport->write(farewell))
        return false;
    m_transport->finish();
    return true;
}

void RemoteConnection::close()
{
    m_connecting = false;
    m_bound->stop();
    m_transport->close();
}
