#pragma once

#include "modulesession.h"

// What the link heard and counts, for the end-to-end tests that watch it on real
// transports. Product code reads the session's own narrow face instead.
struct SessionProbe {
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
