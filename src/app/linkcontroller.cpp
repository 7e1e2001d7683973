#include "linkcontroller.h"

#include "busycursor.h"
#include "colours.h"
#include "driverinstall.h"
#include "portcombobox.h"
#include "principal.h"
#include "protocol.h"
#include "serialtransport.h"
#include "settingsstore.h"
#include "statuspanels.h"
#include "tracewriter.h"

#include "operatorgrid.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSettings>

#include <QTextEdit>
#include <QToolButton>
#include <utility>

namespace {
constexpr quint16 ModuleVendorId = 0xc251;
constexpr quint16 ModuleProductId = 0x2405;
const QString NoLink = QStringLiteral("SIN CONEXION");
} // namespace

LinkController::LinkController(TFPrincipal &window, QStringList extraPorts)
    : QObject(&window), m_window(window), m_port(*window.ComPort),
      m_extraPorts(std::move(extraPorts)), m_sender(window.link()),
      m_assembler(
          window.link(),
          [this](int colour, const QString &text) {
              Escriure_REPortserie(m_window.ui().REPortserie, colour, text);
          },
          [this](const QString &line) {
              routeReplyLine(m_window.link(), line, m_consumers, LinkKind::Serial);
          }),
      m_supervisor(window.link(), *window.TimerCircuit, m_sender, *this)
{
    m_sender.setSerialWriter([this](const QString &text) { escriu_port(text); });

    connect(&m_port, &SerialTransport::bytesReceived, this, [this](const QByteArray &bytes) {
        if (serialSideHeld())
            m_heldInput += bytes;
        else
            m_assembler.ComPortRxChar(bytes);
    });
    // A pulled cable ends the serial link as a failed write does; the supervisor
    // reopens the port when it is back, and links again only on a version reply.
    connect(&m_port, &SerialTransport::deviceLost, this, [this] { portLost(); });
    connect(window.TimerCircuit, &IntervalTimer::timeout, this,
            [this] { m_supervisor.TimerCircuitTimer(); });

    const PrincipalUi &ui = window.ui();
    connect(ui.CCBPort, &QComboBox::activated, this, [this] { CCBPortChange(); });
    connect(ui.CCBPort, &PortComboBox::aboutToShowPopup, this, [this] { CCBPortDropDown(); });
    connect(ui.BBLlegirEstat, &QToolButton::clicked, this, [this] { BBLlegirEstatClick(); });
    connect(ui.Programar1, &QAction::triggered, this, [this] { BBLlegirEstatClick(); });

    // The list is filled when the window is built: "COM1" selected if the system has it.
    refreshPortList();
}

QString LinkController::defaultPortName()
{
    const auto ports = SerialTransport::availablePorts();
    for (const QSerialPortInfo &info : ports)
        if (info.hasVendorIdentifier() && info.vendorIdentifier() == ModuleVendorId
            && info.hasProductIdentifier() && info.productIdentifier() == ModuleProductId)
            return info.portName();
    return QStringLiteral("COM1");
}

void LinkController::setStatus(const QString &panel0, const QString &panel1)
{
    StatusPanels *bar = m_window.ui().SBEstat;
    bar->setPanelText(0, panel0);
    bar->setPanelText(1, panel1);
    bar->repaint();
}

void LinkController::refreshPortList()
{
    QComboBox *list = m_window.ui().CCBPort;
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(SerialTransport::availablePortNames(m_extraPorts));
    list->setCurrentIndex(list->findText(m_port.portName()));
}

bool LinkController::refreshPortList(QString &text)
{
    refreshPortList();
    text = m_window.ui().CCBPort->currentText();
    return true;
}

void LinkController::applySavedPortName()
{
    LinkState &link = m_window.link();
    QComboBox *list = m_window.ui().CCBPort;
    m_port.setPortName(link.SavedPortName);
    const int listed = list->findText(link.SavedPortName);
    if (listed >= 0) {
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(listed);
    }
    m_port.setPortName(list->currentText());
}

