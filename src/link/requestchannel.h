#pragma once

#include "linkstate.h"
#include "protocol.h"
#include "replyrouter.h"
#include "request.h"
#include "requestsender.h"
#include "sessionclock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The one path of requests to the module and of its replies back to them. At most
// one request awaits a reply at a time, as the module expects: a new one supersedes
// (cancels) the one before it. Some sends take no slot: console commands and report
// switches expect no reply and leave the awaited reply alone; the handshake takes no
// slot either, but it is awaited from then on, so a list read it interrupts hears
// nothing more. Every line is routed in the fixed order of the reply router before
// any request claims it.
class RequestChannel : public QObject {
    Q_OBJECT
public:
    RequestChannel(LinkState &state, RequestSender &sender, SessionClock &clock,
                   QObject *parent = nullptr);

    // "\rsp+1xx\r": the module's parameters, line by line. Nothing is awaited by
    // prefix while it runs; the supervisor counts its lines as silence.
    Request *readBack();
    // "\rsp+Axx\r": the operator table, cell by cell.
    Request *readOperators();
    // "\rsp+NAME=VALUE\r". Null when the value cannot be sent (it holds a line
    // break): nothing goes out.
    Request *writeItem(const QString &name, const QString &value);
    // The handshake, awaited as "+ver".
    void sendHandshake();
    // The handshake was sent by other means (a port greeted before the session, a
    // port change): its answer is awaited.
    void awaitVersionReply() { m_awaited = protocol::VersionPrefix.toString(); }
    // A request that awaits nothing.
    void send(const QString &request) { m_sender.send(request); }

    // The transport changed or a write pass begins: nothing is awaited.
    void forgetAwaited() { m_awaited.clear(); }
    // What the module said so far does not count as an answer: a write pass's step
    // starts from silence, for the pass and for the supervisor's first tick after it.
    void forgetHeard() { m_state.ReplyLine.clear(); }
    // Cancels the request under way, if any; true if there was one.
    bool cancelCurrent();

    QString awaited() const { return m_awaited; }

    // One line, from its first character up to and including its CR.
    ReplyRule route(const QString &line, LinkKind kind);

signals:
    // A status report ("+inf..."), on either transport.
    void statusReport(const QString &line);
    // A line went to the request under way.
    void replyDelivered();
    // A request ended, after its owner heard of it.
    void requestEnded(Request::Kind kind, Request::End end);

private:
    friend class Request;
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

    Request *start(Request *request);
    void write(Request &request);
    void ended(Request &request);
    // One deadline serves every request: only one awaits a reply at a time.
    void armDeadline(Request &request, int ms);

    LinkState &m_state;
    RequestSender &m_sender;
    QString m_awaited;
    QPointer<Request> m_current;
    ClockTimer *m_deadline;
    QPointer<Request> m_deadlineFor;
    QList<Request *> m_ended;
    int m_dispatching = 0;
};
