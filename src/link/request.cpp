#include "request.h"

#include "requestchannel.h"

Request::Request(RequestChannel &channel, Kind kind, QString name, QString bytes, QString awaited)
    : QObject(&channel), m_channel(channel), m_kind(kind), m_name(std::move(name)),
      m_bytes(std::move(bytes)), m_awaited(std::move(awaited))
{
    if (m_kind != Kind::ItemWrite)
        return;
    m_deadline = m_channel.m_clock.createTimer(this);
    connect(m_deadline, &ClockTimer::timeout, this, [this] {
        if (!m_over)
            send();
    });
}

void Request::send()
{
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
        m_deadline->start(ResendAfter, true);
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
    if (m_deadline)
        m_deadline->stop();
    m_channel.ended(*this);
    emit finished(end);
    deleteLater();
}
