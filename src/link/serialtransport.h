#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

// The module's USB serial port with its fixed settings: 115200 baud, 8N1, no flow
// control, DTR and RTS off. Writing never blocks the UI thread: the bytes go to
// QSerialPort's buffer and a failure shows at once as a refused write.
class SerialTransport : public QObject {
    Q_OBJECT
public:
    explicit SerialTransport(QObject *parent = nullptr);
    ~SerialTransport() override;

    QSerialPort &port() { return m_port; }
    // The name as given: QSerialPort shortens "/dev/pts/3" to "pts/3", which the
    // port list would not recognise.
    QString portName() const { return m_name; }
    void setPortName(const QString &name)
    {
        m_name = name;
        m_port.setPortName(name);
    }

    // Why the last open() failed.
    enum class OpenFailure {
        None,
        Busy,         // another program holds it (its lock, or the device in exclusive use)
        NotPermitted, // not ours to open: the device's rights
        Gone,         // no such device (unplugged, or a name that is not there)
        Other,
    };
    Q_ENUM(OpenFailure)

    // Closes, opens the named port (a name, "ttyACM0", or a full path such as a
    // pseudo-terminal's "/dev/pts/3"), applies the settings, clears both buffers.
    // The device is locked (flock) for as long as it is open: a program that locks
    // the same way cannot open it meanwhile, and one that holds it keeps us out
    // before anything touches its settings.
    bool open(const QString &name);
    void close();
    OpenFailure openFailure() const { return m_failure; }
    // The program that holds a busy port ("minicom, PID 1234"), when it can be told.
    QString holder() const { return m_holder; }
    // The device a port name stands for: a path as it is, a name under /dev.
    static QString devicePath(const QString &name);
    bool isOpen() const { return m_port.isOpen(); }

    // The system's serial ports by name, plus ports named by path (pseudo-terminals
    // are not enumerated), sorted without regard to case: COM10 before COM2.
    static QStringList availablePortNames(const QStringList &extraPorts = {});
    static QList<QSerialPortInfo> availablePorts(); // the system's, enumerated at most once a step
    static constexpr int EnumerationReuseMs = 250;
    static void sortPortNames(QStringList &names);

    // One byte per character, its low 8 bits. False when the port is not open or
    // the system refuses the write.
    bool write(const QString &text);

signals:
    // Every byte waiting, once per characters-received notification.
    void bytesReceived(const QByteArray &bytes);
    // The device went away (unplugged, or the far end of a pty closed) or stopped
    // taking bytes; the port is closed already. Said once per opening.
    void deviceLost();

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QString m_name;
    int m_lockFd = -1; // our own descriptor of the device, holding its flock
    OpenFailure m_failure = OpenFailure::None;
    QString m_holder;
    bool m_lostReported = false;
    bool m_opening = false;
};
