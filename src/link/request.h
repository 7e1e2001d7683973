#pragma once

#include <QObject>
#include <QString>

class RequestChannel;

// One request to the module that awaits its reply: the read-back, the operator list
// read, or the write of one item. It ends exactly once: answered, refused, timed out
// or cancelled; after that it says nothing more, and the channel deletes it once no
// signal of it is being delivered (hold it in a QPointer past its end). The channel that sent it routes
// the lines that belong to it here; its owner judges them.
class Request : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        ReadBack,     // every parameter line ('+' and ':') until "xx:ok"; no time-out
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

    Kind kind() const { return m_kind; }
    // The item's name ("120", "A13"); empty for the reads.
    QString name() const { return m_name; }
    QString bytes() const { return m_bytes; }
    // The reply prefix it awaits ("+Axx", "+120"); empty for the read-back, which is
    // known by its lines' shape.
    QString awaited() const { return m_awaited; }
    int sends() const { return m_sends; }
    bool isOver() const { return m_over; }
    End end() const { return m_end; }

    // The owner's verdict on the reply: taken, or refused by the module.
    void accept() { finish(End::Answered); }
    void refuse() { finish(End::Refused); }
    // The reply disagreed: the same bytes go again at once. That send counts; if it
    // is the last one allowed, the request times out.
    void sendAgain();
    void cancel() { finish(End::Cancelled); }

signals:
    // A line that belongs to this request.
    void replied(const QString &line);
    void finished(Request::End end);

private:
    friend class RequestChannel;
    Request(RequestChannel &channel, Kind kind, QString name, QString bytes, QString awaited);
    void send();
    void finish(End end);

    RequestChannel &m_channel;
    Kind m_kind;
    QString m_name;
    QString m_bytes;
    QString m_awaited;
    int m_sends = 0;
    bool m_over = false;
    End m_end = End::Cancelled;
};
