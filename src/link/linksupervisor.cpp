#include "linksupervisor.h"

bool LinkSupervisor::missed(bool replyOwed)
{
    if (!replyOwed || m_retries == 0)
        return false;
    --m_retries;
    return true;
}

void LinkSupervisor::portReopened()
{
    if (m_standing == Standing::SessionOpen)
        m_standing = Standing::Linked;
}

LinkSupervisor::TickEnd LinkSupervisor::endTick()
{
    // Any line heard only proves the module is alive; a version reply linked it when
    // it came.
    m_heard = false;
    m_versionHeard = false;
    if (m_retries == 0) {
        const bool wasOpen = m_standing == Standing::SessionOpen;
        m_standing = Standing::Unlinked;
        return wasOpen ? TickEnd::SessionLost : TickEnd::LinkLost;
    }
    if (m_standing == Standing::Linked) {
        m_standing = Standing::SessionOpen;
        return TickEnd::SessionOpens;
    }
    return TickEnd::Steady;
}

bool LinkSupervisor::lineHeard(ReplyRule rule, const QString &line)
{
    m_retries = FullRetries;
    switch (rule) {
    case ReplyRule::Version:
        m_heard = true;
        m_versionHeard = true;
        return versionReply(line);
    case ReplyRule::ParameterReply:
        // The read-back takes its lines: to the supervisor they are not heard.
        m_heard = false;
        return false;
    default:
        m_heard = true;
        return false;
    }
}

bool LinkSupervisor::versionReply(const QString &line)
{
    const QString rest = line.mid(line.indexOf(u"+ver:") + 5);
    if (!rest.contains(u" Ver "))
        return false;
    if (m_standing == Standing::Unlinked)
        m_standing = Standing::Linked;
    const qsizetype cr = rest.indexOf(u'\r');
    // toLatin1() turns a character outside ISO-8859-1 into '?'.
    m_versionTitle = (cr < 0 ? rest : rest.left(cr)).toLatin1();
    return true;
}

void LinkSupervisor::startAfresh()
{
    m_heard = false;
    m_versionHeard = false;
    m_retries = FullRetries;
}
