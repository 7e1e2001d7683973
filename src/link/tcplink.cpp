#include "tcplink.h"

#include "intervaltimer.h"
#include "modulesession.h"
#include "protocol.h"

#include <QTcpSocket>

#include <utility>


namespace {
using Link = ModuleSession::Link;
} // namespace

TcpLink::TcpLink(ModuleSession &session)
    : QObject(&session), m_session(session), m_splitter(session.m_state, session.m_consumers)
{
    m_splitter.onLine = [this](const QString &line) { emit m_session.tcpLineReceived(line); };
    m_connectBound.setSingleShot(true);
    m_connectBound.setInterval(ConnectBound);
    connect(&m_connectBound, &QTimer::timeout, this, [this] {
        if (m_connecting)
            attemptFailed();
    });
    connect(session.TimerTCP, &IntervalTimer::timeout, this, [this] { TimerTCPTimer(); });
}

void TcpLink::toggle(const QString &host, const QString &portText)
{
    const Link link = m_session.link();
    // The attempt is under way; the button waits for its outcome like the rest.
    if (link == Link::TcpConnecting)
        return;
    if (link == Link::None || link == Link::Serial)
        connectToModule(host, portText);
    else
        disconnectFromModule();
}

void TcpLink::connectToModule(const QString &host, const QString &portText)
{
    if (m_session.m_state.DeviceLinked) {
        emit m_session.noticeRaised(ModuleSession::Notice::UsbLinked, {});
        return;
    }
    if (m_client) {
        m_client->abort();
        m_client->deleteLater();
    }
    m_client = new QTcpSocket(this);
    bool isNumber = false;
    const int port = portText.trimmed().toInt(&isNumber, 10);
    if (!isNumber || port < 1 || port > 65535) {
        attemptFailed();
        return;
    }
    m_session.setLink(Link::TcpConnecting);
    emit m_session.linkStatusChanged(ModuleSession::LinkStatus::Connecting);
    m_session.m_activity.setBusy(true);

    // The attempt is one step: the serial side waits for its outcome, its
    // supervisor included, as it would behind a blocking connect.
    m_circuitWasActive = m_session.TimerCircuit->isActive();
    m_session.TimerCircuit->stop();
    m_session.holdSerialSide(true);
    m_connecting = true;
    m_readFailureReported = false;
    connect(m_client, &QTcpSocket::connected, this, [this] {
        if (m_connecting)
            connected();
    });
    connect(m_client, &QTcpSocket::errorOccurred, this, [this] {
        if (m_connecting)
            attemptFailed();
    });
    // Replies are taken as they arrive: a poll would hold an echo back until its
    // next turn, seconds on a module answering over GPRS.
    connect(m_client, &QTcpSocket::readyRead, this, [this] { readArrived(); });
    m_connectBound.start();
    m_client->connectToHost(host, quint16(port), QIODevice::ReadWrite,
                            QAbstractSocket::IPv4Protocol);
}

void TcpLink::attemptFailed()
{
    m_connecting = false;
    m_connectBound.stop();
    m_session.holdSerialSide(false);
    if (std::exchange(m_circuitWasActive, false))
        m_session.TimerCircuit->start();
    m_session.m_activity.setBusy(false);
    if (m_client) {
        m_client->abort();
        m_client->deleteLater();
        m_client = nullptr;
    }
    m_session.TimerTCP->stop();
    emit m_session.noticeRaised(ModuleSession::Notice::ConnectFailed, {});
    backToIdle();
}

void TcpLink::backToIdle()
{
    emit m_session.linkStatusChanged(ModuleSession::LinkStatus::NoLink);
    m_session.setLink(Link::None);
}

