/*
 * Ends a request once: the first finish() sets m_over before signalling, so a slot that cancels or
 * resends meanwhile changes nothing.
 */
#include "request.h"

Request::Request(Kind kind, QString name, QString bytes, QString awaited, QObject *parent)
    : QObject(parent), m_kind(kind), m_name(std::move(name)), m_bytes(std::move(bytes)),
      m_awaited(std::move(awaited))
{
}

void Request::sendAgain()
{
    if (!m_over)
        emit sendWanted();
}

void Request::finish(End end)
{
    if (m_over)
        return;
    m_over = true;
    m_end = end;
    emit finished(end);
    emit settled(end);
}
