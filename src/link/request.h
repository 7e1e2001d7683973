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
// A request knows its own life, not the channel: it asks for its bytes to go out
// (sendWanted) and says when it has ended (finished, then settled), and the channel
// that made it listens.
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

    Request(Kind kind, QString name, QString bytes, QString awaited, QObject *parent);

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

signals:
    // A line that belongs to this request.
    void replied(const QString &line);
    // Its end, to whoever made and whoever owns it.
    void finished(Request::End end);
    // Said after finished(), once its owner has acted on the end.
    void settled(Request::End end);
    // Its bytes are to go out again.
    void sendWanted();

private:
    void finish(End end);

    Kind m_kind;
    QString m_name;
    QString m_bytes;
    QString m_awaited;
    int m_sends = 0;
    bool m_over = false;
    End m_end = End::Cancelled;
};
