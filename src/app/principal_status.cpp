#include "principal.h"

#include "consolecontroller.h"
#include "linkcontroller.h"

#include <QPushButton>
#include <QToolButton>

// Attaches the status screen and traffic console to the window's controls.
void TFPrincipal::attachStatusAndConsole()
{
    auto *controller = new ConsoleController(*this);
    StatusScreen &screen = controller->statusScreen();
    TrafficConsole &console = controller->console();

    m_linkController->consumers().Llegir_Inf = [this, &screen] {
        screen.Llegir_Inf(m_link.ReplyLine);
    };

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
}
