#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// The link's own state: what the transports, the router and the supervisor share
// inside the module session, which owns the one instance, on the UI thread only, so
// nothing here needs a lock. What is awaited belongs to the request channel.
struct LinkState {
    // A held reply line is at most RxBufferSize - 1 characters, its CR included;
    // the last element stays zero as the terminator.
    static constexpr int RxBufferSize = 20000;
    static constexpr int MaxLineLength = RxBufferSize - 1;
    static constexpr int FullRetries = 3;

    bool RemoteMode = false;
    bool DeviceLinked = false;
    bool SessionOpen = false;
    // The last line heard since the supervisor's previous tick, or since it was
    // taken (a read-back takes its lines; a write pass's step starts from silence).
    QString ReplyLine;
    // The last version reply accepted since the supervisor's previous tick. A module
    // that sends status reports more often than the tick would otherwise always
    // have its version reply overwritten in ReplyLine before the tick reads it.
    QString VersionReply;
    int RetryCount = FullRetries;
    std::array<char16_t, RxBufferSize> RxBuffer{};
    int RxCount = 0;
    QByteArray VersionTitle; // ISO-8859-1
};

// The one place that changes RemoteMode. What was heard on one transport means
// nothing on the other: the replies not yet taken are dropped (a version reply left
// over from a TCP module would otherwise link a serial port that nothing answers
// on), the retries start full and nothing counts as linked until the new
// transport's module answers. A half-received serial line is kept.
void switchTransport(LinkState &state, bool remote);
