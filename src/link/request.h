#pragma once

#include <QObject>
#include <QString>

// One exchange with the module that awaits its reply: the version handshake, the
// read-back, the operator list read, or the write of one item. It ends exactly once:
// answered, refused, timed out or cancelled; after that it says nothing more, and the
// channel that made it deletes it once no signal of it is being delivered (hold it in
// a QPointer past its end). The channel routes the lines that belong to it here; its
// owner judges them.
//
// A request knows its own life and tells its host (the channel that made it) in so
// many calls, never through a connection whose order would matter: it asks for its
// bytes to go out again, and at its end the host's bookkeeping comes first, then the
// owners hear finished(), then the host says the end is settled.
class Request;

class RequestHost {
public:
    virtual ~RequestHost() = default;
    // The request's bytes are to go out again.
    virtual void sendWanted(Request &request) = 0;
    // It has ended: before its owners hear of it, and once they have.
    virtual void requestEnding(Request &request) = 0;
    virtual void requestSettled(Request &request) = 0;
};

class Request : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        Handshake,    // "+ver:"; ends unanswered at the supervisor's next silent tick
        ReadBack,     // every parameter line ('+' and ':') until "xx:ok"
        OperatorList, // every line with ':' while "+Axx" is awaited, until "+Axx:ok"
        ItemWrite,    // the echo "+NAME:"; sent again after 2 s of silence
    };
    Q_ENUM(Kind)
    enum class End { Answered, Refused, TimedOut, Cancelled };
    Q_ENUM(End)

    // An item unanswered this long goes again.
    static constexpr int ResendAfter = 2000;
    // An item goes out at most this many times, disagreeing echoes' resends
    // included; silence after the last send abandons it at once.
    static constexpr int MaxSends = 4;
    // A read that hears nothing for as long as an item may wait is over.
    static constexpr int ReadSilence = ResendAfter * MaxSends;

    Request(Kind kind, QString name, QString bytes, QString awaited, RequestHost &host,
            QObject *parent);

    Kind kind() const { return m_kind; }
    // The item's name ("120", "A13"); empty for the others.
    QString name() const { return m_name; }
    QString bytes() const { return m_bytes; }
    // The reply prefix it awaits ("+ver", "+Axx", "+120"); empty for the read-back,
    // which is known by its lines' shape.
    QString awaited() const { return m_awaited; }
    int sends() const { return m_sends; }
    bool isOver() const { return m_over; }
    End end() const { return m_end; }
    // Its bytes went out once more (the channel's count).
    void noteSent() { ++m_sends; }
    // No send is left: the last one went unanswered.
    bool lastSendDone() const { return m_kind == Kind::ItemWrite && m_sends >= MaxSends; }

    // The owner's verdict on the reply: taken, or refused by the module.
    void accept() { finish(End::Answered); }
    void refuse() { finish(End::Refused); }
    // The reply disagreed: the same bytes go again at once. That send counts; if it
    // is the last one allowed, the request times out.
    void sendAgain();
    void cancel() { finish(End::Cancelled); }
    // Its deadline passed with no reply.
    void timeOut() { finish(End::TimedOut); }
    // A line that belongs to it (the channel's routing): its owner hears replied().
    void deliver(const QString &line) { emit replied(line); }

signals:
    // A line that belongs to this request.
    void replied(const QString &line);
    // Its end, to whoever owns it; the host has done its bookkeeping already.
    void finished(Request::End end);

private:
    void finish(End end);

    RequestHost &m_host;
    Kind m_kind;
    QString m_name;
    QString m_bytes;
    QString m_awaited;
    int m_sends = 0;
    bool m_over = false;
    End m_end = End::Cancelled;
};