bool LinkController::LLegirConfigInicial()
{
    LinkState &link = m_window.link();
    link.SavedPortName = savedPortName(link.SettingsStore);
    if (link.SavedPortName.isEmpty()) {
        link.SavedPortName = defaultPortName();
        return false;
    }
    applySavedPortName();
    return true;
}

void LinkController::GuardarConfigInicial()
{
    QSettings *store = m_window.link().SettingsStore;
    if (!store)
        return;
    store->setValue(QLatin1String(PortSettingName), m_window.link().SavedPortName);
    store->sync();
}

void LinkController::loadPortAtStartUp()
{
    if (LLegirConfigInicial())
        return;
    GuardarConfigInicial();
    if (!LLegirConfigInicial())
        applySavedPortName(); // the store cannot keep it: go on with the default
}

void LinkController::selectPort(const QString &name)
{
    if (!m_extraPorts.contains(name))
        m_extraPorts << name;
    m_port.setPortName(name);
    refreshPortList();
}

bool LinkController::openPort(const QString &name)
{
    m_permissionDenied = false;
    if (m_port.open(name)) {
        emit portAccessChecked({}, {});
        return true;
    }
    // The usual first-day problem on Linux: the port belongs to a group the user is
    // not in. Say so, and where the fix is. With our rule already in place the user is
    // not at the machine's seat (SSH, no logind), and only the device's group helps.
    m_permissionDenied = m_port.port().error() == QSerialPort::PermissionError;
    if (m_permissionDenied) {
        m_ruleInstalled = !driverinstall::installedRule().isEmpty();
        m_deviceGroup = driverinstall::owningGroup(driverinstall::deviceNode(name));
    }
    emit portAccessChecked(m_permissionDenied ? name : QString(), m_deviceGroup);
    showPermissionHint();
    return false;
}

void LinkController::showPermissionHint()
{
    if (m_permissionDenied)
        m_window.ui().SBEstat->setPanelText(
            1, driverinstall::permissionHint(m_port.portName(), m_ruleInstalled, m_deviceGroup));
}

void LinkController::openSavedPort(const QString &greeted)
{
    LinkState &link = m_window.link();
    if (!m_port.portName().isEmpty())
        refreshPortList();
    const QString text = m_window.ui().CCBPort->currentText();
    if (text.isEmpty())
        return;
    if (m_port.isOpen() && !greeted.isEmpty() && text == greeted) {
        link.PendingCommand = protocol::VersionPrefix.toString(); // its answer is on the way
    } else {
        if (!openPort(text))
            return; // the supervisor keeps trying
        m_sender.sendHandshake();
    }
    link.RetryCount = LinkState::FullRetries;
    link.ReplyLine.clear();
    m_window.TimerCircuit->setInterval(100);
}

void LinkController::holdSerialSide(bool hold)
{
    m_sender.setHeld(hold);
    if (hold || m_heldInput.isEmpty())
        return;
    const QByteArray input = std::exchange(m_heldInput, {});
    m_assembler.ComPortRxChar(input);
}

void LinkController::CCBPortChange()
{
    if (serialSideHeld()) {
        // Not taken: the list goes back to the port in use.
        refreshPortList();
        return;
    }
    LinkState &link = m_window.link();
    const QString text = m_window.ui().CCBPort->currentText();
    // A port that cannot be opened is not saved.
    if (openPort(text)) {
        link.SavedPortName = text;
        GuardarConfigInicial();
    }
    m_window.Esborra_Camps();
    showPermissionHint();
    link.SessionOpen = false;
    link.PendingCommand = protocol::VersionPrefix.toString();
    escriu_port(protocol::versionHandshake());
    link.RetryCount = LinkState::FullRetries;
    link.ReplyLine.clear();
    link.VersionReply.clear(); // the previous port's module must not link this one
    m_window.TimerCircuit->setInterval(500);
}

