/*
 * Sends requests through the sender and matches reply lines to them. start() puts a read or an
 * item in the single current slot, send() counts it, marks its prefix as awaited and arms the
 * deadline, and route() hands it its lines. A handshake has its own slot and no deadline. Ended
 * requests collect in a list and are deleted only while the dispatch count is zero, so pointers
 * held further up the stack stay valid.
 */
#include "requestchannel.h"

RequestChannel::RequestChannel(RequestSender &sender, SessionClock &clock, QObject *parent)
    : QObject(parent), m_sender(sender), m_deadline(clock.createTimer(this))
{
    connect(m_deadline, &ClockTimer::timeout, this, &RequestChannel::deadlinePassed);
}

Request *RequestChannel::make(Request::Kind kind, const QString &name, const QString &bytes,
                              const QString &awaited)
{
    return new Request(kind, name, bytes, awaited, *this, this);
}

void RequestChannel::sendWanted(Request &request)
{
    send(request);
}

void RequestChannel::requestEnding(Request &request)
{
    // requestSettled() takes this back; the two must stay paired, or ended requests would never be
    // deleted again.
    ++m_dispatching; // until it is settled: the owners' slots run in between
    ended(request);
}

void RequestChannel::requestSettled(Request &request)
{
    emit requestEnded(request.kind(), request.end());
    --m_dispatching;
}

void RequestChannel::deadlinePassed()
{
    // Deletion comes before the read: m_deadlineFor is a QPointer and turns null if its request
    // has just gone.
    deleteEnded();
    Request *request = m_deadlineFor;
    if (!request || request->isOver())
        return;
    // Only an item is sent again; a read that has gone silent ends here.
    if (request->kind() == Request::Kind::ItemWrite)
        send(*request);
    else
        request->timeOut();
}

void RequestChannel::armDeadline(Request &request, int ms)
{
    m_deadlineFor = &request;
    m_deadline->start(ms, true);
}

Request *RequestChannel::start(Request *request)
{
    // The superseded request ends first, so that it is already on the ended list when
    // deleteEnded() runs.
    cancelCurrent();
    deleteEnded();
    m_current = request;
    return request;
}

bool RequestChannel::cancelCurrent()
{
    if (!m_current)
        return false;
    Request *superseded = m_current;
    m_current = nullptr;
    superseded->cancel();
    return true;
}

Request *RequestChannel::readBack()
{
    Request *request = start(make(Request::Kind::ReadBack, {}, protocol::readBack(), {}));
    send(*request);
    // A read-back is known by the shape of its lines; the handshake's reply is still
    // routed by its own rule.
    m_awaitedBy = nullptr;
    return request;
}

Request *RequestChannel::readOperators()
{
    Request *request = start(make(Request::Kind::OperatorList, {}, protocol::operatorList(),
                                  protocol::OperatorListPrefix.toString()));
    send(*request);
    return request;
}

Request *RequestChannel::writeItem(const QString &name, const QString &value)
{
    const QString bytes = protocol::itemWrite(name, value);
    // Checked before start(), so a value that cannot be sent leaves the request under way
    // untouched.
    if (bytes.isEmpty())
        return nullptr;
    // Item 120 awaits "+120", the start of its echo "+120:".
    Request *request = start(make(Request::Kind::ItemWrite, name, bytes, u'+' + name));
    send(*request);
    return request;
}

Request *RequestChannel::handshake(bool write)
{
    // The hold matters only when bytes would go out; awaitVersionReply() writes nothing and goes
    // on regardless.
    if (write && m_sender.held())
        return nullptr;
    if (Request *before = m_handshake)
        before->cancel();
    deleteEnded();
    Request *request = make(Request::Kind::Handshake, {}, protocol::versionHandshake(),
                            protocol::VersionPrefix.toString());
    m_handshake = request;
    // The awaited prefix moves to the handshake while m_current keeps its request.
    m_awaitedBy = request;
    request->noteSent();
    if (write) {
        const Dispatch dispatch(*this);
        m_sender.send(request->bytes());
    }
    return request;
}

Request *RequestChannel::sendHandshake()
{
    return handshake(true);
}

Request *RequestChannel::awaitVersionReply()
{
    return handshake(false);
}

bool RequestChannel::tickWentSilent()
{
    // Read before the timeout, whose slots may start another handshake and change what is awaited.
    const bool awaiting = m_awaitedBy != nullptr;
    if (Request *unanswered = m_handshake)
        unanswered->timeOut();
    return awaiting;
}

