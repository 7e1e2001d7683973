#include "linkstate.h"

void switchTransport(LinkState &state, bool remote)
{
    state.RemoteMode = remote;
    state.PendingCommand.clear();
    state.ReplyLine.clear();
    state.EchoLine.clear();
    state.VersionReply.clear();
    state.RetryCount = LinkState::FullRetries;
    state.DeviceLinked = false;
}
