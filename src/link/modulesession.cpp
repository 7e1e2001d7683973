#include "modulesession.h"

#include "protocol.h"
#include "serialtransport.h"
#include "tcptransport.h"

#include <utility>

using namespace std::chrono_literals;

ModuleSession::ModuleSession(SerialTransport *greeted, QObject *parent)
    : ModuleSession(greeted ? greeted : new SerialTransport, new TcpTransport,
                    SessionClock::system(), greeted != nullptr, parent)
{
}

ModuleSession::ModuleSession(Transport *serial, Transport *remote, SessionClock &clock,
                             bool serialGreeted, QObject *parent)
    : QObject(parent), m_circuit(new IntervalTimer(1000ms, true, this, clock)), m_clock(clock),
      m_port(serial), m_internet(remote, clock, this), m_requests(m_sender, clock),
      m_assembler([this](TraceKind kind, const QString &text) { emit traceLine(kind, text); },
                  [this](const QString &line) {
                      m_requests.route(line, LinkKind::Serial, m_supervisor.sessionOpen());
                  }),
      m_serialReads(clock, serial), m_supervisor(*m_circuit, m_requests, *this)
{
    setObjectName(QStringLiteral("ModuleSession"));
    m_circuit->setObjectName(QStringLiteral("TimerCircuit"));
    m_port->setParent(this);
    m_port->setObjectName(QStringLiteral("ComPort"));
    if (serialGreeted)
        m_greetedPort = m_port->address();
    m_port->setAddress(QStringLiteral("COM1"));

    connect(&m_ports, &PortChoice::listChanged, this, &ModuleSession::portListChanged);
    connect(&m_requests, &RequestChannel::lineHeard, this,
            [this](ReplyRule rule, const QString &line) {
                if (!m_droppingHeldInput)
                    m_supervisor.lineHeard(rule, line);
            });
    connect(&m_requests, &RequestChannel::silenceStarts, this,
            [this] { m_supervisor.forgetHeard(); });
    connect(&m_requests, &RequestChannel::statusReport, this, &ModuleSession::statusReport);
    connect(&m_requests, &RequestChannel::replyDelivered, this, &ModuleSession::requestReplied);
    connect(&m_activity, &SessionActivity::busyChanged, this, &ModuleSession::busyChanged);
    connect(&m_activity, &SessionActivity::kindChanged, this, &ModuleSession::activityChanged);
    connect(&m_requests, &RequestChannel::requestEnded, this,
            [this](Request::Kind kind, Request::End end) {
                // A read ends with its closing line or at its deadline; one cut short
                // by another request or a lost transport ends with its cause.
                const bool read =
                    kind == Request::Kind::ReadBack || kind == Request::Kind::OperatorList;
                if (!read || end == Request::End::Cancelled || end == Request::End::Refused)
                    return;
                // Why first: what follows the idle activity may judge the read.
                if (end == Request::End::TimedOut)
                    emit readTimedOut();
                m_activity.setBusy(false);
                m_activity.setKind(SessionActivity::Kind::Idle);
            });
    m_sender.setSerialWriter([this](const QString &text) { writeSerial(text); });
    m_sender.setTcpWriter([this](const QString &text) { writeTcp(text); });
    m_sender.setObserver(
        [this](const QString &request, bool tcp) { emit requestSent(request, tcp); });

    connect(m_port, &Transport::bytesReceived, this, [this](const QByteArray &bytes) {
        if (serialSideHeld())
            m_heldInput += bytes;
        else
            m_serialReads.received(bytes);
    });
    m_serialReads.setReplyAwaited([this] { return m_requests.awaitingReply(); });
    connect(&m_serialReads, &ReadBatcher::take, this,
            [this](const QByteArray &bytes) { m_assembler.bytesArrived(bytes); });
    // A pulled cable ends the serial link as a failed write does, after what the
    // module said before; the supervisor reopens the port when it is back, and links
    // again only on a version reply.
    connect(m_port, &Transport::lost, this, [this] {
        m_serialReads.flush();
        serialLinkFailed();
    });
    connect(m_circuit, &IntervalTimer::timeout, this, [this] { m_supervisor.tick(); });

    connect(&m_internet, &RemoteConnection::connected, this, &ModuleSession::tcpConnected);
    connect(&m_internet, &RemoteConnection::attemptFailed, this, &ModuleSession::tcpAttemptFailed);
    connect(&m_internet, &RemoteConnection::lost, this, [this](const QString &detail) {
        // The supervisor's next write takes the link down.
        emit noticeRaised(Notice::ConnectionError, detail);
    });
    connect(&m_internet, &RemoteConnection::lineReceived, this, &ModuleSession::tcpLineReceived);
    connect(&m_internet, &RemoteConnection::replyLine, this, [this](const QString &line) {
        m_requests.route(line, LinkKind::Tcp, m_supervisor.sessionOpen());
    });
    connect(&m_internet, &RemoteConnection::heard, this, [this] { m_supervisor.alive(); });
}

