#include "linksupervisor.h"

#include "protocol.h"

void LinkSupervisor::tick()
{
    m_timer.setInterval(NormalInterval);

    if (!heard())
        silentTick();
    // Any line heard only proves the module is alive; a version reply linked it when
    // it came.
    m_heard = false;
    m_versionHeard = false;

    if (m_retries == 0) {
        m_host.showLinkLost();
        const bool wasOpen = m_standing == Standing::SessionOpen;
        m_standing = Standing::Unlinked;
        if (wasOpen) {
            m_host.endBusy();
            m_host.closeSession();
        }
    } else if (m_standing == Standing::Linked) {
        m_standing = Standing::SessionOpen;
        m_host.openSession();
    }
}

void LinkSupervisor::silentTick()
{
    // A miss counts only while something is awaited: a read-back awaits nothing.
    if (m_requests.tickWentSilent() && m_retries > 0) {
        --m_retries;
        if (!remote())
            m_timer.setInterval(MissInterval);
    }
    m_host.endBusy();

    switch (m_host.readyToGreet()) {
    case LinkSide::Readiness::NoPort:
        return;
    case LinkSide::Readiness::Reopened:
        // A session on the reopened port opens anew once its module answers.
        if (m_standing == Standing::SessionOpen)
            m_standing = Standing::Linked;
        break;
    case LinkSide::Readiness::Ready:
        break;
    }
    m_requests.sendHandshake();
}

void LinkSupervisor::lineHeard(ReplyRule rule, const QString &line)
{
    m_retries = FullRetries;
    switch (rule) {
    case ReplyRule::Version:
        m_heard = true;
        m_versionHeard = true;
        versionReply(line);
        break;
    case ReplyRule::ParameterReply:
        // The read-back takes its lines: to the supervisor they are not heard.
        m_heard = false;
        break;
    default:
        m_heard = true;
        break;
    }
}

void LinkSupervisor::versionReply(const QString &line)
{
    const QString rest = line.mid(line.indexOf(u"+ver:") + 5);
    if (!rest.contains(u" Ver "))
        return;
    if (m_standing == Standing::Unlinked)
        m_standing = Standing::Linked;
    const qsizetype cr = rest.indexOf(u'\r');
    // toLatin1() turns a character outside ISO-8859-1 into '?'.
    m_versionTitle = (cr < 0 ? rest : rest.left(cr)).toLatin1();
    m_host.showLinked(m_versionTitle);
}

void LinkSupervisor::startAfresh()
{
    m_heard = false;
    m_versionHeard = false;
    m_retries = FullRetries;
}

void LinkSupervisor::switchTransport()
{
    startAfresh();
    m_standing = Standing::Unlinked;
}
