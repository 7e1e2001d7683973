#pragma once

#include "linkselector.h"
#include "operatortable.h"
#include "principalui.h"
#include "startoptions.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

struct ProgrammingParts;
class StatusScreen;
class QSettings;

// The program's one window. It owns every control and the link to the module for the
// whole run, and binds the two: the link's signals become texts, colours and enabled
// flags, the controls' clicks become calls on it. Behaviour that
// belongs to the programming and the status code is attached to the controls, by
// name, through ui(); nothing below the window holds a reference to it.
class JournalTools;
class DraftKeeper;
class DraftBar;

class TFPrincipal : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 653;
    static constexpr int ClientHeight = 573;

    explicit TFPrincipal(const StartOptions &options = {}, QWidget *parent = nullptr);
    ~TFPrincipal() override;

    const PrincipalUi &ui() const { return m_ui; }
    LinkSelector &linkSelector() { return *m_selector; }

    ProgrammingParts &programming() { return *m_programming; }
    // The journal's part of the "Programación" menu.
    JournalTools &journalTools() { return *m_journal; }
    DraftKeeper &drafts() { return *m_drafts; }
    DraftBar &draftBar() { return *m_draftBar; }

    // Message boxes go through here, so tests can watch them. The default is a
    // window-modal box that does not stop the event loop.
    std::function<void(QMessageBox::Icon, const QString &)> showMessage;

    // How the window names a parameter ("120") or an operator cell ("A13") to the user.
    QString itemCaption(const QString &name) const;

    // Start-up and shut-down.
    void FormActivate();
    void FormDestroy();

    // The operator list.
    void MIIOperadoresClick();
    void BBLlegirOpClick();
    void BBSortirOpClick();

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
    // The pages that share the page area (status screen, console, help).
    static constexpr char PageProperty[] = "page";
    // Shows a floating panel and puts it on top, as opening one always does.
    static void showInFront(QWidget *panel);

    static QString defaultTitle();
    // The title while a module is linked, from its version text (ISO-8859-1).
    static QString linkedTitle(const QByteArray &versionTitle);

protected:
    void showEvent(QShowEvent *event) override;
    // Tab and Shift+Tab pass over what a page or panel in front covers.
    bool focusNextPrevChild(bool next) override; // principal_access.cpp
    // Enter presses the button that has the keyboard, as Space does.
    void keyPressEvent(QKeyEvent *event) override; // principal_access.cpp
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
    // The offer of changes kept from before a lost link, over the programming title.
    void buildDraftBar();
    void setTabOrders();
    void nameControls(); // principal_access.cpp
    void connectWindowCommands();

    void FormCreate(const StartOptions &options);
    // Behaviour that other subsystems attach to the controls, each in a file of its own.
    void attachSession();                        // principal_link.cpp
    void BBLlegirEstatClick();                   // principal_link.cpp
    void showPermissionHint();                   // principal_link.cpp
    void showLinkPhase(LinkSelector::Link link); // principal_link.cpp
    void attachStatusAndConsole();               // principal_status.cpp
    void attachDriverInstaller();                // principal_driver.cpp
    void attachProgramming();                    // principal_params.cpp
    void attachWizards();                        // principal_wizards.cpp
    void attachOperatorList();                   // principal_operators.cpp

    PrincipalUi m_ui;
    LinkSelector *m_selector = nullptr;
    StatusScreen *m_statusScreen = nullptr; // the console controller's
    JournalTools *m_journal = nullptr;
    // Why the history stopped the pass under way, for its report.
    QString m_historyStop;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ProgrammingParts> m_programming;
    // After the programming parts: gone before them, saving what is pending first.
    std::unique_ptr<DraftKeeper> m_drafts;
    DraftBar *m_draftBar = nullptr;
    bool m_destroyed = false;
    bool m_centred = false;
    bool m_firstActivation = true;
    // Why the selected port could not be opened, when the system refused it.
    bool m_portRefused = false;
    // Another program holds the selected port: what the status bar says of it.
    QString m_portBusy;
    static const QString PortBusyText; // "%1" the port
    bool m_ruleInstalled = false;
    QString m_deviceGroup;
};
