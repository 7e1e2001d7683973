#include "linksupervisor.h"

#include "protocol.h"

void LinkSupervisor::TimerCircuitTimer()
{
    m_timer.setInterval(NormalInterval);

    if (!m_state.VersionReply.isEmpty())
        versionReply(m_state.VersionReply);
    else if (m_state.ReplyLine.isEmpty())
        silentTick();
    else if (m_state.ReplyLine.contains(u"+ver:"))
        versionReply(m_state.ReplyLine);
    // Any other accepted line only proves the module is alive.

    m_state.ReplyLine.clear();
    m_state.VersionReply.clear();

    if (m_state.RetryCount == 0) {
        m_state.DeviceLinked = false;
        m_host.showLinkLost();
    }

    if (m_state.DeviceLinked && !m_state.SessionOpen) {
        m_state.SessionOpen = true;
        m_host.openSession();
    } else if (!m_state.DeviceLinked && m_state.SessionOpen) {
        m_state.SessionOpen = false;
        m_host.endBusy();
        m_host.closeSession();
    }
}

void LinkSupervisor::silentTick()
{
    // A miss counts only while something is awaited: a read-back awaits nothing.
    if (!m_requests.awaited().isEmpty() && m_state.RetryCount > 0) {
        --m_state.RetryCount;
        if (!m_state.RemoteMode)
            m_timer.setInterval(MissInterval);
    }
    m_host.endBusy();

    if (m_state.RemoteMode) {
        m_requests.sendHandshake();
        return;
    }

    QString portText;
    if (!m_host.refreshPortList(portText)) {
        m_state.DeviceLinked = false;
        m_host.showPortUnreachable();
        return;
    }
    if (portText.isEmpty())
        return;
    if (!m_host.serialPortOpen()) {
        m_host.openSerialPort();
        m_state.SessionOpen = false;
    }
    m_requests.sendHandshake();
}

void LinkSupervisor::versionReply(const QString &line)
{
    const QString rest = line.mid(line.indexOf(u"+ver:") + 5);
    if (!rest.contains(u" Ver "))
        return;
    m_state.DeviceLinked = true;
    const qsizetype cr = rest.indexOf(u'\r');
    // toLatin1() turns a character outside ISO-8859-1 into '?'.
    m_state.VersionTitle = (cr < 0 ? rest : rest.left(cr)).toLatin1();
    m_host.showLinked(m_state.VersionTitle);
}
