#include "replyrouter.h"

#include "protocol.h"

namespace {

void callIfAttached(const std::function<void()> &consumer)
{
    if (consumer)
        consumer();
}

} // namespace

ReplyRule classifyReply(const QString &line, const QString &pendingCommand,
                        const QString &progStage)
{
    if (line.contains(u"+ver:"))
        return ReplyRule::Version;
    if (line.contains(u"+inf"))
        return ReplyRule::StatusReport;
    if (pendingCommand == protocol::OperatorListPrefix && line.contains(u':'))
        return ReplyRule::OperatorCell;
    if (!pendingCommand.isEmpty() && line.contains(QString(pendingCommand + u':')))
        return ReplyRule::WriteEcho;
    if (progStage == u"xxx" && line.contains(u'+') && line.contains(u':'))
        return ReplyRule::ParameterReply;
    return ReplyRule::None;
}

ReplyRule routeReplyLine(LinkState &state, const QString &line, const ReplyConsumers &consumers,
                         LinkKind kind)
{
    const ReplyRule rule = classifyReply(line, state.PendingCommand, state.ProgStage);
    if (rule == ReplyRule::None)
        return rule;

    if (rule == ReplyRule::OperatorCell && kind == LinkKind::Tcp && !state.SessionOpen)
        return rule;

    state.ReplyLine = line;
    state.RetryCount = LinkState::FullRetries;

    switch (rule) {
    case ReplyRule::Version:
        state.VersionReply = line; // the supervisor reads it at its next tick
        break;
    case ReplyRule::StatusReport:
        callIfAttached(consumers.Llegir_Inf);
        break;
    case ReplyRule::OperatorCell:
        if (state.SessionOpen)
            callIfAttached(consumers.Llegir_LlistaOper);
        break;
    case ReplyRule::WriteEcho:
        state.EchoLine = line;
        callIfAttached(consumers.writeEchoArrived);
        break;
    case ReplyRule::ParameterReply:
        callIfAttached(consumers.Llegir_pantalla);
        break;
    case ReplyRule::None:
        break;
    }
    return rule;
}
