#include "request.h"

#include "requestchannel.h"

Request::Request(RequestChannel &channel, Kind kind, QString name, QString bytes, QString awaited)
    : QObject(&channel), m_channel(channel), m_kind(kind), m_name(std::move(name)),
      m_bytes(std::move(bytes)), m_awaited(std::move(awaited))
{
}

void Request::send()
{
    const RequestChannel::Dispatch dispatch(m_channel);
    if (m_kind == Kind::ItemWrite)
        m_channel.forgetHeard();
    ++m_sends;
    m_channel.write(*this);
    if (m_over)
        return; // the write took the transport down, and this request with it
    if (m_kind != Kind::ItemWrite)
        return;
    if (m_sends >= MaxSends)
        finish(End::TimedOut);
    else
        m_channel.armDeadline(*this, ResendAfter);
}

void Request::sendAgain()
{
    if (!m_over)
        send();
}

void Request::finish(End end)
{
    if (m_over)
        return;
    m_over = true;
    m_end = end;
    m_channel.ended(*this);
    const RequestChannel::Dispatch dispatch(m_channel);
    emit finished(end);
    // After the owner's verdict has been acted on: what follows the end (the session
    // idle again) comes after what the end completed (the values read in).
    emit m_channel.requestEnded(m_kind, end);
}
