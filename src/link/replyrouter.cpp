/*
 * Sorts a reply line into a kind, then decides from the kind, the link and the session whether it
 * is heard and delivered. Neither function keeps state.
 */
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
    // The colon keeps an awaited "+12" from matching "+120:5". With nothing awaited, the pattern
    // would be a bare ":" and match too much, hence the check for empty.
    if (!awaited.isEmpty() && line.contains(QString(awaited + u':')))
        return ReplyRule::WriteEcho;
    if (readingBack && line.contains(u'+') && line.contains(u':'))
        return ReplyRule::ParameterReply;
    return ReplyRule::None;
}

Routed routeReplyLine(const QString &line, const QString &awaited, bool readingBack, LinkKind kind,
                      bool sessionOpen)
{
    const ReplyRule rule = classifyReply(line, awaited, readingBack);
    if (rule == ReplyRule::None)
        return {rule, false, false};
    if (rule == ReplyRule::OperatorCell && kind == LinkKind::Tcp && !sessionOpen)
        return {rule, false, false};
    const bool deliver =
        rule != ReplyRule::Version && (rule != ReplyRule::OperatorCell || sessionOpen);
    return {rule, true, deliver};
}