ModuleSession::~ModuleSession()
{
    // Nothing a transport says while it is taken down reaches a half-destroyed session.
    m_port->disconnect(this);
    m_internet.disconnect(this);
}

QString ModuleSession::modulePlace() const
{
    if (remote())
        return m_internet.isOpen() ? m_internet.address() : QString();
    return m_port->isOpen() ? m_port->address() : QString();
}

void ModuleSession::setLink(Link link)
{
    if (m_linkPhase == link)
        return;
    m_linkPhase = link;
    emit linkChanged(link);
}

void ModuleSession::refreshPortList()
{
    m_ports.refresh(m_port->address());
}

bool ModuleSession::refreshPortList(QString &text)
{
    refreshPortList();
    text = m_ports.current();
    return true;
}

bool ModuleSession::loadSavedPort()
{
    if (!m_ports.loadSaved())
        return false;
    m_port->setAddress(m_ports.applySaved());
    return true;
}

void ModuleSession::savePort()
{
    m_ports.save();
}

void ModuleSession::loadPortAtStartUp()
{
    // "COM1" selected if the system has it. Not earlier: a session that is only ever
    // given a port or a TCP address (the command line's, one per module) need not
    // look through the system's ports.
    refreshPortList();
    if (loadSavedPort())
        return;
    savePort();
    if (!loadSavedPort())
        m_port->setAddress(m_ports.applySaved()); // the store cannot keep it: go on
}

void ModuleSession::selectPort(const QString &name)
{
    m_ports.addPath(name);
    m_port->setAddress(name);
    refreshPortList();
}

bool ModuleSession::openPort(const QString &name)
{
    // What the port that was open said is taken before another is opened.
    m_serialReads.flush();
    m_serialReads.forgetTimes();
    if (m_port->open(name)) {
        emit portAccessChecked({});
        return true;
    }
    const Transport::OpenFailure failure = m_port->openFailure();
    emit portAccessChecked(failure == Transport::OpenFailure::NotPermitted ? name : QString());
    emit portOpenFailed(name, failure, m_port->holder());
    emit permissionHintDue();
    return false;
}

void ModuleSession::openSavedPort()
{
    const QString greeted = std::exchange(m_greetedPort, {});
    if (!m_port->address().isEmpty())
        refreshPortList();
    const QString text = m_ports.current();
    if (text.isEmpty())
        return;
    if (m_port->isOpen() && !greeted.isEmpty() && text == greeted) {
        m_requests.awaitVersionReply(); // its answer is on the way
    } else {
        if (!openPort(text))
            return; // the supervisor keeps trying
        m_requests.sendHandshake();
    }
    m_supervisor.fillRetries();
    m_supervisor.forgetHeard();
    m_circuit->setInterval(100);
}

void ModuleSession::holdSerialSide(bool hold)
{
    if (hold)
        m_serialReads.flush();
    m_sender.setHeld(hold);
    if (hold || m_heldInput.isEmpty())
        return;
    const QByteArray input = std::exchange(m_heldInput, {});
    m_assembler.bytesArrived(input);
}

