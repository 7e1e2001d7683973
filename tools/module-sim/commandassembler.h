#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Cuts what the module receives into requests. A request is framed by CRs; line
// feeds are dropped wherever they appear and the empty text between two CRs is no
// request at all, so "\rsp+ver\r" and "sp+ver\r\n" both give "sp+ver".
class CommandAssembler {
public:
    // A command that grows past this without a CR is thrown away up to the next CR,
    // as the module's own small buffer would: whatever follows that CR starts afresh.
    static constexpr qsizetype MaxCommandLength = 1024;

    QList<QByteArray> feed(QByteArrayView bytes);

private:
    QByteArray m_pending;
    bool m_overflowed = false;
};
