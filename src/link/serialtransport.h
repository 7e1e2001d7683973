#pragma once

#include "serialporthold.h"
#include "transport.h"

#include <QByteArray>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

// The module's USB serial port with its fixed settings: 115200 baud, 8N1, no flow
// control, DTR and RTS off. Writing never blocks the UI thread: the bytes go to
// QSerialPort's buffer and a failure shows at once as a refused write.
// Every chunk is read as Qt delivers it (its side decides when to take it).
class SerialTransport : public Transport {
    Q_OBJECT
public:
    explicit SerialTransport(QObject *parent = nullptr);
    ~SerialTransport() override;

    // The name as given: QSerialPort shortens "/dev/pts/3" to "pts/3", which the
    // port list would not recognise.
    QString address() const override { return m_name; }
    void setAddress(const QString &name) override
    {
        m_name = name;
        m_port.setPortName(name);
    }
    QString portName() const { return m_name; }
    QSerialPort &port() { return m_port; }
    void setPortName(const QString &name) { setAddress(name); }

    using Transport::open;
    // Closes, opens the named port (a name, "ttyACM0", or a full path such as a
    // pseudo-terminal's "/dev/pts/3"), applies the settings, clears both buffers.
    // The device is locked (flock) for as long as it is open: a program that locks
    // the same way cannot open it meanwhile, and one that holds it keeps us out
    // before anything touches its settings. Never under way: it opened or it failed.
    bool open() override;
    void close() override;
    OpenFailure openFailure() const override { return m_failure; }
    QString holder() const override { return m_holder; }
    QString errorText() const override { return m_port.errorString(); }
    // The device a port name stands for: a path as it is, a name under /dev.
    static QString devicePath(const QString &name);
    bool isOpen() const override { return m_port.isOpen(); }
    void flush() override
    {
        if (m_port.isOpen())
            m_port.flush();
    }

    // The system's serial ports by name, plus ports named by path (pseudo-terminals
    // are not enumerated), sorted without regard to case: COM10 before COM2.
    static QStringList availablePortNames(const QStringList &extraPorts = {});
    static QList<QSerialPortInfo> availablePorts(); // the system's, enumerated at most once a step
    static constexpr int EnumerationReuseMs = 250;
    static void sortPortNames(QStringList &names);

    // One byte per character, its low 8 bits. False when the port is not open or
    // the system refuses the write.
    bool write(const QString &text) override;
    void holdReads(bool hold) override;
    void takeWaiting() override;

private:
    void onError(QSerialPort::SerialPortError error);
    void readWaiting();

    QSerialPort m_port;
    QString m_name;
    SerialPortHold m_hold;
    OpenFailure m_failure = OpenFailure::None;
    QString m_holder;
    bool m_lostReported = false;
    bool m_opening = false;
    bool m_holding = false;
};