void RequestChannel::send(Request &request)
{
    // Held while a TCP attempt is pending: nothing goes out, and nothing is awaited.
    if (m_sender.held())
        return;
    const Dispatch dispatch(*this);
    if (request.kind() == Request::Kind::ItemWrite)
        emit silenceStarts();
    // Counted and awaited before the write, so that anything the write sets off finds the request
    // already marked as sent.
    request.noteSent();
    if (!request.awaited().isEmpty())
        m_awaitedBy = &request;
    m_sender.send(request.bytes());
    if (request.isOver())
        return; // the write took the transport down, and this request with it
    switch (request.kind()) {
    case Request::Kind::ItemWrite:
        // With 4 sends 2000 ms apart, an unanswered item goes out at about 0, 2, 4 and 6 s and
        // times out right after the fourth.
        if (request.lastSendDone())
            request.timeOut();
        else
            armDeadline(request, Request::ResendAfter);
        break;
    case Request::Kind::ReadBack:
    case Request::Kind::OperatorList:
        armDeadline(request, Request::ReadSilence);
        break;
    case Request::Kind::Handshake:
        break;
    }
}

void RequestChannel::deleteEnded()
{
    // The requests stay listed and go at a later call made outside any dispatch.
    if (m_dispatching != 0)
        return;
    // The request whose reply is still awaited stays until another takes its place.
    Request *kept = m_ended.contains(m_awaitedBy.data()) ? m_awaitedBy.data() : nullptr;
    // The list is emptied first, so it never holds a pointer already deleted.
    const QList<Request *> ended = std::exchange(m_ended, {});
    for (Request *request : ended)
        if (request != kept)
            delete request;
    if (kept)
        m_ended << kept;
}

void RequestChannel::ended(Request &request)
{
    m_ended << &request;
    if (m_current == &request)
        m_current = nullptr;
    if (m_handshake == &request)
        m_handshake = nullptr;
    // Only its own deadline is stopped: a handshake ending during a read must leave the read's
    // running.
    if (m_deadlineFor == &request) {
        m_deadline->stop();
        m_deadlineFor = nullptr;
    }
    // An item answered either way is awaited no more; the next one has not gone out.
    if (request.kind() == Request::Kind::ItemWrite
        && (request.end() == Request::End::Answered || request.end() == Request::End::Refused)
        && m_awaitedBy == &request)
        m_awaitedBy = nullptr;
}

ReplyRule RequestChannel::route(const QString &line, LinkKind kind, bool sessionOpen)
{
    Request *request = m_current;
    const bool readingBack = request && request->kind() == Request::Kind::ReadBack;
    const Routed routed = routeReplyLine(line, awaited(), readingBack, kind, sessionOpen);
    if (!routed.heard)
        return routed.rule;
    // A slot of lineHeard() may end or replace the current request; this keeps `request` from
    // being deleted until routing is done.
    const Dispatch dispatch(*this);
    emit lineHeard(routed.rule, line);
    if (routed.rule == ReplyRule::Version) {
        // Answered by any version reply; whether it links is the supervisor's call.
        if (Request *handshake = m_handshake)
            handshake->accept();
        return routed.rule;
    }
    if (!routed.deliver)
        return routed.rule;
    // A read that hears its lines is not silent.
    const auto stillReading = [this](Request &read) {
        // The 8000 ms run from the last line heard, so a long list may take longer in total.
        if (m_deadlineFor == &read)
            armDeadline(read, Request::ReadSilence);
    };
    switch (routed.rule) {
    case ReplyRule::StatusReport:
        emit statusReport(line);
        break;
    case ReplyRule::OperatorCell:
        if (!request || request->kind() != Request::Kind::OperatorList)
            break; // the list has ended: a late cell belongs to nothing
        emit replyDelivered();
        // The closing line is not delivered: the owner learns of it through finished().
        if (line.contains(u"+Axx:ok")) {
            request->accept();
        } else {
            stillReading(*request);
            request->deliver(line);
        }
        break;
    case ReplyRule::WriteEcho:
        if (!request || request->kind() != Request::Kind::ItemWrite)
            break;
        emit replyDelivered();
        // An echo does not end the item here. The owner accepts, refuses or sends again, and until
        // then the resend deadline keeps running.
        request->deliver(line);
        break;
    case ReplyRule::ParameterReply:
        emit replyDelivered();
        if (line.contains(u"xx:ok")) {
            request->accept();
        } else {
            stillReading(*request);
            request->deliver(line);
        }
        break;
    case ReplyRule::Version:
    case ReplyRule::None:
        break;
    }
    return routed.rule;
}
