#include "tcptransport.h"

#include "protocol.h"

#include <QPointer>

namespace {

Transport::NetFailure failureKind(QAbstractSocket::SocketError error)
{
    using F = Transport::NetFailure;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return F::Refused;
    case QAbstractSocket::HostNotFoundError:
        return F::NotFound;
    case QAbstractSocket::SocketTimeoutError:
        return F::TimedOut;
    case QAbstractSocket::NetworkError:
        return F::Unreachable;
    case QAbstractSocket::RemoteHostClosedError:
        return F::ClosedByPeer;
    case QAbstractSocket::SocketResourceError:
        return F::NoResources;
    default:
        return F::Other;
    }
}

} // namespace

TcpTransport::~TcpTransport()
{
    close();
}

bool TcpTransport::open()
{
    close();
    const qsizetype colon = m_address.lastIndexOf(u':');
    bool isNumber = false;
    const int port = colon < 0 ? 0 : m_address.mid(colon + 1).trimmed().toInt(&isNumber, 10);
    if (!isNumber || port < 1 || port > 65535)
        return false;
    m_socket = new QTcpSocket(this);
    m_connecting = true;
    m_lostReported = false;
    m_lastError.clear();
    m_failure = NetFailure::None;
    QTcpSocket *socket = m_socket;
    connect(socket, &QTcpSocket::connected, this, [this] {
        if (std::exchange(m_connecting, false))
            emit opened();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        m_lastError = socket->errorString();
        m_failure = failureKind(socket->error());
        if (m_starting) {
            // What the network or the far end answered, as opposed to what this
            // computer could not do.
            if (m_failure != NetFailure::NoResources && m_failure != NetFailure::Other) {
                // Windows may refuse inside connectToHost: the attempt still ends from
                // the event loop, as it does everywhere else.
                QMetaObject::invokeMethod(
                    this,
                    [this, socket = QPointer<QTcpSocket>(socket)] {
                        if (socket && socket == m_socket && std::exchange(m_connecting, false)) {
                            drop();
                            emit openFailed();
                        }
                    },
                    Qt::QueuedConnection);
                return;
            }
            // No socket could be made (no descriptor left, say): open() says so.
            m_connecting = false;
            drop();
        } else if (std::exchange(m_connecting, false)) {
            drop();
            emit openFailed();
        } else {
            reportLoss(socket);
        }
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (!m_connecting)
            reportLoss(socket);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const QByteArray bytes = socket->readAll();
        if (!bytes.isEmpty())
            emit bytesReceived(bytes);
    });
    m_starting = true;
    socket->connectToHost(m_address.left(colon), quint16(port), QIODevice::ReadWrite,
                          QAbstractSocket::IPv4Protocol);
    m_starting = false;
    return m_connecting;
}

void TcpTransport::drop()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void TcpTransport::close()
{
    m_connecting = false;
    drop();
}

void TcpTransport::finish()
{
    m_connecting = false;
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->flush();
        socket->disconnectFromHost();
    } else {
        socket->abort();
    }
    // Deleted once the goodbye has gone out, or at once if it had nothing to send.
    // It outlives this transport meanwhile: a module's whole session may be deleted
    // as soon as it has said goodbye, and the goodbye must still leave.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
    } else {
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

bool TcpTransport::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpTransport::write(const QString &request)
{
    const QByteArray bytes = protocol::encodeTcp(request);
    if (!isOpen())
        return false;
    if (m_socket->write(bytes) != bytes.size()) {
        m_lastError = m_socket->errorString();
        return false;
    }
    // Out now, not on the event loop's next turn: that turn would poll every
    // connection of a fleet again only to learn that this one can take the bytes.
    m_writing = true;
    m_socket->flush();
    m_writing = false;
    return true;
}

void TcpTransport::reportLoss(QTcpSocket *socket)
{
    // Only for the connection that is still this transport's.
    if (m_lostReported || socket != m_socket)
        return;
    if (m_writing) {
        // Found while sending: the sender hears of it from the event loop, as it
        // would have without the flush, not from inside its own write().
        QMetaObject::invokeMethod(
            this, [this, socket = QPointer<QTcpSocket>(socket)] { reportLoss(socket); },
            Qt::QueuedConnection);
        return;
    }
    m_lostReported = true;
    emit lost();
}

void TcpTransport::flush()
{
    if (m_socket)
        m_socket->flush();
}

QString TcpTransport::errorText() const
{
    return m_socket ? m_socket->errorString() : m_lastError;
}
