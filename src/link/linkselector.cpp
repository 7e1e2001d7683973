#include "linkselector.h"

#include "protocol.h"
#include "serialtransport.h"
#include "tcptransport.h"

#include <utility>

LinkSelector::LinkSelector(SerialTransport *greeted, QObject *parent)
    : LinkSelector(greeted ? greeted : new SerialTransport, new TcpTransport,
                   SessionClock::system(), greeted != nullptr, parent)
{
}

LinkSelector::LinkSelector(Transport *serial, Transport *remote, SessionClock &clock,
                           bool serialGreeted, QObject *parent)
    : QObject(parent), m_serial(serial, clock, this), m_internet(remote, clock, this),
      m_link(&m_serial, clock, this)
{
    setObjectName(QStringLiteral("LinkSelector"));
    if (serialGreeted)
        m_greetedPort = serial->address();
    serial->setAddress(QStringLiteral("COM1"));
    m_serial.setPortChoice(&m_ports);

    connect(&m_ports, &PortChoice::listChanged, this, &LinkSelector::portListChanged);
    connect(&m_serial, &SerialSide::traceLine, this, &LinkSelector::traceLine);
    connect(&m_serial, &SerialSide::openAttempted, this, &LinkSelector::portOpenAttempted);
    connect(&m_serial, &LinkSide::sent, this,
            [this](const QString &request) { emit requestSent(request, false); });
    connect(&m_internet, &LinkSide::sent, this,
            [this](const QString &request) { emit requestSent(request, true); });
    connect(&m_serial, &LinkSide::failed, this, &LinkSelector::serialLinkFailed);
    connect(&m_internet, &LinkSide::failed, this, [this] {
        if (!m_sayingGoodbye)
            tcpTearDown();
    });

    connect(&m_link, &ModuleLink::linkLost, this, [this] {
        emit linkStatusChanged(LinkStatus::NoLink);
        // Every silent tick while the port is refused comes here: keep saying why.
        emit permissionHintDue();
    });
    connect(&m_link, &ModuleLink::sessionOpening, this, [this] {
        emit linkStatusChanged(LinkStatus::Connected);
        emit sessionOpening();
    });
    connect(&m_link, &ModuleLink::sessionOpened, this,
            [this](bool remote) { setLink(remote ? Link::TcpLinked : Link::Serial); });
    connect(&m_link, &ModuleLink::sessionClosed, this,
            [this] { setLink(onInternet() ? Link::TcpSilent : Link::None); });
    connect(&m_link, &ModuleLink::dropped, this, [this](ModuleLink::EndReason why) {
        if (why != ModuleLink::EndReason::SerialPortFailed)
            return;
        emit permissionHintDue();
        setLink(Link::None);
    });

    connect(&m_internet, &RemoteConnection::connected, this, &LinkSelector::tcpConnected);
    connect(&m_internet, &RemoteConnection::attemptFailed, this, &LinkSelector::tcpAttemptFailed);
    connect(&m_internet, &RemoteConnection::lost, this, [this](const QString &detail) {
        // The supervisor's next write takes the link down.
        emit noticeRaised(Notice::ConnectionError, detail);
    });
    connect(&m_internet, &RemoteConnection::lineReceived, this, &LinkSelector::tcpLineReceived);

    // The window looks for a module from the start, every second, until a port is
    // chosen or opened.
    m_link.supervise(ModuleLink::ResumeTick, ModuleLink::Greeting::None);
}

LinkSelector::~LinkSelector()
{
    // Nothing a side says while it is taken down reaches a half-destroyed selector.
    m_serial.disconnect(this);
    m_internet.disconnect(this);
}

LinkSelector::SerialPort LinkSelector::serialPort() const
{
    const Transport &port = m_serial.port();
    return {port.address(), port.isOpen(), port.openFailure(), port.holder()};
}

void LinkSelector::setLink(Link link)
{
    if (m_linkPhase == link)
        return;
    m_linkPhase = link;
    emit linkChanged(link);
}

void LinkSelector::refreshPortList()
{
    m_ports.refresh(m_serial.port().address());
}

bool LinkSelector::loadSavedPort()
{
    if (!m_ports.loadSaved())
        return false;
    m_serial.port().setAddress(m_ports.applySaved());
    return true;
}

void LinkSelector::loadPortAtStartUp(QSettings *store)
{
    m_ports.setSettingsStore(store);
    // "COM1" selected if the system has it.
    refreshPortList();
    if (loadSavedPort())
        return;
    savePort();
    if (!loadSavedPort())
        m_serial.port().setAddress(m_ports.applySaved()); // the store cannot keep it: go on
}

void LinkSelector::selectPort(const QString &name)
{
    m_ports.addPath(name);
    m_serial.port().setAddress(name);
    refreshPortList();
}

void LinkSelector::portOpenAttempted(const QString &name, bool opened)
{
    if (opened) {
        emit portAccessChecked({});
        return;
    }
    const Transport &port = m_serial.port();
    const Transport::OpenFailure failure = port.openFailure();
    emit portAccessChecked(failure == Transport::OpenFailure::NotPermitted ? name : QString());
    emit portOpenFailed(name, failure, port.holder());
    emit permissionHintDue();
}

