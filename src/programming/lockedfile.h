#pragma once

#include <QByteArray>
#include <QString>

// The system's side of a locked append: one file opened for appending, under an
// exclusive lock held across processes until it is closed. One half per system.
class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile() { close(); }
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    // Opens (creating it readable by its owner only) and waits for the lock.
    bool open(const QString &path);
    // Whether `path` still names the file held, and its size then.
    bool isNamed(const QString &path, qint64 *size) const;
    bool write(const QByteArray &bytes);
    // Releases the lock, after the bytes are in the file.
    void close();
    // What the system said about the last failure.
    QString error() const { return m_error; }

    // Renames `from` to `to`; the file may be held open meanwhile.
    static bool rename(const QString &from, const QString &to, QString *error);

private:
    qintptr m_handle = -1;
    QString m_error;
};
