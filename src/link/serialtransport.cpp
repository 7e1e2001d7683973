#include "serialtransport.h"

#include "protocol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// "name, PID n" for a live process, or empty.
QString processName(qint64 pid)
{
    if (pid <= 0)
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    return name.isEmpty() ? QStringLiteral("PID %1").arg(pid)
                          : QStringLiteral("%1, PID %2").arg(name).arg(pid);
}

// The process holding a flock on the device `fd` is open on, from /proc/locks.
QString flockHolder(int fd)
{
    struct stat device {};
    if (::fstat(fd, &device) != 0)
        return {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:42 0 EOF"; waiters start with "->".
    const QString where = QStringLiteral("%1:%2:%3")
                              .arg(major(device.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(minor(device.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(device.st_ino);
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->" || fields.at(5) != where.toLatin1())
            continue;
        const QString name = processName(fields.at(4).toLongLong());
        if (!name.isEmpty())
            return name;
    }
    return {};
}

// The program named in the port's lock file (the UUCP-style LCK..name that
// QSerialPort and other serial programs leave), if it is still running.
QString lockFileHolder(const QString &device)
{
    // QSerialPort names it after the path under /dev, '/' as '_': "LCK..pts_3".
    QString relative = device;
    if (relative.startsWith(QLatin1String("/dev/")))
        relative.remove(0, 5);
    const QString lockName = QStringLiteral("LCK..") + relative.replace(u'/', u'_');
    for (const QString &folder : {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                                  QStringLiteral("/var/spool/locks"),
                                  QStringLiteral("/var/spool/uucp"), QDir::tempPath()}) {
        const QString path = QDir(folder).filePath(lockName);
        if (!QFileInfo::exists(path))
            continue;
        qint64 pid = 0;
        QString host, application;
        if (QLockFile(path).getLockInfo(&pid, &host, &application)) {
            const QString name = processName(pid);
            if (!name.isEmpty())
                return name;
        }
    }
    return {};
}

} // namespace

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
    return name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
}

bool SerialTransport::open()
{
    close();
    const QString name = m_name;
    m_failure = OpenFailure::None;
    m_holder.clear();
    // Our own descriptor first: it tells a busy port from a refused or missing one,
    // and its lock keeps out whoever locks the same way.
    const QByteArray path = QFile::encodeName(devicePath(name));
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_failure = errno == EACCES || errno == EPERM ? OpenFailure::NotPermitted
                    : errno == ENOENT || errno == ENODEV || errno == ENXIO ? OpenFailure::Gone
                    : errno == EBUSY                                       ? OpenFailure::Busy
                                                                           : OpenFailure::Other;
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_failure = errno == EWOULDBLOCK ? OpenFailure::Busy : OpenFailure::Other;
        m_holder = flockHolder(fd);
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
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
        // We could open the device ourselves: a refusal now is another program's
        // lock file, not the device's rights.
        m_holder = lockFileHolder(devicePath(name));
        if (!m_holder.isEmpty() || m_port.error() == QSerialPort::PermissionError)
            m_failure = OpenFailure::Busy;
        else if (m_port.error() == QSerialPort::DeviceNotFoundError)
            m_failure = OpenFailure::Gone;
        else
            m_failure = OpenFailure::Other;
        ::close(std::exchange(m_lockFd, -1));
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
    if (m_lockFd >= 0)
        ::close(std::exchange(m_lockFd, -1));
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
