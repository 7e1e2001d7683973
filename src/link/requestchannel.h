#pragma once

#include "protocol.h"
#include "replyrouter.h"
#include "request.h"
#include "requestsender.h"
#include "sessionclock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The one path of requests to the module and of its replies back to them, and the
// one writer every byte goes through. At most one request awaits a reply at a time,
// as the module expects: a new one supersedes (cancels) the one before it. Some
// sends take no slot: console commands and report switches expect no reply and
// leave the awaited reply alone; the handshake takes no slot either, but it is
// awaited from then on, so a list read it interrupts hears nothing more (and ends at
// its deadline). Every line is routed in the fixed order of the reply router before
// any request claims it.
class RequestChannel : public QObject, private RequestHost {
    Q_OBJECT
public:
    RequestChannel(RequestSender &sender, SessionClock &clock, QObject *parent = nullptr);

    // "\rsp+1xx\r": the module's parameters, line by line. Nothing is awaited by
    // prefix while it runs; the supervisor counts its lines as silence. It ends at
    // its closing line, or after Request::ReadSilence without a line.
    Request *readBack();
    // "\rsp+Axx\r": the operator table, cell by cell; ends like the read-back.
    Request *readOperators();
    // "\rsp+NAME=VALUE\r". Null when the value cannot be sent (it holds a line
    // break): nothing goes out.
    Request *writeItem(const QString &name, const QString &value);
    // "\rsp+ver\r", awaited as "+ver". Null while the serial side is held: nothing
    // goes out. The handshake before it, if still open, is cancelled.
    Request *sendHandshake();
    // The handshake left by other means (a port greeted before the link
    // existed): its answer is awaited as if it had been sent here.
    Request *awaitVersionReply();
    // A request that awaits nothing.
    void send(const QString &request) { m_sender.send(request); }

    // The transport changed or a write pass begins: nothing is awaited.
    void forgetAwaited() { m_awaitedBy = nullptr; }
    // Cancels the request under way, if any; true if there was one.
    bool cancelCurrent();
    // The supervisor's tick heard nothing since the one before: the handshake on the
    // way has gone unanswered (it times out). True when a reply was awaited, which
    // is a miss.
    bool tickWentSilent();

    // The reply prefix the module owes: that of the last request sent that awaits one
    // by prefix, until it is answered, or a read-back, a switch or a pass forgets it.
    // A handshake or an item that timed out is still owed its reply.
    QString awaited() const { return m_awaitedBy ? m_awaitedBy->awaited() : QString(); }
    // The side every send goes to is the TCP link (the sender's side).
    bool remote() const { return m_sender.remote(); }
    // A request, the handshake included, is under way and awaits its reply.
    bool awaitingReply() const { return m_current || m_handshake; }

    // One line, from its first character up to and including its CR. `sessionOpen`:
    // a session is open on the link.
    ReplyRule route(const QString &line, LinkKind kind, bool sessionOpen);

signals:
    // A line the module is heard by (see Routed::heard), before anyone takes it.
    void lineHeard(ReplyRule rule, const QString &line);
    // An item goes out: what the module said before it answers nothing.
    void silenceStarts();
    // A status report ("+inf..."), on either transport.
    void statusReport(const QString &line);
    // A line went to the request under way.
    void replyDelivered();
    // A request ended, after its owner heard of it.
    void requestEnded(Request::Kind kind, Request::End end);

private:
    // While a request is sent or its or the channel's signals are delivered, nothing
    // ended is deleted: a caller up the stack may still hold it.
    struct Dispatch {
        explicit Dispatch(RequestChannel &channel) : m_channel(channel) { ++channel.m_dispatching; }
        ~Dispatch() { --m_channel.m_dispatching; }
        RequestChannel &m_channel;
    };
    // Ended requests are deleted when the next one starts (or a resend is due), from
    // outside any of their calls, rather than through the event loop: a provisioning
    // run sends thousands, and each deferred deletion would wake the loop. The one
    // just started may end at once and is returned all the same, so it stays until
    // the next.
    void deleteEnded();

    // RequestHost
    void sendWanted(Request &request) override;
    void requestEnding(Request &request) override;
    void requestSettled(Request &request) override;

    Request *make(Request::Kind kind, const QString &name, const QString &bytes,
                  const QString &awaited);
    Request *start(Request *request);
    Request *handshake(bool write);
    void send(Request &request);
    void ended(Request &request);
    // One deadline serves every request but the handshake: only one awaits a reply
    // at a time.
    void armDeadline(Request &request, int ms);
    void deadlinePassed();

    RequestSender &m_sender;
    // Kept past its end while its prefix is awaited (see deleteEnded()).
    QPointer<Request> m_awaitedBy;
    QPointer<Request> m_current;
    QPointer<Request> m_handshake;
    ClockTimer *m_deadline;
    QPointer<Request> m_deadlineFor;
    QList<Request *> m_ended;
    int m_dispatching = 0;
};
