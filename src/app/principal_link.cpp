// The link to the module bound to the window: what the link says becomes texts,
// colours and enabled flags; what the user does with the link's controls becomes
// calls on it.
#include "principal.h"
#include "tracecolours.h"

#include "colours.h"
#include "driverinstall.h"
#include "linktexts.h"
#include "operatorgrid.h"
#include "portcombobox.h"
#include "programmingparts.h"
#include "protocol.h"
#include "serialtransport.h"
#include "statuspanels.h"
#include "traceview.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// The %1 takes the port name in the portOpenFailed handler; showPermissionHint later puts the
// finished text in the status bar.
const QString TFPrincipal::PortBusyText =
    QStringLiteral("El puerto %1 está en uso por otro programa");

// Wires both directions once. The selector and the controls must exist beforehand, since they are
// dereferenced here, while m_programming is touched only when a signal arrives. The handlers read
// m_ui and m_selector at the time of the event, so they capture nothing but this.
void TFPrincipal::attachSession()
{
    LinkSelector &s = *m_selector;
    const PrincipalUi &u = m_ui;

    connect(&s, &LinkSelector::linkStatusChanged, this, [this](LinkSelector::LinkStatus status) {
        using Status = LinkSelector::LinkStatus;
        // NoLink leaves the switch for the final return, so a value outside the four cases also
        // reads as no link. Connected and NoLink give an empty second text, which wipes whatever
        // hint panel 1 was showing.
        const auto [panel0, panel1] = [status]() -> std::pair<QString, QString> {
            switch (status) {
            case Status::Connecting:
                return {linktexts::Connecting, linktexts::ConnectingDetail};
            case Status::Communicating:
                return {linktexts::Communicating, linktexts::CommunicatingDetail};
            case Status::Connected:
                return {linktexts::Connected, {}};
            case Status::NoLink:
                break;
            }
            return {linktexts::NoLink, {}};
        }();
        m_ui.SBEstat->setPanelText(0, panel0);
        m_ui.SBEstat->setPanelText(1, panel1);
        // repaint() draws at once instead of waiting for the event loop, so the text is visible
        // even if blocking work follows.
        m_ui.SBEstat->repaint();
    });
    const auto showPorts = [this](const QStringList &names, const QString &current) {
        QComboBox *list = m_ui.CCBPort;
        // Clearing and refilling move the current index; blocked signals keep listeners from
        // taking that for a choice.
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(names);
        // findText gives -1 when the current port is not among the names, which leaves the list
        // with nothing selected rather than on a wrong port.
        list->setCurrentIndex(list->findText(current));
    };
    connect(&s, &LinkSelector::portListChanged, this, showPorts);
    connect(&s, &LinkSelector::portAccessChecked, this, [this](const QString &refusedPort) {
        // The usual first-day problem on Linux: the port belongs to a group the user is
        // not in. With our rule already in place the user is not at the machine's seat
        // (SSH, no logind), and only the device's group helps.
        m_portRefused = !refusedPort.isEmpty();
        // Each access check drops the earlier busy text, so a busy report survives only if it
        // arrives after the check.
        m_portBusy.clear();
        // The rule and the group are looked up only for a refused port and keep their old values
        // otherwise, so they mean something only while m_portRefused is true.
        // attachDriverInstaller's handler of this same signal passes m_deviceGroup on; Qt runs
        // slots in connection order, so this one has to be connected first for the group to be
        // current.
        if (m_portRefused) {
            m_ruleInstalled = !driverinstall::installedRule().isEmpty();
            m_deviceGroup = driverinstall::owningGroup(driverinstall::deviceNode(refusedPort));
        }
    });
    // A port another program holds is said as such, never as a rights problem.
    connect(&s, &LinkSelector::portOpenFailed, this,
            [this](const QString &port, Transport::OpenFailure failure, const QString &holder) {
                if (failure != Transport::OpenFailure::Busy)
                    return;
                // With port "ttyS0" and holder "abc" the text ends "El puerto ttyS0 está en uso
                // por otro programa (abc)"; an empty holder leaves out the brackets.
                m_portBusy = PortBusyText.arg(port);
                if (!holder.isEmpty())
                    m_portBusy += QStringLiteral(" (%1)").arg(holder);
            });
    connect(&s, &LinkSelector::permissionHintDue, this, [this] { showPermissionHint(); });
    connect(&s.moduleLink(), &ModuleLink::linked, this, [this](const QByteArray &versionTitle) {
        m_ui.LTitol->setText(QString::fromLatin1(versionTitle));
        setWindowTitle(linkedTitle(versionTitle));
    });
    connect(&s, &LinkSelector::linkChanged, this, &TFPrincipal::showLinkPhase);
    // The counterpart of Esborra_Camps, which disables these same controls: one added here needs
    // its line there, or it stays usable after the link is gone.
    connect(&s, &LinkSelector::sessionOpening, this, [this] {
        const PrincipalUi &u = m_ui;
        for (QWidget *w : {static_cast<QWidget *>(u.BBLlegir), static_cast<QWidget *>(u.BBGravar)})
            w->setEnabled(true);
        for (QAction *a : {u.MIILlegir, u.MIIGravar, u.MIIOperadores})
            a->setEnabled(true);
        // These three go through the configuration, not the widgets, and must match the tags
        // Esborra_Camps disables.
        for (int tag : {ModuleConfig::SpeedTag, 120, 180})
            m_programming->config().setEnabled(tag, true);
        for (QWidget *w :
             {static_cast<QWidget *>(u.SGOperadores), static_cast<QWidget *>(u.PServidorAPP),
              static_cast<QWidget *>(u.PIPReceptora)})
            w->setEnabled(true);
        // Blanks the status readings, so none from an earlier session remain, and enables the
        // console's inputs.
        Inicialitza_PEstat();
    });
    connect(&s.moduleLink(), &ModuleLink::sessionOpened, this,
            [this] { setCaptionColour(m_ui.BInfo, fromToolkitColour(ToolkitColour::Red)); });
    connect(&s.moduleLink(), &ModuleLink::resetRequested, this, [this] { Esborra_Camps(); });
    connect(&s, &LinkSelector::traceLine, this, [this](TraceKind kind, const QString &text) {
        Escriure_REPortserie(m_ui.REPortserie, traceColour(kind), text);
    });
    connect(&s, &LinkSelector::noticeRaised, this,
            [this](LinkSelector::Notice notice, const QString &detail) {
                using Notice = LinkSelector::Notice;
                // showMessage is looked up at each notice, so a replacement installed after this
                // wiring still takes effect.
                switch (notice) {
                case Notice::UsbLinked:
                    showMessage(QMessageBox::Warning, linktexts::UsbLinked);
                    return;
                case Notice::ConnectFailed:
                    showMessage(QMessageBox::Critical, linktexts::ConnectFailed);
                    return;
                case Notice::ConnectionFinished:
                    showMessage(QMessageBox::Information, linktexts::ConnectionFinished);
                    return;
                case Notice::ConnectionError:
                    showMessage(QMessageBox::Critical,
                                detail.isEmpty() ? linktexts::NoConnection : detail);
                    return;
                }
            });

    // activated comes only from the user's choice, not from setCurrentIndex, so refilling the list
    // cannot choose a port.
    connect(u.CCBPort, &QComboBox::activated, this,
            [this] { m_selector->choosePort(m_ui.CCBPort->currentText()); });
    // The refreshed names come back through portListChanged, which refills the list.
    connect(u.CCBPort, &PortComboBox::aboutToShowPopup, this,
            [this] { m_selector->refreshPorts(); });
    connect(u.BBLlegirEstat, &QToolButton::clicked, this, [this] { BBLlegirEstatClick(); });
    connect(u.MIEstado, &QAction::triggered, this, [this] { BBLlegirEstatClick(); });
    // One button both connects and disconnects; showLinkPhase keeps its caption in step with the
    // link.
    connect(u.BBConectarRemot, &QPushButton::clicked, this,
            [this] { m_selector->toggleTcp(m_ui.EIPRemot->text(), m_ui.EPortRemot->text()); });

    // The list as the selector built it, before the window was there to be told.
    showPorts(s.portChoice().names(), s.portChoice().current());
}

