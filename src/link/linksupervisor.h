#pragma once

#include "intervaltimer.h"
#include "linkstate.h"
#include "requestchannel.h"

#include <QByteArray>
#include <QString>

// What the supervisor needs from the window and the serial port. The window owns
// the widgets; the supervisor owns the decisions and their order.
class SupervisorHost {
public:
    virtual ~SupervisorHost() = default;
    virtual void endBusy() = 0;
    // Enumerates the serial ports again; `text` becomes the list's text (the
    // selected port, or empty). False if the list could not be refreshed.
    virtual bool refreshPortList(QString &text) = 0;
    virtual bool serialPortOpen() = 0;
    virtual void openSerialPort() = 0; // a failure to open is not reported
    virtual void showPortUnreachable() = 0;
    virtual void showLinked(const QByteArray &versionTitle) = 0; // titles
    virtual void showLinkLost() = 0;                             // nothing linked
    virtual void openSession() = 0;  // the connected state, reports on, read-back
    virtual void closeSession() = 0; // back to the disconnected state
};

// The tick of TimerCircuit: the only place that decides a module is there or gone.
class LinkSupervisor {
public:
    static constexpr int NormalInterval = 3000;
    static constexpr int MissInterval = 1000;

    LinkSupervisor(LinkState &state, IntervalTimer &timer, RequestChannel &requests,
                   SupervisorHost &host)
        : m_state(state), m_timer(timer), m_requests(requests), m_host(host)
    {
    }

    void TimerCircuitTimer();

private:
    void silentTick();
    void versionReply(const QString &line);

    LinkState &m_state;
    IntervalTimer &m_timer;
    RequestChannel &m_requests;
    SupervisorHost &m_host;
};
