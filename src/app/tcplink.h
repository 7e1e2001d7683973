#pragma once

#include "tcplinesplitter.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class TFPrincipal;
class LinkController;

// The module reached over the Internet: connecting and disconnecting, writing, the
// poll of what arrived, and the teardown. Nothing here waits on the UI thread: the
// connection attempt and the poll's wait for data run in the event loop, with the
// same captions, colours, texts and order of effects as a blocking client would give.
class TcpLink : public QObject {
    Q_OBJECT
public:
    static constexpr int ConnectBound = 15000; // ms before an attempt is given up
    static constexpr int ReadWait = 1000;      // ms a poll waits for data

    TcpLink(TFPrincipal &window, LinkController &link);

    // Message boxes go through here, so tests can watch them. The default is a
    // window-modal box that does not stop the event loop.
    std::function<void(QMessageBox::Icon, const QString &)> showMessage;

signals:
    // The TCP link ended (by the user or a failed write); the serial side is back.
    void linkEnded();

public:
    void BBConectarRemotClick();
    void escriu_TCP(const QString &text);
    void TimerTCPTimer();
    void RebutIP(const QString &received) { m_splitter.RebutIP(received); }
    // Exit: reports off, straight to the client, then disconnect; failures ignored.
    void sayGoodbye();

    bool connecting() const { return m_connecting; }
    QTcpSocket *client() const { return m_client; }

    static const QString ConnectFailedText;
    static const QString UsbLinkedText;
    static const QString InternetErrorText;
    static const QString FinishedText;

private:
    void connectToModule();
    void disconnectFromModule();
    void connected();
    void attemptFailed();
    void tearDown();
    void readArrived();
    void backToIdle();
    void setStatus(const QString &panel0, const QString &panel1);
    void resumeSerialSupervision();

    TFPrincipal &m_window;
    LinkController &m_link;
    TcpLineSplitter m_splitter;
    QPointer<QTcpSocket> m_client;
    QTimer m_connectBound;
    bool m_connecting = false;
    bool m_circuitWasActive = false;
    bool m_waitingForData = false;
    QElapsedTimer m_waitStarted;
    bool m_readFailureReported = false;
};
