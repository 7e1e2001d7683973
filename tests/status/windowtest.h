#pragma once

// Helpers for the tests that drive the status screen and the console through the
// real main window.

#include "consolecontroller.h"
#include "faketransport.h"
#include "linkselector.h"
#include "manualclock.h"
#include "principal.h"
#include "protocol.h"
#include "serialside.h"
#include "startoptions.h"
#include "tcptransport.h"
#include "traceview.h"

#include <memory>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The clock the test windows' sessions run on: it stands still, so no supervisor
// tick and no write step comes unless a test moves it.
inline ManualClock &testClock()
{
    static ManualClock clock;
    return clock;
}

// The window as these tests use it: no module, its serial side a fake port (open,
// hearing what is sent and answering nothing), its Internet side real, for a server
// on loopback; on the test clock.
inline std::unique_ptr<TFPrincipal> makeTestWindow()
{
    auto *serial = new FakeTransport(testClock());
    serial->open(QStringLiteral("/dev/pts/fake"));
    StartOptions options;
    options.linkSelector = new LinkSelector(serial, new TcpTransport, testClock());
    return std::make_unique<TFPrincipal>(options);
}

// Bytes from the module, as the serial port hands them over; then the trace shows
// what it holds back, as the event loop would have it do a moment later.
inline void receiveSerial(TFPrincipal &window, const QString &text)
{
    auto *serial = window.linkSelector().findChild<FakeTransport *>(QStringLiteral("ComPort"));
    Q_ASSERT(serial);
    serial->feed(protocol::encodeSerial(text));
    window.linkSelector().findChild<SerialSide *>()->takeWaiting();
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
        QObject::connect(
            &window.linkSelector(), &LinkSelector::requestSent, &window,
            [this](const QString &text, bool remote) { (remote ? tcp : serial) << text; });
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
