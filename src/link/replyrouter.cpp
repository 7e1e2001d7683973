#include "replyrouter.h"

#include "protocol.h"

ReplyRule classifyReply(const QString &line, const QString &awaited, bool readingBack)
{
    if (line.contains(u"+ver:"))
        return ReplyRule::Version;
    if (line.contains(u"+inf"))
        return ReplyRule::StatusReport;
    if (awaited == protocol::OperatorListPrefix && line.contains(u':'))
        return ReplyRule::OperatorCell;
    if (!awaited.isEmpty() && line.contains(QString(awaited + u':')))
        return ReplyRule::WriteEcho;
    if (readingBack && line.contains(u'+') && line.contains(u':'))
        return ReplyRule::ParameterReply;
    return ReplyRule::None;
}

Routed routeReplyLine(LinkState &state, const QString &line, const QString &awaited,
                      bool readingBack, LinkKind kind)
{
    const ReplyRule rule = classifyReply(line, awaited, readingBack);
    if (rule == ReplyRule::None)
        return {rule, false};
    if (rule == ReplyRule::OperatorCell && kind == LinkKind::Tcp && !state.SessionOpen)
        return {rule, false};

    state.ReplyLine = line;
    state.RetryCount = LinkState::FullRetries;
    if (rule == ReplyRule::Version)
        state.VersionReply = line; // the supervisor reads it at its next tick
    const bool deliver = rule != ReplyRule::Version
                         && (rule != ReplyRule::OperatorCell || state.SessionOpen);
    return {rule, deliver};
}
