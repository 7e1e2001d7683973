// Who owns a file and who runs the program, as POSIX tells it.
#include "driverinstall.h"

#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace driverinstall {

FileStatus statFile(const QString &path)
{
    struct stat info {};
    // stat() follows links, so the answer describes the target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100755 becomes 0755.
    return {true, uint(info.st_uid), uint(info.st_mode & 07777), uint(info.st_gid)};
}

QString owningGroup(const QString &path)
{
    const FileStatus status = statFile(path);
    if (!status.exists)
        return {};
    if (const group *g = ::getgrgid(status.group))
        return QString::fromLocal8Bit(g->gr_name);
    // A group without a name in the database is given by its number, which usermod also accepts.
    return QString::number(status.group);
}

QString currentUserName()
{
    if (const passwd *user = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace driverinstall
