#pragma once

// Helpers for the tests that drive the status screen and the console through the
// real main window.

#include "consolecontroller.h"
#include "modulesession.h"
#include "principal.h"
#include "protocol.h"
#include "tracewriter.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

// Bytes from the module, as the serial port hands them over; then the trace shows
// what it holds back, as the event loop would have it do a moment later.
inline void receiveSerial(TFPrincipal &window, const QString &text)
{
    window.session().assembler().ComPortRxChar(protocol::encodeSerial(text));
    flushTrace(window.ui().REPortserie);
    window.findChild<ConsoleController *>()->statusScreen().flushEvents();
}

inline ConsoleController &consoleController(TFPrincipal &window)
{
    auto *controller = window.findChild<ConsoleController *>();
    Q_ASSERT(controller);
    return *controller;
}

// What each transport was asked to write.
struct SentRequests {
    QStringList serial;
    QStringList tcp;

    void attachTo(TFPrincipal &window)
    {
        RequestSender &sender = window.session().sender();
        sender.setSerialWriter([this](const QString &text) { serial << text; });
        sender.setTcpWriter([this](const QString &text) { tcp << text; });
    }
};

// The child of `container` that the user sees at `point` (nullptr when none).
inline QWidget *topChildAt(QWidget *container, const QPoint &point)
{
    QWidget *w = container->childAt(point);
    while (w && w->parentWidget() != container)
        w = w->parentWidget();
    return w;
}

inline QPoint centreIn(QWidget *widget, QWidget *ancestor)
{
    return widget->mapTo(ancestor, widget->rect().center());
}
