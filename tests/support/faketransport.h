#pragma once

#include "sessionclock.h"
#include "transport.h"

#include <QList>
#include <QStringList>

// A transport a test holds in its hand: it records every request written, with the
// clock's time, and says what the test tells it to (bytes arrived, the link lost, an
// opening that succeeds or fails). Serial-like by default: open() succeeds or fails
// at once. With `opensLater`, as a TCP connection does, it stays under way until the
// test calls accept() or refuse().
class FakeTransport final : public Transport {
    Q_OBJECT
public:
    struct Sent {
        qint64 at; // the clock's time, ms
        QString request;
    };

    explicit FakeTransport(SessionClock &clock, bool opensLater = false)
        : m_clock(clock), m_opensLater(opensLater)
    {
    }

    QString address() const override { return m_address; }
    void setAddress(const QString &address) override { m_address = address; }
    using Transport::open;
    bool open() override;
    void close() override { m_open = m_pending = false; }
    void finish() override;
    bool isOpen() const override { return m_open; }
    bool write(const QString &request) override;
    OpenFailure openFailure() const override { return m_failure; }

    // What the next open() does, when it fails at once.
    void failNextOpens(OpenFailure failure) { m_failNext = failure; }
    // The system refuses every write from now on (the link stays up until it is told).
    void refuseWrites(bool refuse = true) { m_refuseWrites = refuse; }
    // An opening under way completes, or fails.
    void accept();
    void refuse();
    // Bytes from the module.
    void feed(const QByteArray &bytes) { emit bytesReceived(bytes); }
    // The link goes by itself (the cable pulled, the far end closed).
    void drop();

    bool pending() const { return m_pending; }
    int openings() const { return m_openings; }
    bool finished() const { return m_finished; }
    const QList<Sent> &sent() const { return m_sent; }
    // The requests only, in order; `from` skips the first ones.
    QStringList requests(int from = 0) const;
    void clearSent() { m_sent.clear(); }

signals:
    // A request is about to be written: what a test checks before any byte leaves.
    void writing(const QString &request);

private:
    SessionClock &m_clock;
    bool m_opensLater;
    QString m_address;
    bool m_open = false;
    bool m_pending = false;
    bool m_finished = false;
    bool m_refuseWrites = false;
    int m_openings = 0;
    OpenFailure m_failNext = OpenFailure::None;
    OpenFailure m_failure = OpenFailure::None;
    QList<Sent> m_sent;
};
