/*
 * Creates the ConsoleController and wires the status page, the signal history and the traffic
 * console to the window's controls. Two helpers copy control pointers from m_ui into plain
 * structs, which is how the controller learns what it works on. From then on a statusReport line
 * goes first into the signal history and then to the status screen, and the plot is repainted if
 * its panel is showing. The attach step uses m_ui, m_programming and m_selector at once, so they
 * must be set up before it runs.
 */
#include "principal.h"

#include "programmingparts.h"

#include "consolecontroller.h"
#include "consoletools.h"
#include "gauge.h"
#include "signalplot.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Shows the history panel on top when the user clicks what it watches.
class HistoryOpener : public QObject {
public:
    HistoryOpener(QWidget *panel, QObject *parent) : QObject(parent), m_panel(panel) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Acts on the release of the left button only. The event then goes on to the base filter,
        // which returns false, so the watched widget still receives its own mouse events.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            TFPrincipal::showInFront(m_panel);
            // New readings do not repaint the plot while the panel is hidden, so it is asked to
            // redraw once shown. The lookup depends on the objectName given to the plot in
            // attachStatusAndConsole; another name there would yield null here.
            m_panel->findChild<QWidget *>(QStringLiteral("GHistorial"))->update();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_panel;
};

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
    w.page = u.PEstat;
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
    // The structs take the pointers as they stand now: a control created after this call would not
    // reach the controller.
    auto *controller = new ConsoleController(statusScreenOf(m_ui), consoleOf(m_ui),
                                             m_programming->moduleStatus(), *m_selector, this);
    StatusScreen &screen = controller->statusScreen();
    m_statusScreen = &screen;
    const PrincipalUi &u = m_ui;
    TrafficConsole &console = controller->console();

    // The history panel's plot draws what the controller keeps.
    m_ui.GHistorial = new SignalPlot(controller->signalHistory(), m_ui.PHistorial);
    m_ui.GHistorial->setObjectName(QStringLiteral("GHistorial"));
    m_ui.GHistorial->setGeometry(10, 28, 508, 228);
    m_ui.PHistorial->setProperty(FloatingPanelProperty, true);

    // With the controller as context object the connection ends when it is destroyed, so the
    // lambda cannot run on a dead controller.
    connect(&m_selector->moduleLink(), &ModuleLink::statusReport, controller,
            [this, &screen, controller](const QString &line) {
                // Readings are handed over even while the panel is hidden, stamped with the wall
                // clock in milliseconds, so the plot has a past to draw when it is opened.
                controller->signalHistory().add(signalReading(line),
                                                QDateTime::currentMSecsSinceEpoch());
                screen.Llegir_Inf(line);
                if (m_ui.PHistorial->isVisible())
                    m_ui.GHistorial->update();
            });
    // A click on the coverage gauge or the supply value opens the history.
    auto *opener = new HistoryOpener(m_ui.PHistorial, controller);
    // The casts give both pointers one type, which the braced list needs.
    for (QWidget *w : {static_cast<QWidget *>(u.GCobertura), static_cast<QWidget *>(u.LAlim)}) {
        w->setCursor(Qt::PointingHandCursor);
        w->setToolTip(QStringLiteral("Historial de los últimos 10 minutos"));
        w->installEventFilter(opener);
    }
    connect(u.BBSortirHist, &QToolButton::clicked, m_ui.PHistorial, &QWidget::hide);

    connect(u.BBUSB, &QToolButton::clicked, controller, [&console] { console.bringToFront(); });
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
    // The handler is copied into the lambda because b and the table are gone by the time a click
    // arrives.
    for (const auto &b : buttons)
        connect(b.button, &QPushButton::clicked, controller,
                [&console, handler = b.handler] { (console.*handler)(); });

    ConsoleTools::Widgets tools;
    tools.window = this;
    tools.page = u.PPortSerie;
    tools.pages = QList<QWidget *>{u.PEstat, u.PPortSerie, u.REMemo};
    tools.trace = u.REPortserie;
    tools.eventLog = u.MInformacio;
    tools.logButton = u.BRegistre;
    tools.clearButton = u.BEsborrarREportSerie;
    tools.moduleBox = u.EEnviarArdelo;
    tools.moduleSend = u.BEnviarArdelo;
    tools.gsmBox = u.EEnviarModul;
    tools.gsmSend = u.BEnviarModul;
    auto *consoleTools = new ConsoleTools(tools, *m_selector, controller);
    consoleTools->showWarning = [this](const QString &text) {
        showMessage(QMessageBox::Warning, text);
    };
}
