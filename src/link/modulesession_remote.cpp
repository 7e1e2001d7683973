// The module reached over the Internet: connecting and disconnecting, writing, what
// a lost connection means, and the way back to the serial side. Nothing here waits:
// the connection attempt runs in the event loop, with the same effects, in the same
// order, as a blocking client would give.

#include "modulesession.h"

#include "protocol.h"

void ModuleSession::toggleTcp(const QString &host, const QString &portText)
{
    // The attempt is under way; the button waits for its outcome like the rest.
    if (m_linkPhase == Link::TcpConnecting)
        return;
    if (m_linkPhase == Link::None || m_linkPhase == Link::Serial)
        connectToModule(host, portText);
    else
        disconnectFromModule();
}

void ModuleSession::connectTcp(const QString &host, quint16 port)
{
    if (m_linkPhase == Link::None || m_linkPhase == Link::Serial)
        connectToModule(host, QString::number(port));
}

void ModuleSession::disconnectTcp()
{
    if (m_linkPhase != Link::None && m_linkPhase != Link::Serial
        && m_linkPhase != Link::TcpConnecting)
        disconnectFromModule();
}

void ModuleSession::connectToModule(const QString &host, const QString &portText)
{
    if (m_supervisor.linked()) {
        emit noticeRaised(Notice::UsbLinked, {});
        return;
    }
    bool isNumber = false;
    const int port = portText.trimmed().toInt(&isNumber, 10);
    const QString address = host + u':' + (isNumber ? QString::number(port) : portText.trimmed());
    if (!isNumber || port < 1 || port > 65535 || !m_remote->open(address)) {
        m_remote->close();
        tcpAttemptFailed();
        return;
    }
    setLink(Link::TcpConnecting);
    emit linkStatusChanged(LinkStatus::Connecting);
    m_activity.setBusy(true);

    // The attempt is one step: the serial side waits for its outcome, its
    // supervisor included, as it would behind a blocking connect.
    m_circuitWasActive = m_circuit->isActive();
    m_circuit->stop();
    holdSerialSide(true);
    m_tcpConnecting = true;
    m_tcpLossReported = false;
    m_connectBound->start(ConnectBound, true);
}

void ModuleSession::tcpAttemptFailed()
{
    m_tcpConnecting = false;
    m_connectBound->stop();
    holdSerialSide(false);
    if (std::exchange(m_circuitWasActive, false))
        m_circuit->start();
    m_activity.setBusy(false);
    m_remote->close();
    emit noticeRaised(Notice::ConnectFailed, {});
    tcpBackToIdle();
}

void ModuleSession::tcpBackToIdle()
{
    emit linkStatusChanged(LinkStatus::NoLink);
    setLink(Link::None);
}

void ModuleSession::tcpConnected()
{
    m_tcpConnecting = false;
    m_connectBound->stop();
    // What the serial port received meanwhile is traced and routed now, but the
    // connection has won: nothing it said counts towards the link (a USB module's
    // version reply must not link the TCP session).
    m_droppingHeldInput = true;
    holdSerialSide(false);
    m_droppingHeldInput = false;
    m_circuitWasActive = false;
    switchTo(true, EndReason::TcpConnected, Reset::IfSessionOpen);
    m_splitter.reset();
    setLink(Link::TcpCommunicating);
    emit linkStatusChanged(LinkStatus::Communicating);
    m_requests.sendHandshake();
    if (!remote())
        return; // the handshake's write failed and took the link down
    m_circuit->setInterval(500);
    m_circuit->start();
}

void ModuleSession::resumeSerialSupervision()
{
    // With the Internet link gone, a module plugged into USB is looked for again.
    m_circuit->setInterval(1000);
    m_circuit->start();
}

void ModuleSession::disconnectFromModule()
{
    if (!m_remote->isOpen() || !m_remote->write(protocol::statusReportsOff())) {
        emit noticeRaised(Notice::ConnectionError, m_remote->errorText());
        return;
    }
    m_remote->finish();
    // Reset while still remote: the console keeps its state.
    switchTo(false, EndReason::TcpEndedByUser, Reset::BeforeSwitch);
    resumeSerialSupervision();
    emit linkStatusChanged(LinkStatus::NoLink);
    emit noticeRaised(Notice::ConnectionFinished, {});
    setLink(Link::None);
}

void ModuleSession::tcpLost()
{
    // Said once; the supervisor's next write takes the link down.
    if (std::exchange(m_tcpLossReported, true))
        return;
    emit noticeRaised(Notice::ConnectionError, m_remote->errorText());
}

void ModuleSession::writeTcp(const QString &text)
{
    if (m_remote->write(text) || m_sayingGoodbye)
        return;
    tcpTearDown();
}

void ModuleSession::tcpTearDown()
{
    m_remote->close();
    switchTo(false, EndReason::TcpWriteFailed, Reset::AfterSwitch);
    // Nothing is under way on a link that is gone, the connection's wait included.
    m_activity.setBusy(false);
    resumeSerialSupervision();
    tcpBackToIdle();
}
