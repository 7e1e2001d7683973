#include "lockedappend.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lockedappend {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool append(const QString &filePath, const QByteArray &line, const Rotation &rotation, QString *why)
{
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    const QByteArray path = QFile::encodeName(filePath);
    // A few turns at most: another program may rename the file between our open
    // and our lock.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail(systemError());
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            const QString error = systemError();
            ::close(fd);
            return fail(error);
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) != 0 || ::stat(path.constData(), &named) != 0
            || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(fd); // renamed while we waited for the lock: open the new one
            continue;
        }
        if (opened.st_size > 0 && opened.st_size + line.size() > rotation.maxSize) {
            // Still under our lock: whoever waits on the old file sees it renamed.
            const QByteArray rotated = QFile::encodeName(rotation.nextPath());
            const bool renamed = ::rename(path.constData(), rotated.constData()) == 0;
            const QString error = systemError();
            ::close(fd);
            if (!renamed)
                return fail(error);
            continue;
        }
        const bool written = writeAll(fd, line);
        const QString error = systemError();
        ::close(fd); // releases the lock, after the bytes are in the file
        if (!written)
            return fail(error);
        return true;
    }
    return fail(QStringLiteral("el archivo cambia sin parar"));
}

} // namespace lockedappend