void LinkController::CCBPortDropDown()
{
    refreshPortList();
}

void LinkController::escriu_port(const QString &text)
{
    if (m_port.write(text))
        return;
    serialLinkFailed();
}

void LinkController::serialLinkFailed()
{
    m_port.close();
    refreshPortList();
    m_window.link().DeviceLinked = false;
    m_window.Esborra_Camps();
    showPermissionHint();
    emit serialLinkEnded();
}

void LinkController::portLost()
{
    // Over TCP the serial port is not the link: losing it changes nothing else.
    if (m_window.link().RemoteMode) {
        refreshPortList();
        return;
    }
    serialLinkFailed();
}

void LinkController::BBLlegirEstatClick()
{
    const PrincipalUi &ui = m_window.ui();
    TFPrincipal::bringToFront(ui.PEstat);
    m_sender.send(protocol::statusReportsOn());
    setCaptionColour(ui.BInfo, fromToolkitColour(ToolkitColour::Red));
    ui.BBLlegirEstat->setFocus();
}

void LinkController::sayGoodbye()
{
    if (m_port.isOpen()) {
        escriu_port(protocol::statusReportsOff());
        m_port.port().flush();
    }
    m_port.close();
}

void LinkController::restoreCursor()
{
    BusyCursor::restore();
}

bool LinkController::serialPortOpen()
{
    return m_port.isOpen();
}

void LinkController::openSerialPort()
{
    openPort(m_port.portName());
}

void LinkController::showPortUnreachable()
{
    m_window.ui().SBEstat->setPanelText(1, QStringLiteral(" No se puede acceder al puerto :")
                                               + m_port.portName());
}

void LinkController::showLinked(const QByteArray &versionTitle)
{
    m_window.ui().LTitol->setText(QString::fromLatin1(versionTitle));
    m_window.setWindowTitle(linkedWindowTitle(versionTitle));
}

void LinkController::showLinkLost()
{
    setStatus(NoLink, QString());
    // Every silent tick while the port is refused comes here: keep saying why.
    showPermissionHint();
}

void LinkController::openSession()
{
    const PrincipalUi &ui = m_window.ui();
    setStatus(QStringLiteral("CONECTADO"), QString());
    for (QWidget *w : {static_cast<QWidget *>(ui.BBLlegir), static_cast<QWidget *>(ui.BBGravar)})
        w->setEnabled(true);
    for (QAction *a : {ui.MIILlegir, ui.MIIGravar, ui.MIIOperadores})
        a->setEnabled(true);
    for (QWidget *w :
         {static_cast<QWidget *>(ui.CBBaudrate), static_cast<QWidget *>(ui.EPort),
          static_cast<QWidget *>(ui.EPasSMS), static_cast<QWidget *>(ui.SGOperadores),
          static_cast<QWidget *>(ui.PServidorAPP), static_cast<QWidget *>(ui.PIPReceptora)})
        w->setEnabled(true);
    m_window.Inicialitza_PEstat();
    const LinkState &link = m_window.link();
    const bool remote = link.RemoteMode;
    m_sender.send(protocol::statusReportsOn());
    // A failed write has just taken the link down and reset the window: there is no
    // session to open, and the read-back would go out on the other transport.
    if (link.RemoteMode != remote || !link.DeviceLinked)
        return;
    if (remote) {
        setPanelColour(ui.PIP, fromToolkitColour(ToolkitColour::Lime));
        ui.BBConectarRemot->setText(QStringLiteral("CONECTADO"));
        ui.BBUSB->hide();
    } else {
        setPanelColour(ui.PUSB, fromToolkitColour(ToolkitColour::Lime));
    }
    setCaptionColour(ui.BInfo, fromToolkitColour(ToolkitColour::Red));
    if (BBLlegirClick)
        BBLlegirClick();
}

void LinkController::closeSession()
{
    m_window.Esborra_Camps();
}
