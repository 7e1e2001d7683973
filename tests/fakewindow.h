#pragma once

// The window on a session whose two transports are fakes the test holds, on a clock
// the test moves on: what a widget test needs to drive the window as a module would,
// and to see what the window sends, without a pseudo-terminal and without waiting.
// The serial port is "/dev/pts/fake", open and greeted; nothing ticks until the test
// moves the clock.

#include "faketransport.h"
#include "journaltools.h"
#include "linkselector.h"
#include "manualclock.h"
#include "principal.h"
#include "protocol.h"
#include "serialside.h"
#include "serialtransport.h"
#include "startoptions.h"
#include "tcptransport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>

#include <memory>
#include <utility>

// What the serial side holds back for its next batch is taken now, as the batch's
// beat would take it a moment later on a clock that moved.
inline void takeWaitingReads(TFPrincipal &window)
{
    window.linkSelector().findChild<SerialSide *>()->takeWaiting();
}

// Until what the window's journal was given is committed and reported, in real time
// (it commits on a thread of its own): a write's items wait for it.
inline void settleJournal(TFPrincipal &window)
{
    JournalQueue &journal = window.journalTools().journal();
    if (journal.idle())
        return;
    QDeadlineTimer deadline(5000);
    while (!journal.idle() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The window made on `clock` settles its journal each time the clock fires a timer.
inline std::unique_ptr<TFPrincipal> settledOn(ManualClock &clock,
                                              std::unique_ptr<TFPrincipal> window)
{
    clock.setSettle([w = QPointer<TFPrincipal>(window.get())] {
        if (w)
            settleJournal(*w);
    });
    return window;
}

struct FakeModule {
    // The clock must outlive the window made on it.
    explicit FakeModule(ManualClock &clock)
        : serial(new FakeTransport(clock)), remote(new FakeTransport(clock, true))
    {
    }

    std::unique_ptr<TFPrincipal> makeWindow(ManualClock &clock, StartOptions options = {})
    {
        options.linkSelector = new LinkSelector(serial, remote, clock);
        if (options.port.isEmpty())
            options.port = QStringLiteral("/dev/pts/fake");
        return settledOn(clock, std::make_unique<TFPrincipal>(options));
    }

    // A line from the module, on the serial port or over TCP.
    void say(const QString &line) { serial->feed(protocol::encodeSerial(line)); }
    void sayOverTcp(const QString &line)
    {
        // What is not ASCII arrives as bytes the TCP link reads as U+FFFD.
        remote->feed(protocol::encodeTcp(line).replace('?', '\x80'));
    }

    FakeTransport *serial;
    FakeTransport *remote;
};

// The window on its real transports (a pseudo-terminal, TCP on loopback) but on a
// clock the test moves on: the supervisor ticks when the test says, and a write's
// steps and resends wait for the clock. A port greeted early is handed to the session.
inline std::unique_ptr<TFPrincipal> windowOnClock(ManualClock &clock, StartOptions options = {})
{
    SerialTransport *greeted = std::exchange(options.greetedPort, nullptr);
    options.linkSelector = new LinkSelector(greeted ? greeted : new SerialTransport,
                                            new TcpTransport, clock, greeted != nullptr);
    return settledOn(clock, std::make_unique<TFPrincipal>(options));
}

// Lets the event loop run, moving the clock on `stepMs` at each turn, until `done`
// holds; false if it does not within `turns` turns. What the module sends arrives in
// real time; the session's time passes only here.
template <typename Done>
bool runUntil(ManualClock &clock, Done done, int turns = 2000, int stepMs = 10)
{
    for (int turn = 0; turn < turns; ++turn) {
        if (done())
            return true;
        QTest::qWait(1);
        if (done())
            return true;
        // On to the next timer if it falls within the step, so that what it ends is
        // seen at its own moment.
        const qint64 next = clock.untilNext();
        clock.advance(next >= 0 && next < stepMs ? next : stepMs);
    }
    return done();
}
