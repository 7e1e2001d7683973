#include "principal.h"

#include "consolecontroller.h"
#include "consoletools.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

StatusScreenWidgets statusScreenOf(const PrincipalUi &u)
{
    StatusScreenWidgets w;
    w.LEst = {u.LEst1, u.LEst2, u.LEst3, u.LEst4, u.LEst5, u.LEst6};
    w.LLocActual = u.LLocActual;
    w.LGPRS = u.LGPRS;
    w.LIP = u.LIP;
    w.GCobertura = u.GCobertura;
    w.LCob = u.LCob;
    w.LAlim = u.LAlim;
    w.LEstat = u.LEstat;
    w.pictures = {u.IConfigurant, u.IEscoltant, u.IConnectat, u.IApp};
    w.MInformacio = u.MInformacio;
    return w;
}

TrafficConsoleWidgets consoleOf(const PrincipalUi &u)
{
    TrafficConsoleWidgets w;
    w.PPortSerie = u.PPortSerie;
    w.MInformacio = u.MInformacio;
    w.REPortserie = u.REPortserie;
    w.EEnviarArdelo = u.EEnviarArdelo;
    w.BEnviarArdelo = u.BEnviarArdelo;
    w.EEnviarModul = u.EEnviarModul;
    w.BEnviarModul = u.BEnviarModul;
    w.BInfo = u.BInfo;
    w.BGsm = u.BGsm;
    w.BUart = u.BUart;
    w.BTest = u.BTest;
    w.BEsborrarREportSerie = u.BEsborrarREportSerie;
    return w;
}

} // namespace

// Attaches the status screen and traffic console to the window's controls.
void TFPrincipal::attachStatusAndConsole()
{
    auto *controller = new ConsoleController(statusScreenOf(m_ui), consoleOf(m_ui), ModuleIP,
                                             ModulePort, m_session->sender(), this);
    StatusScreen &screen = controller->statusScreen();
    TrafficConsole &console = controller->console();

    m_session->consumers().Llegir_Inf = [this, &screen] { screen.Llegir_Inf(link().ReplyLine); };

    const PrincipalUi &u = m_ui;
    connect(u.BBUSB, &QToolButton::clicked, controller, [&console] { console.BBUSBClick(); });
    connect(u.BInfoSMS, &QToolButton::clicked, controller,
            [controller] { controller->BInfoSMSClick(); });

    const struct {
        QPushButton *button;
        void (TrafficConsole::*handler)();
    } buttons[] = {
        {u.BEnviarArdelo, &TrafficConsole::BEnviarArdeloClick},
        {u.BEnviarModul, &TrafficConsole::BEnviarModulClick},
        {u.BInfo, &TrafficConsole::BInfoClick},
        {u.BGsm, &TrafficConsole::BGsmClick},
        {u.BUart, &TrafficConsole::BUartClick},
        {u.BTest, &TrafficConsole::BTestClick},
        {u.BEsborrarREportSerie, &TrafficConsole::BEsborrarREportSerieClick},
    };
    for (const auto &b : buttons)
        connect(b.button, &QPushButton::clicked, controller,
                [&console, handler = b.handler] { (console.*handler)(); });

    ConsoleTools::Widgets tools;
    tools.window = this;
    tools.page = u.PPortSerie;
    tools.pages = QList<QWidget *>{u.PEstat, u.PPortSerie, u.REMemo};
    tools.trace = u.REPortserie;
    tools.logButton = u.BRegistre;
    tools.clearButton = u.BEsborrarREportSerie;
    tools.moduleBox = u.EEnviarArdelo;
    tools.moduleSend = u.BEnviarArdelo;
    tools.gsmBox = u.EEnviarModul;
    tools.gsmSend = u.BEnviarModul;
    auto *consoleTools = new ConsoleTools(tools, *m_session, controller);
    consoleTools->showWarning = [this](const QString &text) {
        showMessage(QMessageBox::Warning, text);
    };
}
