#pragma once

#include <QObject>
#include <QTcpServer>

#include <functional>

class ModuleSim;
class QTcpSocket;

// Listens on the loopback address. Every client gets a module of its own (made by
// the factory, owned by the client's socket), so several may talk at once without
// hearing each other's replies.
class TcpEndpoint : public QObject {
    Q_OBJECT
public:
    using ModuleFactory = std::function<ModuleSim *(QObject *owner)>;

    explicit TcpEndpoint(ModuleFactory factory, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }

signals:
    void clientConnected(const QString &peer);
    void clientDisconnected(const QString &peer);

private:
    void accept();

    ModuleFactory m_factory;
    QTcpServer m_server;
};
