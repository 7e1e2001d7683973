#include "serialporthold.h"

bool SerialPortHold::take(const QString &, Transport::OpenFailure &failure, QString &holder)
{
    // A COM port opens for one program at a time: QSerialPort's open tells.
    failure = Transport::OpenFailure::None;
    holder.clear();
    return true;
}

void SerialPortHold::release() {}

Transport::OpenFailure SerialPortHold::refusal(const QString &, QSerialPort::SerialPortError error,
                                               QString &holder)
{
    // Windows refuses a COM port another program has open with "access denied",
    // which QSerialPort reports as a permission error; who holds it is not told.
    holder.clear();
    if (error == QSerialPort::PermissionError)
        return Transport::OpenFailure::Busy;
    if (error == QSerialPort::DeviceNotFoundError)
        return Transport::OpenFailure::Gone;
    return Transport::OpenFailure::Other;
}
