#include "serialporthold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <utility>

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

bool outOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

} // namespace

bool SerialPortHold::take(const QString &path, Transport::OpenFailure &failure, QString &holder)
{
    using OpenFailure = Transport::OpenFailure;
    release();
    failure = OpenFailure::None;
    holder.clear();
    // Our own descriptor first: it tells a busy port from a refused or missing one,
    // and its lock keeps out whoever locks the same way.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = errno == EACCES || errno == EPERM                      ? OpenFailure::NotPermitted
                  : errno == ENOENT || errno == ENODEV || errno == ENXIO ? OpenFailure::Gone
                  : errno == EBUSY                                       ? OpenFailure::Busy
                  : outOfResources(errno)                                ? OpenFailure::NoResources
                                                                         : OpenFailure::Other;
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        failure = errno == EWOULDBLOCK ? OpenFailure::Busy : OpenFailure::Other;
        holder = flockHolder(fd);
        ::close(fd);
        return false;
    }
    // The port itself opens the device again, and Qt says a lack of descriptors only
    // as an unknown error: whether one more is there is asked here.
    const int spare = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (spare < 0) {
        failure = outOfResources(errno) ? OpenFailure::NoResources : OpenFailure::Other;
        ::close(fd);
        return false;
    }
    ::close(spare);
    m_fd = fd;
    return true;
}

void SerialPortHold::release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

Transport::OpenFailure SerialPortHold::refusal(const QString &path,
                                               QSerialPort::SerialPortError error, QString &holder)
{
    // We could open the device ourselves: a refusal now is another program's lock
    // file, not the device's rights.
    holder = lockFileHolder(path);
    if (!holder.isEmpty() || error == QSerialPort::PermissionError)
        return Transport::OpenFailure::Busy;
    if (error == QSerialPort::DeviceNotFoundError)
        return Transport::OpenFailure::Gone;
    return Transport::OpenFailure::Other;
}
