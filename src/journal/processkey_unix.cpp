#include "processkey.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace {

// The boot's id, and the process's start in clock ticks since boot (the 22nd field of
// /proc/PID/stat, counted after the command's closing bracket, which may hold spaces).
QString startOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 3 (state) is fields[0]; field 22 (starttime) is fields[19].
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

QString bootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed())
                                          : QString();
}

} // namespace

namespace processkey {

QString current()
{
    const qint64 pid = ::getpid();
    return QStringLiteral("%1:%2:%3").arg(bootId()).arg(pid).arg(startOf(pid));
}

bool isRunning(const QString &key)
{
    const QStringList parts = key.split(u':');
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const qint64 pid = parts.at(1).toLongLong(&ok);
    if (!ok || pid <= 0 || parts.at(0) != bootId())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const QString start = startOf(pid);
    // Without /proc the number alone has to do.
    return start.isEmpty() || start == parts.at(2);
}

} // namespace processkey
