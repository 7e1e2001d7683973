#pragma once

#include "linkside.h"

#include <QStringList>

// A side that keeps what it is asked to write, for the tests of the module link and
// the parts below it: a serial port or a connection that always takes the bytes, and
// says what the test has the module say.
class RecordingSide : public LinkSide {
public:
    explicit RecordingSide(LinkKind kind = LinkKind::Serial) : m_kind(kind) {}

    LinkKind kind() const override { return m_kind; }
    QString place() const override { return {}; }

    // A reply line from the module, as the side hands it over.
    void say(const QString &line) { emit replyLine(line); }

    // What a silent tick finds on the serial side: the port listed (else no handshake
    // goes out) and open (else it is opened again, and counted).
    Readiness readyToGreet() override
    {
        if (m_kind == LinkKind::Tcp)
            return Readiness::Ready;
        ++looks;
        if (!listed)
            return Readiness::NoPort;
        if (open)
            return Readiness::Ready;
        open = true;
        ++reopenings;
        return Readiness::Reopened;
    }

    QStringList written;
    bool listed = true;
    bool open = true;
    int looks = 0;
    int reopenings = 0;

protected:
    bool writeBytes(const QString &request) override
    {
        written << request;
        return true;
    }

private:
    LinkKind m_kind;
};
