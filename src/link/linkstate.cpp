/*
 * Resets the shared link state for a new transport, leaving SessionOpen and VersionTitle as they
 * were.
 */
#include "linkstate.h"

void switchTransport(LinkState &state, bool remote)
{
    state.RemoteMode = remote;
    state.ReplyLine.clear();
    state.VersionReply.clear();
    state.RetryCount = LinkState::FullRetries;
    state.DeviceLinked = false;
}
