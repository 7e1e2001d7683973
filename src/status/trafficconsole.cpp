/*
 * Turns the console page's clicks into command strings built by the protocol functions and passes
 * them to the shared ModuleLink. The three report toggles go through flip(), which reads the
 * button's caption colour to choose the command and then recolours it, so the colour is the state
 * carried between clicks. Clearing the trace sends nothing.
 */
#include "trafficconsole.h"

#include "colours.h"
#include "modulelink.h"
#include "protocol.h"
#include "traceview.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

TrafficConsole::TrafficConsole(const TrafficConsoleWidgets &widgets, ModuleLink &session)
    : m_w(widgets), m_link(session)
{
}

void TrafficConsole::bringToFront()
{
    m_w.PPortSerie->raise();
    // Raised second, so it ends up above the panel if the two are siblings.
    m_w.MInformacio->raise();
}

void TrafficConsole::BEnviarArdeloClick()
{
    // Sent as typed, empty or not; the box keeps the text for the next try.
    m_link.send(protocol::typedModuleCommand(m_w.EEnviarArdelo->text()));
}

void TrafficConsole::BEnviarModulClick()
{
    m_link.send(protocol::gsmPassThrough(m_w.EEnviarModul->text()));
}

void TrafficConsole::BInfoClick()
{
    // The off command goes first; both are plain strings, so swapping them would compile and
    // invert the toggle.
    flip(m_w.BInfo, protocol::statusReportsOff(), protocol::statusReportsOn());
}

void TrafficConsole::BGsmClick()
{
    flip(m_w.BGsm, protocol::gsmReportsOff(), protocol::gsmReportsOn());
}

void TrafficConsole::BUartClick()
{
    flip(m_w.BUart, protocol::uartReportsOff(), protocol::uartReportsOn());
}

void TrafficConsole::BTestClick()
{
    m_link.send(protocol::testCommand());
}

void TrafficConsole::BEsborrarREportSerieClick()
{
    // Also drops the stored records and the lines still waiting to be shown.
    clearTrace(m_w.REPortserie);
}

bool TrafficConsole::isOn(const QWidget *toggle)
{
    // captionColour() reads the active palette group, so a disabled toggle still reports its
    // state.
    return captionColour(toggle) == fromToolkitColour(ToolkitColour::Red);
}

void TrafficConsole::flip(QPushButton *toggle, const QString &switchOff, const QString &switchOn)
{
    // The colour changes once the command is handed over, whether or not it
    // reaches the module: a failed write is the transport's business.
    if (isOn(toggle)) {
        m_link.send(switchOff);
        setCaptionColour(toggle, windowTextColour());
    } else {
        m_link.send(switchOn);
        setCaptionColour(toggle, fromToolkitColour(ToolkitColour::Red));
    }
}

QString smsHelpText(const QString &exampleCode, const QString &lineBreak)
{
    // join() puts breaks only between entries, so the empty one becomes a blank line and nothing
    // trails the last. With code 1234 the text ends in *1234*ipport?.
    return QStringList{
        QStringLiteral("Para conectar con el circuito debe conocer la IP enviando un SMS al "
                       "número de teléfono del circuito."),
        QStringLiteral("En este mensaje se debe escribir el password SMS que tiene programado "
                       "de la siguiente manera :"),
        QStringLiteral("*password SMS*ipport?"),
        QString(),
        QStringLiteral("Por ejemplo, para el password ") + exampleCode
            + QStringLiteral(" el SMS a enviar sería *") + exampleCode + QStringLiteral("*ipport?"),
    }
        .join(lineBreak);
}
