#pragma once

#include "tcplinesplitter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

class ModuleSession;

// The module reached over the Internet: connecting and disconnecting, writing,
// reading what arrives as it arrives (the poll only watches the connection), and the
// teardown. Part of the session, which owns it and
// speaks for it. Nothing here waits: the connection attempt and the poll's wait for
// data run in the event loop, with the same effects, in the same order, as a
// blocking client would give.
class TcpLink : public QObject {
    Q_OBJECT
public:
    static constexpr int ConnectBound = 15000; // ms before an attempt is given up

    explicit TcpLink(ModuleSession &session);

    // "Conectar" when nothing is connected, "Desconectar" otherwise; ignored while an
    // attempt is pending.
    void toggle(const QString &host, const QString &portText);
    void escriu_TCP(const QString &text);
    void TimerTCPTimer();
    void RebutIP(const QString &received) { m_splitter.RebutIP(received); }
    // Exit: reports off, straight to the client, then disconnect; failures ignored.
    void sayGoodbye();
    // The goodbye, then silence: the connection (or the attempt) ends without a word
    // to the session, which is not used again.
    void endConversation();

    bool connecting() const { return m_connecting; }
    QTcpSocket *client() const { return m_client; }

private:
    void connectToModule(const QString &host, const QString &portText);
    void disconnectFromModule();
    void connected();
    void attemptFailed();
    void tearDown();
    void readArrived();
    void backToIdle();
    void resumeSerialSupervision();

    ModuleSession &m_session;
    TcpLineSplitter m_splitter;
    QPointer<QTcpSocket> m_client;
    QTimer m_connectBound;
    bool m_connecting = false;
    bool m_circuitWasActive = false;
    bool m_readFailureReported = false;
};
