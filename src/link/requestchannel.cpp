#include "requestchannel.h"

RequestChannel::RequestChannel(LinkState &state, RequestSender &sender, SessionClock &clock,
                               QObject *parent)
    : QObject(parent), m_state(state), m_sender(sender), m_deadline(clock.createTimer(this))
{
    connect(m_deadline, &ClockTimer::timeout, this, [this] {
        deleteEnded();
        Request *request = m_deadlineFor;
        if (request && !request->isOver())
            request->send();
    });
}

void RequestChannel::armDeadline(Request &request, int ms)
{
    m_deadlineFor = &request;
    m_deadline->start(ms, true);
}

Request *RequestChannel::start(Request *request)
{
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
    Request *request =
        start(new Request(*this, Request::Kind::ReadBack, {}, protocol::readBack(), {}));
    request->send();
    // A read-back is known by the shape of its lines; the handshake's reply is still
    // routed by its own rule.
    m_awaited.clear();
    m_state.RetryCount = LinkState::FullRetries;
    m_state.ReplyLine.clear();
    return request;
}

Request *RequestChannel::readOperators()
{
    Request *request = start(new Request(*this, Request::Kind::OperatorList, {},
                                         protocol::operatorList(),
                                         protocol::OperatorListPrefix.toString()));
    request->send();
    return request;
}

Request *RequestChannel::writeItem(const QString &name, const QString &value)
{
    const QString bytes = protocol::itemWrite(name, value);
    if (bytes.isEmpty())
        return nullptr;
    Request *request =
        start(new Request(*this, Request::Kind::ItemWrite, name, bytes, u'+' + name));
    request->send();
    return request;
}

void RequestChannel::sendHandshake()
{
    if (m_sender.held())
        return;
    m_awaited = protocol::VersionPrefix.toString();
    m_sender.send(protocol::versionHandshake());
}

void RequestChannel::write(Request &request)
{
    // Held while a TCP attempt is pending: nothing goes out, and nothing is awaited.
    if (m_sender.held())
        return;
    if (!request.awaited().isEmpty())
        m_awaited = request.awaited();
    m_sender.send(request.bytes());
}

void RequestChannel::deleteEnded()
{
    if (m_dispatching == 0)
        qDeleteAll(std::exchange(m_ended, {}));
}

void RequestChannel::ended(Request &request)
{
    m_ended << &request;
    if (m_current == &request)
        m_current = nullptr;
    if (m_deadlineFor == &request) {
        m_deadline->stop();
        m_deadlineFor = nullptr;
    }
    // An item answered either way is awaited no more; the next one has not gone out.
    if (request.kind() == Request::Kind::ItemWrite
        && (request.end() == Request::End::Answered || request.end() == Request::End::Refused)
        && m_awaited == request.awaited())
        m_awaited.clear();
}

ReplyRule RequestChannel::route(const QString &line, LinkKind kind)
{
    Request *request = m_current;
    const bool readingBack = request && request->kind() == Request::Kind::ReadBack;
    const Routed routed = routeReplyLine(m_state, line, m_awaited, readingBack, kind);
    if (!routed.deliver)
        return routed.rule;
    const Dispatch dispatch(*this);
    switch (routed.rule) {
    case ReplyRule::StatusReport:
        emit statusReport(line);
        break;
    case ReplyRule::OperatorCell:
        if (!request || request->kind() != Request::Kind::OperatorList)
            break; // the list has ended: a late cell belongs to nothing
        emit replyDelivered();
        if (line.contains(u"+Axx:ok"))
            request->accept();
        else
            emit request->replied(line);
        break;
    case ReplyRule::WriteEcho:
        if (!request || request->kind() != Request::Kind::ItemWrite)
            break;
        emit replyDelivered();
        emit request->replied(line);
        break;
    case ReplyRule::ParameterReply:
        emit replyDelivered();
        // The read-back takes its lines: to the supervisor they are not heard.
        m_state.ReplyLine.clear();
        if (line.contains(u"xx:ok"))
            request->accept();
        else
            emit request->replied(line);
        break;
    case ReplyRule::Version:
    case ReplyRule::None:
        break;
    }
    return routed.rule;
}