void LinkSelector::openSavedPort()
{
    const QString greeted = std::exchange(m_greetedPort, {});
    if (!m_serial.port().address().isEmpty())
        refreshPortList();
    const QString text = m_ports.current();
    if (text.isEmpty())
        return;
    ModuleLink::Greeting greeting = ModuleLink::Greeting::AlreadySent;
    if (!m_serial.port().isOpen() || greeted.isEmpty() || text != greeted) {
        if (!m_serial.open(text))
            return; // the supervisor keeps trying
        greeting = ModuleLink::Greeting::Send;
    }
    m_link.supervise(ModuleLink::FirstTick, greeting);
}

void LinkSelector::choosePort(const QString &name)
{
    if (m_serial.held()) {
        // Not taken: the list goes back to the port in use.
        refreshPortList();
        return;
    }
    m_ports.select(name);
    // A port that cannot be opened is not saved.
    if (m_serial.open(name))
        m_ports.save(name);
    // The previous port's module must not link this one. Over TCP the port is greeted
    // all the same; its answer is the serial side's, not the connection's.
    if (onInternet()) {
        m_link.supervise(ModuleLink::NewWayTick, ModuleLink::Greeting::None, true);
        emit permissionHintDue();
        m_serial.write(protocol::versionHandshake());
        return;
    }
    m_link.supervise(ModuleLink::NewWayTick, ModuleLink::Greeting::Send, true);
    emit permissionHintDue();
}

void LinkSelector::serialLinkFailed()
{
    refreshPortList();
    // Over TCP the serial port is not the link: losing it changes nothing else.
    if (onInternet())
        return;
    m_link.drop(ModuleLink::EndReason::SerialPortFailed);
}

void LinkSelector::sayGoodbye()
{
    m_sayingGoodbye = true;
    Transport &port = m_serial.port();
    if (port.isOpen()) {
        m_serial.write(protocol::statusReportsOff());
        port.flush();
    }
    port.close();
    // Failures ignored on the connection: the program is ending.
    if (m_internet.isOpen()) {
        m_internet.write(protocol::statusReportsOff());
        m_internet.finish();
    }
    m_sayingGoodbye = false;
}

// The module reached over the Internet: while an attempt is under way the serial
// side waits, as it would behind a blocking connect; a connection that opens wins
// the link, and one that ends gives it back to the serial side.

void LinkSelector::toggleTcp(const QString &host, const QString &portText)
{
    // The attempt is under way; the button waits for its outcome like the rest.
    if (m_linkPhase == Link::TcpConnecting)
        return;
    if (m_linkPhase == Link::None || m_linkPhase == Link::Serial)
        connectToModule(host, portText);
    else
        disconnectFromModule();
}

void LinkSelector::connectToModule(const QString &host, const QString &portText)
{
    if (m_link.state().standing != ModuleLink::Standing::Unlinked) {
        emit noticeRaised(Notice::UsbLinked, {});
        return;
    }
    if (!m_internet.connectTo(host, portText)) {
        tcpAttemptFailed();
        return;
    }
    setLink(Link::TcpConnecting);
    emit linkStatusChanged(LinkStatus::Connecting);
    // The attempt is one step: the serial side waits for its outcome, its
    // supervisor included, as it would behind a blocking connect.
    m_link.holdForAttempt(ModuleLink::Attempt::Pending);
    m_serial.hold();
}

void LinkSelector::tcpAttemptFailed()
{
    m_link.holdForAttempt(ModuleLink::Attempt::Lost);
    m_serial.release(true);
    emit noticeRaised(Notice::ConnectFailed, {});
    tcpBackToIdle();
}

void LinkSelector::tcpBackToIdle()
{
    emit linkStatusChanged(LinkStatus::NoLink);
    setLink(Link::None);
}

void LinkSelector::tcpConnected()
{
    // What the serial port received meanwhile is traced now, but the connection has
    // won: nothing it said counts towards the link (a USB module's version reply must
    // not link the TCP session).
    m_link.holdForAttempt(ModuleLink::Attempt::Won);
    m_serial.release(false);
    m_link.moveTo(&m_internet, ModuleLink::EndReason::TcpConnected,
                  ModuleLink::Reset::IfSessionOpen);
    setLink(Link::TcpCommunicating);
    emit linkStatusChanged(LinkStatus::Communicating);
    m_link.supervise(ModuleLink::NewWayTick, ModuleLink::Greeting::Send);
}

void LinkSelector::disconnectFromModule()
{
    if (!m_internet.finishWith(protocol::statusReportsOff())) {
        emit noticeRaised(Notice::ConnectionError, m_internet.errorText());
        return;
    }
    // Reset while still remote: the console keeps its state.
    m_link.moveTo(&m_serial, ModuleLink::EndReason::TcpEndedByUser,
                  ModuleLink::Reset::BeforeSwitch);
    // With the Internet link gone, a module plugged into USB is looked for again.
    m_link.supervise(ModuleLink::ResumeTick, ModuleLink::Greeting::None);
    emit linkStatusChanged(LinkStatus::NoLink);
    emit noticeRaised(Notice::ConnectionFinished, {});
    setLink(Link::None);
}

void LinkSelector::tcpTearDown()
{
    m_internet.close();
    m_link.moveTo(&m_serial, ModuleLink::EndReason::TcpWriteFailed, ModuleLink::Reset::AfterSwitch);
    m_link.supervise(ModuleLink::ResumeTick, ModuleLink::Greeting::None);
    tcpBackToIdle();
}
