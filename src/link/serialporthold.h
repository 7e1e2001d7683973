#pragma once

#include "transport.h"

#include <QSerialPort>
#include <QString>

// Our own hold of a serial device, taken before QSerialPort opens it. Where the
// system lets two programs open one device (Linux), it tells a busy device from a
// refused or missing one and names the program holding it; its lock keeps out
// whoever locks the same way. On Windows a COM port opens for one program only, and
// QSerialPort's own failure says so: there the hold takes nothing.
// serialporthold_unix.cpp and serialporthold_win.cpp are its two halves.
class SerialPortHold {
public:
    SerialPortHold() = default;
    ~SerialPortHold() { release(); }
    SerialPortHold(const SerialPortHold &) = delete;
    SerialPortHold &operator=(const SerialPortHold &) = delete;

    // Takes the device at `path`. False when it cannot: `failure` says why, and
    // `holder` names the program that holds a busy device when that can be told.
    bool take(const QString &path, Transport::OpenFailure &failure, QString &holder);
    void release();

    // Why QSerialPort could not open a device we could take (or, on Windows, any
    // device): its error, and `holder` from a lock file another program left, if any.
    static Transport::OpenFailure refusal(const QString &path, QSerialPort::SerialPortError error,
                                          QString &holder);

private:
    int m_fd = -1;
};
