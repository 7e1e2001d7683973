/*
 * Assembles requests from a byte stream, keeping unfinished text between feed() calls, so one
 * split over two reads comes out of the second.
 */
#include "commandassembler.h"

QList<QByteArray> CommandAssembler::feed(QByteArrayView bytes)
{
    QList<QByteArray> commands;
    for (const char byte : bytes) {
        if (byte == '\n')
            continue;
        if (byte == '\r') {
            if (!m_overflowed && !m_pending.isEmpty())
                commands.append(m_pending);
            m_pending.clear();
            m_overflowed = false;
            continue;
        }
        if (m_overflowed)
            continue;
        // With 1024 bytes pending, the next one discards them all.
        if (m_pending.size() >= MaxCommandLength) {
            m_pending.clear();
            m_overflowed = true;
            continue;
        }
        m_pending.append(byte);
    }
    return commands;
}
