#pragma once

#include "intervaltimer.h"
#include "linkside.h"
#include "linksupervisor.h"
#include "request.h"
#include "requestchannel.h"
#include "requestsender.h"
#include "sessionactivity.h"
#include "sessionclock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The conversation with one module over the side it is attached to: the one path of
// requests and replies (RequestChannel), the supervisor that links the module when it
// answers and counts its silences, the supervisor's tick ("TimerCircuit") and what is
// under way. It owns every flag it decides on; its owner asks by intent and hears of
// every change through the signals below. The command line builds one per module on
// the module's one side; the window's desktop link (LinkSelector) moves its one link
// between the serial side and the Internet side. Runs under QCoreApplication.
class ModuleLink : public QObject {
    Q_OBJECT
public:
    using Standing = LinkSupervisor::Standing;
    // Why a side ended what was under way.
    enum class EndReason {
        TcpConnected,
        TcpEndedByUser,
        TcpWriteFailed,
        SerialPortFailed,
        ModuleSilent
    };
    Q_ENUM(EndReason)
    // How a side just attached came to be the link's: when the reset runs, and what it
    // ended. See moveTo().
    enum class Reset { IfSessionOpen, BeforeSwitch, AfterSwitch };
    // How the supervisor starts: the handshake sent now, already sent by other means
    // (a port greeted before the link existed), or none (looked for at the next tick).
    enum class Greeting { Send, AlreadySent, None };
    // The tick's first wait at start-up, after a port is chosen or a connection made,
    // and when supervision comes back to the serial side.
    static constexpr int FirstTick = 100;
    static constexpr int NewWayTick = 500;
    static constexpr int ResumeTick = 1000;

    // On `side` (not owned; it must outlive the link or be moved from first); the
    // clock must outlive it. The tick waits for supervise().
    ModuleLink(LinkSide *side, SessionClock &clock, QObject *parent = nullptr);

    // Requests that await a reply, one at a time (see RequestChannel); each returns
    // the request under way, which ends exactly once. The caller owns its verdicts;
    // the link owns the object. writeItem() is null when the value cannot be sent (a
    // line break in it): nothing goes out.
    Request *readBack() { return startRead(SessionActivity::Kind::ReadingBack); }
    Request *readOperators() { return startRead(SessionActivity::Kind::ReadingOperators); }
    Request *writeItem(const QString &name, const QString &value);
    // A request that awaits nothing (console commands, report switches).
    void send(const QString &request) { m_requests.send(request); }

    // A write pass holds the link for itself: the tick waits, nothing is awaited and
    // what was heard is forgotten, and the link is busy writing if `busy` (the
    // parameters' pass is, the operator table's is not). At its end the tick comes
    // back (after the handshake, unless the side is gone) and the link is idle.
    void beginWritePass(bool busy);
    void endWritePass(bool sendHandshake);
    // What the module said so far does not count as an answer (a pass's step starts).
    void forgetHeard() { m_supervisor.forgetHeard(); }

    // The supervisor starts afresh: the greeting, nothing heard, every miss left, the
    // next tick in `firstTickMs` (the tick waits while a pass or a TCP attempt holds
    // the link, and for good after end()). `newModule`: what was linked is not this
    // module (another port was chosen): the link is reset first.
    void supervise(int firstTickMs, Greeting greeting, bool newModule = false);
    // A TCP attempt's part in the link: while it is pending nothing is sent and the
    // tick waits, as behind a blocking connect, and the link is busy. A lost attempt
    // gives the link back as it was; a won one leaves the tick to the supervise()
    // that follows.
    enum class Attempt { Pending, Lost, Won };
    void holdForAttempt(Attempt attempt);
    // The link speaks on `side` from now on: nothing heard on the old one counts,
    // nothing is linked or awaited, and what was under way ends (`why`). The reset
    // (resetRequested) runs before the switch, after it, or only if a session was open.
    void moveTo(LinkSide *side, EndReason why, Reset reset);
    // The side is gone (a pulled cable, a refused write): nothing the module said
    // counts for the next one, the link is reset, dropped() is said, and what was
    // under way ends.
    void drop(EndReason why);
    // Nothing more: no tick, nothing awaited; a read under way ends cancelled. For an
    // owner done with this module.
    void end();

    // Where the link stands and on which side; what is under way.
    struct State {
        Standing standing = Standing::Unlinked;
        const LinkSide *side = nullptr;
        bool sessionOpen() const { return standing == Standing::SessionOpen; }
        bool remote() const { return side->kind() == LinkKind::Tcp; }
    };
    State state() const { return {m_supervisor.standing(), m_sender.side()}; }
    const SessionActivity &activity() const { return m_activity; }
    // A timer on the link's clock, for those who time their steps with it.
    ClockTimer *createTimer(QObject *parent) { return m_clock.createTimer(parent); }

signals:
    // A module answered the version handshake (its title in ISO-8859-1, as the reply
    // gave it).
    void linked(const QByteArray &versionTitle);
    // A session opens: first the connected state (before reports are switched on),
    // then, if the link survived that write, the opened session on `remote` or serial,
    // the module reached at `place` (a port's name, or HOST:PORT).
    void sessionOpening();
    void sessionOpened(bool remote, const QString &place);
    // The module stopped answering with its session open: said first, before the reset.
    void sessionClosed();
    // A silent tick took the last miss: nothing is linked.
    void linkLost();
    // Back to the disconnected state: every field emptied, every control disabled.
    void resetRequested();
    // The side is gone (drop()), said after the reset and before what was under way ends.
    void dropped(ModuleLink::EndReason why);
    // A side ended while a write was running, and why.
    void writeInterrupted(ModuleLink::EndReason why);
    // A status report ("+inf..."), on the side in use.
    void statusReport(const QString &line);
    // A line went to the request under way (a parameter line, a cell, an echo).
    void requestReplied();
    // A read-back or an operator list read heard nothing for Request::ReadSilence:
    // it is over, unfinished.
    void readTimedOut();

private:
    Request *startRead(SessionActivity::Kind kind);
    void endActivity(EndReason why);
    void resetToDisconnected();
    void listenTo(LinkSide *side);
    // The tick runs unless a pass or an attempt holds the link or it has ended.
    void startTick();

    // The supervisor's tick: a silent one counts a miss and greets the module again;
    // then a linked module's session opens, or a lost link is said.
    void tick();
    void greetAtSilentTick();
    // The connected state, reports on, the opened session (its read-back follows).
    void openSession();
    // Back to the disconnected state; what was under way ends.
    void closeSession();

    SessionClock &m_clock;
    SessionActivity m_activity;
    IntervalTimer *const m_tick;
    RequestSender m_sender;
    RequestChannel m_requests;
    LinkSupervisor m_supervisor;
    bool m_passRunning = false;
    bool m_attemptPending = false;
    bool m_tickWasActive = false;
    bool m_ended = false;
};
