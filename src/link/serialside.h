#pragma once

#include "lineassembler.h"
#include "linkside.h"
#include "readbatcher.h"
#include "sessionclock.h"
#include "transport.h"

#include <QByteArray>
#include <QString>

class PortChoice;

// The module on its USB serial port: the port, its reads on their way in (batched
// while the module talks without pause) and the line assembler that turns them into
// the trace and reply lines. A pulled cable or a refused write is said once as
// failed(), after what the module said before it.
class SerialSide : public LinkSide {
    Q_OBJECT
public:
    // Takes `port` over; the clock must outlive it.
    SerialSide(Transport *port, SessionClock &clock, QObject *parent = nullptr);
    ~SerialSide() override;

    LinkKind kind() const override { return LinkKind::Serial; }
    QString place() const override { return m_port->isOpen() ? m_port->address() : QString(); }
    Transport &port() const { return *m_port; }

    // Opens the port named, after taking what the port that was open said; says
    // openAttempted() either way.
    bool open(const QString &name);
    // The list a silent tick looks through before it greets the module (the window's;
    // the command line has none and greets the port it was given).
    void setPortChoice(PortChoice *ports) { m_ports = ports; }
    // While held (a TCP attempt is pending) nothing is written and what the port
    // receives is kept. Released, it is traced and, if `route`, its lines are handed
    // over as they would have been; otherwise they count for nothing.
    void hold();
    void release(bool route);
    bool held() const { return m_held; }
    // What waits in the batcher is taken now.
    void takeWaiting() { m_reads.flush(); }

    Readiness readyToGreet() override;
    void setReplyAwaited(std::function<bool()> awaited) override
    {
        m_reads.setReplyAwaited(std::move(awaited));
    }

signals:
    // One entry of the serial trace, and what kind of line it shows.
    void traceLine(TraceKind kind, const QString &text);
    // After every attempt to open the port.
    void openAttempted(const QString &name, bool opened);

protected:
    bool writeBytes(const QString &request) override;

private:
    void fail();

    Transport *m_port;
    ReadBatcher m_reads;
    LineAssembler m_assembler;
    PortChoice *m_ports = nullptr;
    QByteArray m_heldInput;
    bool m_held = false;
    bool m_routing = true;
};
