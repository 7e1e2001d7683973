#include "serialtransport.h"

#include "protocol.h"

#include <QElapsedTimer>
#include <QSerialPortInfo>

#include <algorithm>

SerialTransport::SerialTransport(QObject *parent) : Transport(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialTransport::readWaiting);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

void SerialTransport::readWaiting()
{
    if (m_holding)
        return; // taken at takeWaiting()
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        emit bytesReceived(bytes);
}

void SerialTransport::holdReads(bool hold)
{
    if (m_holding == hold)
        return;
    m_holding = hold;
    // A read buffer of one byte that is not read stays full, and Qt reads nothing
    // more from the device (and is not woken for it) until it is read: the rest
    // waits in the system's buffer. Unlimited again, Qt reads every chunk.
    m_port.setReadBufferSize(hold ? 1 : 0);
}

void SerialTransport::takeWaiting()
{
    if (!m_port.isOpen())
        return;
    if (m_holding) {
        // Everything the system holds, in one read, then the hold again.
        m_port.setReadBufferSize(0);
        m_port.waitForReadyRead(0);
        if (m_port.error() == QSerialPort::TimeoutError)
            m_port.clearError(); // nothing was waiting: no failure
        if (!m_port.isOpen())
            return; // the read found the device gone
        m_port.setReadBufferSize(1);
    }
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        emit bytesReceived(bytes);
}

SerialTransport::~SerialTransport()
{
    close();
}

QString SerialTransport::devicePath(const QString &name)
{
#ifdef Q_OS_WIN
    return name; // "COM3": QSerialPort and the system take it as it is
#else
    return name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
#endif
}

bool SerialTransport::open()
{
    close();
    const QString name = m_name;
    m_failure = OpenFailure::None;
    m_holder.clear();
    if (!m_hold.take(devicePath(name), m_failure, m_holder))
        return false;
    m_port.setBaudRate(QSerialPort::Baud115200);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // What open() raises on the way (a refusal, the modem lines below) is no loss.
    m_opening = true;
    const bool opened = m_port.open(QIODevice::ReadWrite);
    if (opened) {
        m_lostReported = false;
        // A pseudo-terminal has no modem lines and refuses these; that is no failure
        // to open, so their results are not looked at.
        m_port.setDataTerminalReady(false);
        m_port.setRequestToSend(false);
        m_port.clearError();
        m_port.clear(QSerialPort::AllDirections);
    } else {
        m_failure = SerialPortHold::refusal(devicePath(name), m_port.error(), m_holder);
        m_hold.release();
    }
    m_opening = false;
    return opened;
}

void SerialTransport::close()
{
    m_holding = false;
    m_port.setReadBufferSize(0);
    if (m_port.isOpen())
        m_port.close();
    m_hold.release();
}

bool SerialTransport::write(const QString &text)
{
    if (!m_port.isOpen())
        return false;
    const QByteArray bytes = protocol::encodeSerial(text);
    return m_port.write(bytes) == bytes.size();
}

void SerialTransport::onError(QSerialPort::SerialPortError error)
{
    // A USB unplug arrives as ResourceError, a pty hang-up as ReadError. Left open,
    // the port raises the error again on every turn of the event loop (hundreds of
    // thousands a second), so it is closed here, once.
    const bool loss = error == QSerialPort::ResourceError || error == QSerialPort::ReadError
                      || error == QSerialPort::WriteError;
    if (!loss || m_opening || !m_port.isOpen() || m_lostReported)
        return;
    m_lostReported = true;
    close();
    emit lost();
}

void SerialTransport::sortPortNames(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

QList<QSerialPortInfo> SerialTransport::availablePorts()
{
    // Enumerating the system's ports costs tens of milliseconds or more. Start-up
    // and a port change ask for the list several times within one step; a device
    // cannot appear in between, so one enumeration serves them all.
    static QList<QSerialPortInfo> ports;
    static QElapsedTimer enumerated;
    if (!enumerated.isValid() || enumerated.elapsed() > EnumerationReuseMs) {
        ports = QSerialPortInfo::availablePorts();
        enumerated.start();
    }
    return ports;
}

QStringList SerialTransport::availablePortNames(const QStringList &extraPorts)
{
    QStringList names;
    const auto ports = availablePorts();
    for (const QSerialPortInfo &info : ports)
        names << info.portName();
    for (const QString &extra : extraPorts)
        if (!names.contains(extra))
            names << extra;
    sortPortNames(names);
    return names;
}