void ModuleSession::choosePort(const QString &name)
{
    if (serialSideHeld()) {
        // Not taken: the list goes back to the port in use.
        refreshPortList();
        return;
    }
    m_ports.select(name);
    // A port that cannot be opened is not saved.
    if (openPort(name))
        m_ports.save(name);
    resetToDisconnected();
    emit permissionHintDue();
    m_requests.greetSerialPort();
    // The previous port's module must not link this one.
    m_supervisor.startAfresh();
    m_circuit->setInterval(500);
}

void ModuleSession::refreshPorts()
{
    refreshPortList();
}

void ModuleSession::writeSerial(const QString &text)
{
    m_serialReads.wrote();
    if (m_port->write(text))
        return;
    serialLinkFailed();
}

void ModuleSession::serialLinkFailed()
{
    m_port->close();
    refreshPortList();
    // Over TCP the serial port is not the link: losing it changes nothing else.
    if (remote())
        return;
    // What the lost device said last must not count for whatever is plugged in next.
    m_supervisor.forgetModule();
    resetToDisconnected();
    emit permissionHintDue();
    setLink(Link::None);
    endActivity(EndReason::SerialPortFailed);
}

void ModuleSession::resetToDisconnected()
{
    m_supervisor.unlink();
    emit resetRequested();
}

void ModuleSession::endActivity(EndReason reason)
{
    // A write pass is ended by its sequencer, told why; a read ends here.
    if (m_activity.kind() == SessionActivity::Kind::Writing)
        emit writeInterrupted(reason);
    else if (m_requests.cancelCurrent())
        m_activity.setBusy(false);
    m_activity.setKind(SessionActivity::Kind::Idle);
}

Request *ModuleSession::startRead(SessionActivity::Kind kind)
{
    m_activity.setKind(kind);
    Request *request = nullptr;
    if (kind == SessionActivity::Kind::ReadingBack) {
        request = m_requests.readBack();
        m_supervisor.fillRetries();
        m_supervisor.forgetHeard();
    } else {
        request = m_requests.readOperators();
    }
    // A silent supervisor tick clears busy while the read goes on; its next line sets
    // it again.
    connect(request, &Request::replied, this, [this] { m_activity.setBusy(true); });
    m_activity.setBusy(true);
    return request;
}

void ModuleSession::beginWritePass(bool busy)
{
    m_circuit->stop();
    m_requests.forgetAwaited();
    m_supervisor.fillRetries();
    m_supervisor.forgetHeard();
    m_activity.setKind(SessionActivity::Kind::Writing);
    if (busy)
        m_activity.setBusy(true);
}

void ModuleSession::endWritePass(bool sendHandshake)
{
    m_supervisor.fillRetries();
    if (sendHandshake)
        m_requests.sendHandshake();
    m_circuit->setInterval(LinkSupervisor::NormalInterval);
    m_circuit->start();
    m_activity.setBusy(false);
    m_activity.setKind(SessionActivity::Kind::Idle);
}

void ModuleSession::switchTo(bool remote, EndReason reason, Reset reset)
{
    const bool wasOpen = m_supervisor.sessionOpen();
    if (reset == Reset::BeforeSwitch)
        resetToDisconnected();
    m_sender.setRemote(remote);
    m_supervisor.switchTransport();
    m_requests.forgetAwaited();
    if (reset == Reset::AfterSwitch || (reset == Reset::IfSessionOpen && wasOpen))
        resetToDisconnected();
    endActivity(reason);
}

void ModuleSession::switchReportsOn()
{
    m_requests.send(protocol::statusReportsOn());
}

void ModuleSession::sayGoodbye()
{
    m_sayingGoodbye = true;
    if (m_port->isOpen()) {
        m_requests.sendOn(LinkKind::Serial, protocol::statusReportsOff());
        m_port->flush();
    }
    m_port->close();
    // Failures ignored on the connection: the program is ending.
    if (m_internet.isOpen()) {
        m_requests.sendOn(LinkKind::Tcp, protocol::statusReportsOff());
        m_internet.finish();
    }
    m_sayingGoodbye = false;
}

