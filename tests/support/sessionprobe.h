#pragma once

#include "linkstate.h"
#include "modulesession.h"

// What the link heard and counts, for the end-to-end tests that watch it on real
// transports. Product code reads the session's own narrow face instead.
struct SessionProbe {
    static const LinkState &state(const ModuleSession &session) { return session.m_state; }
};
