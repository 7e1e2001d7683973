#include "tcplinesplitter.h"

void TcpLineSplitter::reset()
{
    m_tail.clear();
    m_discarding = false;
}

void TcpLineSplitter::textArrived(const QString &received)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype cr = received.indexOf(u'\r', start);
        if (cr < 0)
            break;
        // Every CR-terminated line shows the module is alive, routed or not.
        if (m_alive)
            m_alive();
        QString line = m_tail;
        line += QStringView(received).mid(start, cr - start + 1);
        m_tail.clear();
        start = cr + 1;
        if (!m_discarding)
            m_heard(line);
        if (m_discarding) {
            m_discarding = false;
            continue;
        }
        // A reply starts at its '+', as on the serial link: a module that ends its
        // lines with CR LF puts the LF in front of the next one. What has no '+' is
        // no reply.
        const qsizetype plus = line.indexOf(u'+');
        if (plus < 0)
            continue;
        if (plus > 0)
            line.remove(0, plus);
        if (m_route)
            m_route(line);
    }

    if (m_discarding)
        return;
    m_tail += QStringView(received).mid(start);
    if (m_tail.size() > LineAssembler::MaxLineLength - 1) {
        m_tail.clear();
        m_discarding = true;
    }
}
