#pragma once

#include "linkside.h"

#include <QString>

// Where every request goes, awaited or not, handed here complete through the request
// channel: the side the link is attached to. The side handles its own failure.
class RequestSender {
public:
    explicit RequestSender(LinkSide *side) : m_side(side) {}

    void send(const QString &request)
    {
        if (!m_held)
            m_side->write(request);
    }
    void setSide(LinkSide *side) { m_side = side; }
    LinkSide *side() const { return m_side; }
    // The side every send goes to is the TCP link.
    bool remote() const { return m_side->kind() == LinkKind::Tcp; }

    // While a TCP connection attempt is pending nothing is sent: the attempt stands
    // for one blocking step, during which no handler could have run.
    void setHeld(bool held) { m_held = held; }
    bool held() const { return m_held; }

private:
    LinkSide *m_side;
    bool m_held = false;
};
