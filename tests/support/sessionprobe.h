#pragma once

#include "modulesession.h"
#include "sessionprobe.h"

// What the link heard, counts and awaits, for the tests that watch it. Product code
// reads the session's own narrow face instead.
struct SessionProbe {
    // A module answered the handshake on the transport in use (its session opens at
    // the supervisor's next tick, or is open).
    static bool linked(const ModuleSession &session) { return session.m_supervisor.linked(); }
    static ModuleSession::Link link(const ModuleSession &session) { return session.m_linkPhase; }
    // The reply prefix the module owes ("+ver" after a handshake), or empty.
    static QString awaited(const ModuleSession &session) { return session.m_requests.awaited(); }
    static bool tcpConnecting(const ModuleSession &session)
    {
        return session.m_internet.connecting();
    }
    // A line was heard since the supervisor's last tick.
    static bool heard(const ModuleSession &session) { return session.m_supervisor.heard(); }
    // A version reply was heard since the supervisor's last tick.
    static bool versionHeard(const ModuleSession &session)
    {
        return session.m_supervisor.versionHeard();
    }
    // What the serial side holds back for its next batch is taken now, as the beat
    // would take it a moment later.
    static void takeWaitingReads(ModuleSession &session) { session.m_serialReads.flush(); }
    // The misses left before the link is declared lost.
    static int retries(const ModuleSession &session) { return session.m_supervisor.retries(); }
};
