#pragma once

#include "linkstate.h"
#include "operatortable.h"
#include "principalui.h"
#include "startoptions.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class IntervalTimer;
class LinkController;
class TcpLink;
struct ProgrammingParts;
class QSettings;
class SerialTransport;

// The program's one window. It owns every control, the serial port object, the
// three protocol timers and the link state for the whole run. Behaviour that
// belongs to the link, the programming and the status code is attached to the
// controls from outside, by name, through ui(); this class only builds the window
// and carries the operations that are the window's own.
class TFPrincipal : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 653;
    static constexpr int ClientHeight = 573;

    explicit TFPrincipal(const StartOptions &options = {}, QWidget *parent = nullptr);
    ~TFPrincipal() override;

    const PrincipalUi &ui() const { return m_ui; }
    LinkState &link() { return m_link; }
    const LinkState &link() const { return m_link; }

    // Non-visual members. Their timeouts and the port's signals are connected by
    // the link and programming code.
    SerialTransport *const ComPort;
    IntervalTimer *const TimerCircuit; // link supervisor: running, 1000 ms
    IntervalTimer *const TimerGravar;  // write sequencer: stopped, 100 ms
    IntervalTimer *const TimerTCP;     // TCP poll: stopped, 3000 ms

    QString ModuleIP;
    QString ModulePort;
    OperatorTable OperatorSnapshot;

    LinkController &linkController() { return *m_linkController; }
    ProgrammingParts &programming() { return *m_programming; }
    TcpLink &tcpLink() { return *m_tcpLink; }

    // The module's GPRS port as last read back or confirmed, shown beside its IP.
    void showModulePort(const QString &port);

    // Start-up and shut-down.
    void FormActivate();
    void FormDestroy();

    // The operator list.
    void MIIOperadoresClick();
    void BBLlegirOpClick();
    void BBSortirOpClick();
    void Llegir_LlistaOper();

    // Window operations.
    void InicialitzaHint();
    void Esborra_Camps();
    void Inicialitza_PEstat();
    void Inicialitza_PPortserie();
    void BBInfoClick();
    void MIISortirClick();

    // Puts a page or a floating panel on top of its siblings; open floating panels
    // (those carrying FloatingPanelProperty) stay above the pages.
    static void bringToFront(QWidget *widget);
    static constexpr char FloatingPanelProperty[] = "floatingPanel";
    // Shows a floating panel and puts it on top, as opening one always does.
    static void showInFront(QWidget *panel);

    static QString defaultTitle();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildProgrammingArea();
    void buildTcpPanel();
    void buildUsbPanel();
    void buildServerGroup();
    void buildCraGroup();
    void buildButtonColumn();
    void buildPages();
    void buildStatusScreen();
    void buildModemGroup();
    void buildCircuitGroup();
    void buildConsole();
    void buildFloatingPanels();
    void buildStatusBar();
    void buildMenu();
    void setTabOrders();
    void connectWindowCommands();

    void FormCreate(const StartOptions &options);
    // Behaviour that other subsystems attach to the controls, each in a file of its own.
    void attachStatusAndConsole(); // principal_status.cpp
    void attachDriverInstaller();  // principal_driver.cpp
    void attachProgramming();      // principal_params.cpp
    void attachWizards();          // principal_wizards.cpp
    void attachOperatorList();     // principal_operators.cpp

    PrincipalUi m_ui;
    LinkState m_link;
    std::unique_ptr<QSettings> m_settings;
    LinkController *m_linkController = nullptr;
    TcpLink *m_tcpLink = nullptr;
    std::unique_ptr<ProgrammingParts> m_programming;
    bool m_destroyed = false;
    bool m_centred = false;
    QString m_greetedPortName; // the port greeted before the window existed
};
