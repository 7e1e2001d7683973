#pragma once

#include <QString>

// Where a completed reply line goes. The order is fixed and shared by the serial
// and the TCP links: a line goes to the first kind it matches.
enum class ReplyRule {
    Version = 1,    // "+ver:" anywhere: kept for the supervisor's next tick
    StatusReport,   // "+inf" anywhere
    OperatorCell,   // ":" while "+Axx" is awaited
    WriteEcho,      // the awaited reply followed by ":"
    ParameterReply, // "+" and ":" while a read-back runs
    None,
};

enum class LinkKind { Serial, Tcp };

// `awaited`: the reply prefix awaited ("+ver", "+Axx", "+120"), or empty;
// `readingBack`: a read-back is under way.
ReplyRule classifyReply(const QString &line, const QString &awaited, bool readingBack);

struct Routed {
    ReplyRule rule = ReplyRule::None;
    // The line is heard: the module is alive, and the supervisor's tick is not silent.
    // Over TCP an operator cell outside a session is dropped unheard; on the serial
    // link it is still heard.
    bool heard = false;
    // The line goes on to whoever takes its kind (the status screen, the request
    // under way). An operator cell outside a session does not; a version reply goes
    // to the supervisor.
    bool deliver = false;
};

// The router's own part for one line (from its first character up to and including
// its CR); `sessionOpen`: a session is open on the link.
Routed routeReplyLine(const QString &line, const QString &awaited, bool readingBack, LinkKind kind,
                      bool sessionOpen);