// The page is raised before the request goes out, and the focus moves last, to the button, also
// when the menu entry started this.
void TFPrincipal::BBLlegirEstatClick()
{
    bringToFront(m_ui.PEstat);
    m_selector->moduleLink().send(protocol::statusReportsOn());
    setCaptionColour(m_ui.BInfo, fromToolkitColour(ToolkitColour::Red));
    m_ui.BBLlegirEstat->setFocus();
}

void TFPrincipal::showPermissionHint()
{
    // Busy wins over refused, as rights would not free a port in use. With neither, panel 1 keeps
    // its text.
    if (!m_portBusy.isEmpty())
        m_ui.SBEstat->setPanelText(1, m_portBusy);
    else if (m_portRefused)
        m_ui.SBEstat->setPanelText(1,
                                   driverinstall::permissionHint(m_selector->serialPort().name,
                                                                 m_ruleInstalled, m_deviceGroup));
}

// Each phase sets only what changes, relying on the phases before it and on Esborra_Camps for the
// rest.
void TFPrincipal::showLinkPhase(LinkSelector::Link link)
{
    using Link = LinkSelector::Link;
    const PrincipalUi &u = m_ui;
    switch (link) {
    case Link::None:
        u.BBConectarRemot->setText(QStringLiteral("Conectar"));
        setPanelColour(u.PIP, fromToolkitColour(ToolkitColour::Red));
        break;
    case Link::TcpConnecting:
        u.BBConectarRemot->setText(QStringLiteral("Conectando"));
        setPanelColour(u.PIP, fromToolkitColour(ToolkitColour::Orange));
        break;
    // The panel keeps the orange of TcpConnecting.
    case Link::TcpCommunicating:
        u.BBConectarRemot->setText(QStringLiteral("Comunicando"));
        break;
    case Link::TcpLinked:
        setPanelColour(u.PIP, fromToolkitColour(ToolkitColour::Lime));
        u.BBConectarRemot->setText(QStringLiteral("CONECTADO"));
        // Stays hidden until Esborra_Camps shows it again; the None phase does not.
        u.BBUSB->hide();
        break;
    case Link::TcpSilent:
        // The connection stays open: the reset that follows shows the module gone.
        break;
    case Link::Serial:
        setPanelColour(u.PUSB, fromToolkitColour(ToolkitColour::Lime));
        break;
    }
}
