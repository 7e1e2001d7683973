/*
 * Accepts TCP clients and ties each socket to a module from the factory. Bytes read from the
 * socket go to receive(), and bytes the module emits through output go back to the same socket.
 */
#include "tcpendpoint.h"

#include "modulesim.h"

#include <QTcpSocket>

TcpEndpoint::TcpEndpoint(ModuleFactory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpEndpoint::accept);
}

bool TcpEndpoint::listen(quint16 port, QString *error)
{
    // Port 0 lets the system pick a free port, which port() then returns.
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    if (error)
        *error = QStringLiteral("no se puede escuchar en 127.0.0.1:%1: %2")
                     .arg(port)
                     .arg(m_server.errorString());
    return false;
}

void TcpEndpoint::accept()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Taken now because the socket no longer knows its peer once disconnected.
        const QString peer =
            QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        ModuleSim *module = m_factory(socket);
        connect(socket, &QTcpSocket::readyRead, module,
                [socket, module]() { module->receive(socket->readAll()); });
        connect(module, &ModuleSim::output, socket, [socket](const QByteArray &bytes) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(bytes);
        });
        // Queued, so the module finishes the call that emitted hangUp before the socket starts
        // closing.
        connect(module, &ModuleSim::hangUp, socket, &QTcpSocket::disconnectFromHost,
                Qt::QueuedConnection);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, peer]() {
            emit clientDisconnected(peer);
            socket->deleteLater();
        });
        emit clientConnected(peer);
    }
}
