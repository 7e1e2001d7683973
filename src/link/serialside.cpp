#include "serialside.h"

#include "portchoice.h"

#include <utility>

SerialSide::SerialSide(Transport *port, SessionClock &clock, QObject *parent)
    : LinkSide(parent), m_port(port), m_reads(clock, port),
      m_assembler([this](TraceKind kind, const QString &text) { emit traceLine(kind, text); },
                  [this](const QString &line) {
                      if (m_routing)
                          emit replyLine(line);
                  })
{
    setObjectName(QStringLiteral("SerialSide"));
    m_port->setParent(this);
    m_port->setObjectName(QStringLiteral("ComPort"));
    connect(m_port, &Transport::bytesReceived, this, [this](const QByteArray &bytes) {
        if (m_held)
            m_heldInput += bytes;
        else
            m_reads.received(bytes);
    });
    connect(&m_reads, &ReadBatcher::take, this,
            [this](const QByteArray &bytes) { m_assembler.bytesArrived(bytes); });
    // A pulled cable ends the link as a failed write does, after what the module said
    // before.
    connect(m_port, &Transport::lost, this, [this] {
        m_reads.flush();
        fail();
    });
}

SerialSide::~SerialSide()
{
    // Nothing the port says while it is taken down reaches a half-destroyed side.
    m_port->disconnect(this);
}

bool SerialSide::open(const QString &name)
{
    // What the port that was open said is taken before another is opened.
    m_reads.flush();
    m_reads.forgetTimes();
    const bool opened = m_port->open(name);
    emit openAttempted(name, opened);
    return opened;
}

void SerialSide::hold()
{
    m_reads.flush();
    m_held = true;
}

void SerialSide::release(bool route)
{
    m_held = false;
    if (m_heldInput.isEmpty())
        return;
    const QByteArray input = std::exchange(m_heldInput, {});
    m_routing = route;
    m_assembler.bytesArrived(input);
    m_routing = true;
}

LinkSide::Readiness SerialSide::readyToGreet()
{
    if (m_ports) {
        m_ports->refresh(m_port->address());
        if (m_ports->current().isEmpty())
            return Readiness::NoPort;
    }
    if (m_port->isOpen())
        return Readiness::Ready;
    open(m_port->address());
    return Readiness::Reopened;
}

bool SerialSide::writeBytes(const QString &request)
{
    m_reads.wrote();
    if (m_port->write(request))
        return true;
    fail();
    return false;
}

void SerialSide::fail()
{
    m_port->close();
    emit failed();
}
