#pragma once

#include "linkside.h"

#include <QStringList>

// A side that keeps what it is asked to write, for the tests of the parts below the
// module link: a serial port or a connection that always takes the bytes.
class RecordingSide : public LinkSide {
public:
    explicit RecordingSide(LinkKind kind = LinkKind::Serial) : m_kind(kind) {}

    LinkKind kind() const override { return m_kind; }
    QString place() const override { return {}; }

    QStringList written;

protected:
    bool writeBytes(const QString &request) override
    {
        written << request;
        return true;
    }

private:
    LinkKind m_kind;
};
