/*
 * Holds one append-mode descriptor under an exclusive flock, from open() until close() or
 * destruction. The lock belongs to the open file, not to its name, so isNamed() has to be asked
 * after locking and before write(): a rename may have come during the wait.
 */
#include "lockedfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool LockedFile::open(const QString &path)
{
    close();
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = systemError();
        return false;
    }
    // Stored before locking, so that close() can release the descriptor when flock fails.
    m_handle = fd;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        // Read before close(), which may change errno.
        m_error = systemError();
        close();
        return false;
    }
    return true;
}

bool LockedFile::isNamed(const QString &path, qint64 *size) const
{
    struct stat opened {};
    struct stat named {};
    if (::fstat(int(m_handle), &opened) != 0
        || ::stat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    *size = opened.st_size;
    // An inode number is unique only within its device, so both must match.
    return opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

bool LockedFile::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(int(m_handle), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = systemError();
            return false;
        }
        // A write may take only part of the bytes; the next turn sends the rest.
        done += n;
    }
    return true;
}

void LockedFile::close()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
    m_handle = -1;
}

bool LockedFile::rename(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = systemError();
    return false;
}