void ModuleSession::endConversation()
{
    sayGoodbye();
    m_internet.close();
    m_circuit->stop();
    m_requests.cancelCurrent();
    // A read cut short ends here; a write pass is ended by its owner.
    if (m_activity.kind() != SessionActivity::Kind::Writing) {
        m_activity.setBusy(false);
        m_activity.setKind(SessionActivity::Kind::Idle);
    }
}

void ModuleSession::endBusy()
{
    m_activity.setBusy(false);
}

bool ModuleSession::serialPortOpen()
{
    return m_port->isOpen();
}

void ModuleSession::openSerialPort()
{
    openPort(m_port->address());
}

void ModuleSession::showPortUnreachable()
{
    emit portUnreachable(m_port->address());
}

void ModuleSession::showLinked(const QByteArray &versionTitle)
{
    emit linked(versionTitle);
}

void ModuleSession::showLinkLost()
{
    emit linkStatusChanged(LinkStatus::NoLink);
    // Every silent tick while the port is refused comes here: keep saying why.
    emit permissionHintDue();
}

void ModuleSession::openSession()
{
    emit linkStatusChanged(LinkStatus::Connected);
    emit sessionOpening();
    const bool remote = this->remote();
    m_requests.send(protocol::statusReportsOn());
    // A failed write has just taken the link down and reset the window: there is no
    // session to open, and the read-back would go out on the other transport.
    if (this->remote() != remote || !m_supervisor.sessionOpen())
        return;
    setLink(remote ? Link::TcpLinked : Link::Serial);
    emit sessionOpened(remote);
}

void ModuleSession::closeSession()
{
    setLink(remote() ? Link::TcpSilent : Link::None);
    resetToDisconnected();
    // Nothing under way outlives the session: a read ends cancelled.
    endActivity(EndReason::ModuleSilent);
}

// The module reached over the Internet: while an attempt is under way the serial
// side waits, as it would behind a blocking connect; a connection that opens wins
// the link, and one that ends gives it back to the serial side.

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

void ModuleSession::connectToModule(const QString &host, const QString &portText)
{
    if (m_supervisor.linked()) {
        emit noticeRaised(Notice::UsbLinked, {});
        return;
    }
    if (!m_internet.connectTo(host, portText)) {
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
}

void ModuleSession::tcpAttemptFailed()
{
    holdSerialSide(false);
    if (std::exchange(m_circuitWasActive, false))
        m_circuit->start();
    m_activity.setBusy(false);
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
    // What the serial port received meanwhile is traced and routed now, but the
    // connection has won: nothing it said counts towards the link (a USB module's
    // version reply must not link the TCP session).
    m_droppingHeldInput = true;
    holdSerialSide(false);
    m_droppingHeldInput = false;
    m_circuitWasActive = false;
    switchTo(true, EndReason::TcpConnected, Reset::IfSessionOpen);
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
    if (!m_internet.finishWith(protocol::statusReportsOff())) {
        emit noticeRaised(Notice::ConnectionError, m_internet.errorText());
        return;
    }
    // Reset while still remote: the console keeps its state.
    switchTo(false, EndReason::TcpEndedByUser, Reset::BeforeSwitch);
    resumeSerialSupervision();
    emit linkStatusChanged(LinkStatus::NoLink);
    emit noticeRaised(Notice::ConnectionFinished, {});
    setLink(Link::None);
}

void ModuleSession::writeTcp(const QString &text)
{
    if (m_internet.write(text) || m_sayingGoodbye)
        return;
    tcpTearDown();
}

void ModuleSession::tcpTearDown()
{
    m_internet.close();
    switchTo(false, EndReason::TcpWriteFailed, Reset::AfterSwitch);
    // Nothing is under way on a link that is gone, the connection's wait included.
    m_activity.setBusy(false);
    resumeSerialSupervision();
    tcpBackToIdle();
}
