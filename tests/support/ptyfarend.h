#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// The module's end of a cable: a pseudo-terminal's master; its slave is the port.
struct PtyFarEnd {
    PtyFarEnd()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(ptsname(master));
    }
    ~PtyFarEnd() { pull(); }
    PtyFarEnd(const PtyFarEnd &) = delete;
    PtyFarEnd &operator=(const PtyFarEnd &) = delete;
    // The cable pulled: the port sees a hang-up.
    void pull()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    bool say(const QByteArray &bytes) const
    {
        return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // What the port sent and is waiting (the master is read without waiting).
    QByteArray heard() const
    {
        char buffer[256];
        const int flags = ::fcntl(master, F_GETFL);
        ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        ::fcntl(master, F_SETFL, flags);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }
    int master = -1;
    QString slave;
};
