/*
 * Carries a request to its single end: finish() records the verdict before telling anyone, so a
 * second verdict given from a slot changes nothing.
 */
#include "request.h"

Request::Request(Kind kind, QString name, QString bytes, QString awaited, RequestHost &host,
                 QObject *parent)
    : QObject(parent), m_host(host), m_kind(kind), m_name(std::move(name)),
      m_bytes(std::move(bytes)), m_awaited(std::move(awaited))
{
}

void Request::sendAgain()
{
    if (!m_over)
        m_host.sendWanted(*this);
}

void Request::finish(End end)
{
    if (m_over)
        return;
    m_over = true;
    m_end = end;
    m_host.requestEnding(*this);
    emit finished(end);
    m_host.requestSettled(*this);
}
