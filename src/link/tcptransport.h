#pragma once

#include "transport.h"

#include <QPointer>
#include <QTcpSocket>

// The module reached over the Internet: one TCP connection at a time, to
// "HOST:PORT" (IPv4). Opening is always under way at first; nothing here waits. What
// arrives is handed on as it arrives.
class TcpTransport : public Transport {
    Q_OBJECT
public:
    explicit TcpTransport(QObject *parent = nullptr) : Transport(parent) {}
    ~TcpTransport() override;

    QString address() const override { return m_address; }
    void setAddress(const QString &address) override { m_address = address; }
    using Transport::open;
    // False at once for an address without a port from 1 to 65535.
    bool open() override;
    void close() override;
    // The goodbye's bytes go out first, then the connection ends.
    void finish() override;
    bool isOpen() const override;
    // ASCII; anything else goes as '?'.
    bool write(const QString &request) override;
    void flush() override;
    QString errorText() const override;
    NetFailure netFailure() const override { return m_failure; }

private:
    void drop();
    void reportLoss(QTcpSocket *socket);

    QString m_address;
    QPointer<QTcpSocket> m_socket;
    QString m_lastError;
    bool m_connecting = false;
    bool m_lostReported = false;
    bool m_starting = false; // inside connectToHost: a failure there is said by open()
    bool m_writing = false;  // inside write(): a loss found there is said from the loop
    NetFailure m_failure = NetFailure::None;
};
