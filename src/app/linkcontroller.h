#pragma once

#include "lineassembler.h"
#include "linksupervisor.h"
#include "replyrouter.h"
#include "requestsender.h"

#include <QObject>
#include <QStringList>

#include <functional>

class TFPrincipal;
class SerialTransport;

// The window's side of the serial link: the port list, the saved port name, opening
// and writing the port, feeding what arrives to the assembler and the router, and
// the supervisor's effects on the window.
class LinkController : public QObject, public SupervisorHost {
    Q_OBJECT
public:
    // `extraPorts` are paths the system does not enumerate (pseudo-terminals).
    LinkController(TFPrincipal &window, QStringList extraPorts);

    RequestSender &sender() { return m_sender; }
    ReplyConsumers &consumers() { return m_consumers; }
    LineAssembler &assembler() { return m_assembler; }
    LinkSupervisor &supervisor() { return m_supervisor; }

    // Starts the parameter read-back; attached by the programming code.
    std::function<void()> BBLlegirClick;

    bool LLegirConfigInicial();
    void GuardarConfigInicial();
    // Loads the saved port name, storing the default on a first run; never loops on a
    // store that cannot keep the value.
    void loadPortAtStartUp();
    // Opens the port the list shows and says hello to the module.
    // `greeted`: the port already open and sent the handshake before the window was built.
    void openSavedPort(const QString &greeted = {});
    // Selects a port by name (e.g. one given on the command line) for this run.
    void selectPort(const QString &name);

    // While a TCP connection attempt is pending the serial side waits: nothing is
    // sent, what the port receives is kept and routed when the hold ends, and a port
    // change is not taken.
    void holdSerialSide(bool hold);
    bool serialSideHeld() const { return m_sender.held(); }

    void CCBPortChange();
    void CCBPortDropDown();
    void escriu_port(const QString &text);
    void BBLlegirEstatClick();
    // The goodbye at exit: reports off, port closed.
    void sayGoodbye();

    // SupervisorHost
    void restoreCursor() override;
    bool refreshPortList(QString &text) override;
    bool serialPortOpen() override;
    void openSerialPort() override;
    void showPortUnreachable() override;
    void showLinked(const QByteArray &versionTitle) override;
    void showLinkLost() override;
    void openSession() override;
    void closeSession() override;

    // The name offered on a first run: the module's port when it is plugged in,
    // else "COM1".
    static QString defaultPortName();

signals:
    // After every attempt to open a port: the port refused for lack of permission and
    // the group that owns its device node, or empty when the attempt was not refused.
    void portAccessChecked(const QString &refusedPort, const QString &group);
    // The serial link failed (a refused write, the device gone) and was reset.
    void serialLinkEnded();

private:
    bool openPort(const QString &name);
    // A write refused or the device gone: the port closed, the window disconnected.
    void serialLinkFailed();
    void portLost();
    void showPermissionHint();
    void refreshPortList();
    void applySavedPortName();
    void setStatus(const QString &panel0, const QString &panel1);

    TFPrincipal &m_window;
    SerialTransport &m_port;
    QStringList m_extraPorts;
    RequestSender m_sender;
    ReplyConsumers m_consumers;
    LineAssembler m_assembler;
    LinkSupervisor m_supervisor;
    bool m_permissionDenied = false;
    bool m_ruleInstalled = false;
    QByteArray m_heldInput;
    QString m_deviceGroup;
};
