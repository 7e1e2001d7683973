#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// The one conversation with the module: everything the transports, the routers,
// the supervisor and the programming/status code coordinate through. The module
// session owns the one instance, on the UI thread only, so nothing here needs a lock.
struct LinkState {
    // A held reply line is at most RxBufferSize - 1 characters, its CR included;
    // the last element stays zero as the terminator.
    static constexpr int RxBufferSize = 20000;
    static constexpr int MaxLineLength = RxBufferSize - 1;
    static constexpr int FullRetries = 3;

    bool RemoteMode = false;
    bool DeviceLinked = false;
    bool SessionOpen = false;
    QString PendingCommand;
    QString ReplyLine;
    // The last echo of the item being written, kept apart from ReplyLine: a status
    // report that arrives before the write pass looks at the echo would otherwise
    // overwrite it, and the confirmed item would be sent again.
    QString EchoLine;
    // The last version reply accepted since the supervisor's previous tick. A module
    // that sends status reports more often than the tick would otherwise always
    // have its version reply overwritten in ReplyLine before the tick reads it.
    QString VersionReply;
    int RetryCount = FullRetries;
    QString ProgStage;
    std::array<char16_t, RxBufferSize> RxBuffer{};
    int RxCount = 0;
    QByteArray VersionTitle; // ISO-8859-1
};

// The one place that changes RemoteMode. What was pending or heard on one transport
// means nothing on the other: the pending command and the replies not yet taken are
// dropped (a version reply left over from a TCP module would otherwise link a serial
// port that nothing answers on), the retries start full and nothing counts as linked
// until the new transport's module answers. A half-received serial line is kept.
void switchTransport(LinkState &state, bool remote);
