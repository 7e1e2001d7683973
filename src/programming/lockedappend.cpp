#include "lockedappend.h"

#include "lockedfile.h"

namespace lockedappend {

bool append(const QString &path, const QByteArray &line, const Rotation &rotation, QString *why)
{
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // A few turns at most: another program may rename the file between our open
    // and our lock.
    for (int attempt = 0; attempt < 8; ++attempt) {
        LockedFile file;
        if (!file.open(path))
            return fail(file.error());
        qint64 size = 0;
        if (!file.isNamed(path, &size))
            continue; // renamed while we waited for the lock: open the new one
        if (size > 0 && size + line.size() > rotation.maxSize) {
            // Still under our lock: whoever waits on the old file sees it renamed.
            QString error;
            if (!LockedFile::rename(path, rotation.nextPath(), &error))
                return fail(error);
            continue;
        }
        if (!file.write(line))
            return fail(file.error());
        return true; // the lock goes with the file, after the bytes are in it
    }
    return fail(QStringLiteral("el archivo cambia sin parar"));
}

} // namespace lockedappend
