#pragma once

#include "linkstate.h"

#include <QString>

#include <functional>

// Where a completed reply line goes. The order is fixed and shared by the serial
// and the TCP routers: a line goes to the first kind it matches.
enum class ReplyRule {
    Version = 1,    // "+ver:" anywhere: kept for the supervisor's next tick
    StatusReport,   // "+inf" anywhere
    OperatorCell,   // ":" while the operator list is pending
    WriteEcho,      // PendingCommand followed by ":"
    ParameterReply, // "+" and ":" while a read-back runs
    None,
};

enum class LinkKind { Serial, Tcp };

ReplyRule classifyReply(const QString &line, const QString &pendingCommand,
                        const QString &progStage);

// The consumers that later subsystems attach. One left empty simply is not called;
// the router still does its own part (ReplyLine, RetryCount).
struct ReplyConsumers {
    std::function<void()> Llegir_Inf;        // status report, reads ReplyLine
    std::function<void()> Llegir_LlistaOper; // operator cell, reads ReplyLine
    std::function<void()> writeEchoArrived;  // let a running write sequencer look at once
    std::function<void()> Llegir_pantalla;   // parameter read-back, reads ReplyLine
};

// Routes one line (from its first character up to and including its CR).
// Over TCP an operator-cell line outside a session is dropped and leaves ReplyLine
// alone; on the serial link it is still stored.
ReplyRule routeReplyLine(LinkState &state, const QString &line, const ReplyConsumers &consumers,
                         LinkKind kind);
