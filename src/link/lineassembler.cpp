#include "lineassembler.h"

namespace {

constexpr char16_t CR = u'\r';

// Lines that carry the module's Uart ("u>") or Gsm ("g>") report. A line feed left
// over from the previous line's CR LF does not hide the prefix.
TraceKind reportKind(const QString &traceText, qsizetype &textStart)
{
    qsizetype i = 0;
    while (i < traceText.size() && traceText[i] == u'\n')
        ++i;
    if (traceText.size() - i >= 2 && traceText[i + 1] == u'>') {
        textStart = i + 2;
        if (traceText[i] == u'u')
            return TraceKind::Uart;
        if (traceText[i] == u'g')
            return TraceKind::Gsm;
    }
    return TraceKind::Unrouted;
}

} // namespace

LineAssembler::LineAssembler(TraceSink trace, LineSink route)
    : m_trace(std::move(trace)), m_route(std::move(route))
{
}

QString LineAssembler::heldLine(int from) const
{
    return QString(m_line.constData() + from, m_line.size() - from);
}

void LineAssembler::clearHeldLine()
{
    m_line.resize(0); // the room stays for the next line
}

void LineAssembler::traceStep(const QString &traceText)
{
    if (!m_trace)
        return;
    const qsizetype held = m_line.size();
    const QString &buf = m_line;
    if (held > 3 && buf[0] == u'+' && buf[1] == u'i' && buf[2] == u'n' && buf[3] >= u'0'
        && buf[3] <= u'9') {
        m_trace(TraceKind::Numbered, QStringLiteral("-->") + heldLine(3));
        return;
    }
    // The Uart and Gsm reports keep their colour when what the modem said holds a
    // '+' ("g>+CSQ: 21,0"); routing still sees the line from its '+'.
    qsizetype start = 0;
    const TraceKind kind = reportKind(traceText, start);
    if (kind != TraceKind::Unrouted)
        m_trace(kind, QStringLiteral("-->") + traceText.mid(start));
    else if (held < 3)
        m_trace(TraceKind::Unrouted, QStringLiteral("-->") + traceText);
    else
        m_trace(TraceKind::Reply, QStringLiteral("-->") + heldLine());
}

void LineAssembler::bytesArrived(QByteArrayView bytes)
{
    QString traceText;
    for (const char byte : bytes) {
        const char16_t c = static_cast<unsigned char>(byte);
        traceText += QChar(c);

        if (c == u'+' && m_line.isEmpty()) {
            // a reply line begins
            m_line.append(QChar(c));
        } else if (!m_line.isEmpty()) {
            if (c != CR && m_line.size() >= MaxLineLength - 1) {
                // No room would be left for the CR: the line is too long to keep.
                clearHeldLine();
            } else {
                m_line.append(QChar(c));
            }
        }

        if (c == CR) {
            traceStep(traceText);
            traceText.clear();
            if (!m_line.isEmpty()) {
                const QString line = heldLine();
                clearHeldLine(); // the line is out of the buffer before its consumer runs
                if (m_route)
                    m_route(line);
            }
        }
    }
}