void TcpLink::connected()
{
    m_connecting = false;
    m_connectBound.stop();
    // What the serial port received meanwhile is routed now; the switch that follows
    // drops whatever it left pending.
    m_session.holdSerialSide(false);
    m_circuitWasActive = false;
    m_session.switchTo(true, ModuleSession::EndReason::TcpConnected,
                       ModuleSession::Reset::IfSessionOpen);
    m_splitter.reset();
    m_session.setLink(Link::TcpCommunicating);
    emit m_session.linkStatusChanged(ModuleSession::LinkStatus::Communicating);
    m_session.m_sender.sendHandshake();
    if (!m_session.m_state.RemoteMode)
        return; // the handshake's write failed and took the link down
    m_session.TimerTCP->setInterval(100);
    m_session.TimerTCP->start();
    m_session.TimerCircuit->setInterval(500);
    m_session.TimerCircuit->start();
}

void TcpLink::resumeSerialSupervision()
{
    // With the Internet link gone, a module plugged into USB is looked for again.
    m_session.TimerCircuit->setInterval(1000);
    m_session.TimerCircuit->start();
}

void TcpLink::disconnectFromModule()
{
    const QByteArray goodbye = protocol::encodeTcp(protocol::statusReportsOff());
    if (!m_client || m_client->state() != QAbstractSocket::ConnectedState
        || m_client->write(goodbye) != goodbye.size()) {
        emit m_session.noticeRaised(ModuleSession::Notice::ConnectionError,
                                    m_client ? m_client->errorString() : QString());
        return;
    }
    m_client->flush();
    m_client->disconnectFromHost();
    m_session.TimerTCP->stop();
    // Reset while still remote: the console keeps its state.
    m_session.switchTo(false, ModuleSession::EndReason::TcpEndedByUser,
                       ModuleSession::Reset::BeforeSwitch);
    resumeSerialSupervision();
    emit m_session.linkStatusChanged(ModuleSession::LinkStatus::NoLink);
    emit m_session.noticeRaised(ModuleSession::Notice::ConnectionFinished, {});
    m_session.setLink(Link::None);
}

void TcpLink::escriu_TCP(const QString &text)
{
    const QByteArray bytes = protocol::encodeTcp(text);
    if (m_client && m_client->state() == QAbstractSocket::ConnectedState
        && m_client->write(bytes) == bytes.size()) {
        m_session.TimerTCP->setInterval(100);
        return;
    }
    tearDown();
}

void TcpLink::tearDown()
{
    if (m_client)
        m_client->abort();
    m_session.TimerTCP->stop();
    m_session.switchTo(false, ModuleSession::EndReason::TcpWriteFailed,
                       ModuleSession::Reset::AfterSwitch);
    // Nothing is under way on a link that is gone, the connection's wait included.
    m_session.m_activity.setBusy(false);
    resumeSerialSupervision();
    backToIdle();
}

void TcpLink::TimerTCPTimer()
{
    m_session.TimerTCP->setInterval(2000);
    if (!m_client)
        return;
    if (m_client->bytesAvailable() > 0) {
        readArrived();
        return;
    }
    if (m_client->state() != QAbstractSocket::ConnectedState) {
        // Reported once; the supervisor's next write takes the link down.
        if (!m_readFailureReported) {
            m_readFailureReported = true;
            emit m_session.noticeRaised(ModuleSession::Notice::ConnectionError,
                                        m_client->errorString());
        }
    }
}

void TcpLink::readArrived()
{
    if (!m_client)
        return;
    const QByteArray bytes = m_client->readAll();
    if (!bytes.isEmpty())
        RebutIP(protocol::decodeTcp(bytes));
}

void TcpLink::endConversation()
{
    sayGoodbye();
    m_connecting = false;
    m_connectBound.stop();
    if (m_client) {
        m_client->disconnect(this);
        if (m_client->state() != QAbstractSocket::UnconnectedState
            && m_client->state() != QAbstractSocket::ClosingState)
            m_client->abort();
    }
}

void TcpLink::sayGoodbye()
{
    if (!m_client || m_client->state() != QAbstractSocket::ConnectedState)
        return;
    m_client->write(protocol::encodeTcp(protocol::statusReportsOff()));
    m_client->flush();
    m_client->disconnectFromHost();
}
