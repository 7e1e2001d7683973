#include "modulelink.h"

#include "protocol.h"

#include <utility>

using namespace std::chrono_literals;

ModuleLink::ModuleLink(LinkSide *side, SessionClock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_tick(new IntervalTimer(1000ms, false, this, clock)),
      m_sender(side), m_requests(m_sender, clock)
{
    setObjectName(QStringLiteral("ModuleLink"));
    m_tick->setObjectName(QStringLiteral("TimerCircuit"));
    connect(m_tick, &IntervalTimer::timeout, this, &ModuleLink::tick);
    connect(&m_requests, &RequestChannel::lineHeard, this,
            [this](ReplyRule rule, const QString &line) {
                if (m_supervisor.lineHeard(rule, line))
                    emit linked(m_supervisor.versionTitle());
            });
    connect(&m_requests, &RequestChannel::silenceStarts, this,
            [this] { m_supervisor.forgetHeard(); });
    connect(&m_requests, &RequestChannel::statusReport, this, &ModuleLink::statusReport);
    connect(&m_requests, &RequestChannel::replyDelivered, this, &ModuleLink::requestReplied);
    connect(&m_requests, &RequestChannel::requestEnded, this,
            [this](Request::Kind kind, Request::End end) {
                // A read ends with its closing line or at its deadline; one cut short
                // by another request or a lost side ends with its cause.
                const bool read =
                    kind == Request::Kind::ReadBack || kind == Request::Kind::OperatorList;
                if (!read || end == Request::End::Cancelled || end == Request::End::Refused)
                    return;
                // Why first: what follows the idle activity may judge the read.
                if (end == Request::End::TimedOut)
                    emit readTimedOut();
                m_activity.setBusy(false);
                m_activity.setKind(SessionActivity::Kind::Idle);
            });
    listenTo(side);
}

void ModuleLink::listenTo(LinkSide *side)
{
    // The side every send goes to is the one the link hears.
    m_sender.side()->disconnect(this);
    m_sender.setSide(side);
    side->setReplyAwaited([this] { return m_requests.awaitingReply(); });
    connect(side, &LinkSide::replyLine, this, [this](const QString &line) {
        m_requests.route(line, m_sender.side()->kind(), m_supervisor.sessionOpen());
    });
    connect(side, &LinkSide::heard, this, [this] { m_supervisor.alive(); });
}

Request *ModuleLink::writeItem(const QString &name, const QString &value)
{
    return m_requests.writeItem(name, value);
}

void ModuleLink::startTick()
{
    if (!m_passRunning && !m_attemptPending && !m_ended)
        m_tick->start();
}

void ModuleLink::supervise(int firstTickMs, Greeting greeting, bool newModule)
{
    if (newModule)
        resetToDisconnected();
    const LinkSide *side = m_sender.side();
    switch (greeting) {
    case Greeting::Send:
        m_requests.sendHandshake();
        break;
    case Greeting::AlreadySent:
        m_requests.awaitVersionReply(); // its answer is on the way
        break;
    case Greeting::None:
        break;
    }
    // The greeting's write failed and its owner moved the link elsewhere: that side
    // has its own supervision.
    if (m_sender.side() != side)
        return;
    m_supervisor.startAfresh();
    m_tick->setInterval(firstTickMs);
    startTick();
}

void ModuleLink::holdForAttempt(Attempt attempt)
{
    switch (attempt) {
    case Attempt::Pending:
        m_tickWasActive = m_tick->isActive();
        m_tick->stop();
        m_attemptPending = true;
        m_sender.setHeld(true);
        m_activity.setBusy(true);
        return;
    case Attempt::Lost:
        m_attemptPending = false;
        m_sender.setHeld(false);
        if (std::exchange(m_tickWasActive, false))
            startTick();
        m_activity.setBusy(false);
        return;
    case Attempt::Won:
        m_attemptPending = false;
        m_sender.setHeld(false);
        m_tickWasActive = false;
        return;
    }
}

Request *ModuleLink::startRead(SessionActivity::Kind kind)
{
    m_activity.setKind(kind);
    Request *request = nullptr;
    if (kind == SessionActivity::Kind::ReadingBack) {
        request = m_requests.readBack();
        m_supervisor.fillRetries();
        m_supervisor.forgetHeard();
    } else {
        request = m_requests.readOperators();
    }
    // A silent supervisor tick clears busy while the read goes on; its next line sets
    // it again.
    connect(request, &Request::replied, this, [this] { m_activity.setBusy(true); });
    m_activity.setBusy(true);
    return request;
}

void ModuleLink::beginWritePass(bool busy)
{
    m_passRunning = true;
    m_tick->stop();
    m_requests.forgetAwaited();
    m_supervisor.fillRetries();
    m_supervisor.forgetHeard();
    m_activity.setKind(SessionActivity::Kind::Writing);
    if (busy)
        m_activity.setBusy(true);
}

void ModuleLink::endWritePass(bool sendHandshake)
{
    m_passRunning = false;
    m_supervisor.fillRetries();
    if (sendHandshake)
        m_requests.sendHandshake();
    m_tick->setInterval(LinkSupervisor::NormalInterval);
    startTick();
    m_activity.setBusy(false);
    m_activity.setKind(SessionActivity::Kind::Idle);
}

void ModuleLink::resetToDisconnected()
{
    m_supervisor.unlink();
    emit resetRequested();
}

void ModuleLink::endActivity(EndReason why)
{
    // A write pass is ended by its sequencer, told why; a read ends here.
    if (m_activity.kind() == SessionActivity::Kind::Writing)
        emit writeInterrupted(why);
    else if (m_requests.cancelCurrent())
        m_activity.setBusy(false);
    m_activity.setKind(SessionActivity::Kind::Idle);
}

void ModuleLink::moveTo(LinkSide *side, EndReason why, Reset reset)
{
    const bool wasOpen = m_supervisor.sessionOpen();
    if (reset == Reset::BeforeSwitch)
        resetToDisconnected();
    listenTo(side);
    m_supervisor.startAfresh();
    m_supervisor.unlink();
    m_requests.forgetAwaited();
    if (reset == Reset::AfterSwitch || (reset == Reset::IfSessionOpen && wasOpen))
        resetToDisconnected();
    endActivity(why);
    // A connection that is gone leaves nothing under way, its wait included.
    if (why == EndReason::TcpWriteFailed)
        m_activity.setBusy(false);
}

void ModuleLink::drop(EndReason why)
{
    // What the lost device said last must not count for whatever is plugged in next.
    m_supervisor.forgetModule();
    resetToDisconnected();
    emit dropped(why);
    endActivity(why);
}

void ModuleLink::end()
{
    m_ended = true;
    m_tick->stop();
    m_requests.cancelCurrent();
    // A read cut short ends here; a write pass is ended by its owner.
    if (m_activity.kind() != SessionActivity::Kind::Writing) {
        m_activity.setBusy(false);
        m_activity.setKind(SessionActivity::Kind::Idle);
    }
}

void ModuleLink::tick()
{
    m_tick->setInterval(LinkSupervisor::NormalInterval);
    if (!m_supervisor.heard()) {
        // The handshake on the way has gone unanswered; a miss counts only while a
        // reply was owed (a read-back owes none).
        if (m_supervisor.missed(m_requests.tickWentSilent()) && !m_requests.remote())
            m_tick->setInterval(LinkSupervisor::MissInterval);
        m_activity.setBusy(false);
        greetAtSilentTick();
    }
    switch (m_supervisor.endTick()) {
    case LinkSupervisor::TickEnd::Steady:
        break;
    case LinkSupervisor::TickEnd::SessionOpens:
        openSession();
        break;
    case LinkSupervisor::TickEnd::LinkLost:
        emit linkLost();
        break;
    case LinkSupervisor::TickEnd::SessionLost:
        emit linkLost();
        m_activity.setBusy(false);
        closeSession();
        break;
    }
}

void ModuleLink::greetAtSilentTick()
{
    switch (m_sender.side()->readyToGreet()) {
    case LinkSide::Readiness::NoPort:
        return;
    case LinkSide::Readiness::Reopened:
        m_supervisor.portReopened();
        break;
    case LinkSide::Readiness::Ready:
        break;
    }
    m_requests.sendHandshake();
}

void ModuleLink::openSession()
{
    emit sessionOpening();
    const LinkSide *side = m_sender.side();
    m_requests.send(protocol::statusReportsOn());
    // A failed write has just taken the link down and reset it: there is no session
    // to open, and the read-back would go out on the other side.
    if (m_sender.side() != side || !m_supervisor.sessionOpen())
        return;
    emit sessionOpened(side->kind() == LinkKind::Tcp, side->place());
}

void ModuleLink::closeSession()
{
    emit sessionClosed();
    resetToDisconnected();
    // Nothing under way outlives the session: a read ends cancelled.
    endActivity(EndReason::ModuleSilent);
}
