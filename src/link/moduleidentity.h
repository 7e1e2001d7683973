#pragma once

#include <QString>

// Which module a pass, a journal line or a summary row is about: what it answered to
// the version handshake, the IMEI its identity report gave (empty until it gives
// one), and where it was reached.
struct ModuleIdentity {
    enum class Transport { Serial, Tcp };

    QString version; // the version reply's title
    QString imei;
    Transport transport = Transport::Serial;
    QString place; // a serial port's path, or HOST:PORT

    static QString transportName(Transport transport)
    {
        return transport == Transport::Tcp ? QStringLiteral("tcp") : QStringLiteral("serial");
    }
    friend bool operator==(const ModuleIdentity &a, const ModuleIdentity &b)
    {
        return a.version == b.version && a.imei == b.imei && a.transport == b.transport
               && a.place == b.place;
    }
};
