#include "lockedappend.h"

#include <QDir>

#include <windows.h>

// The file lives in the user's profile (AppData), whose folders only that user and
// the administrators may read: the file inherits that, so no rights are set here.
namespace lockedappend {

namespace {

QString systemError()
{
    return qt_error_string(int(::GetLastError()));
}

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Others may read the journal, append to it and rename it while it is open here; the
// lock, not the sharing mode, keeps writers apart.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool sameFile(HANDLE opened, const std::wstring &path, qint64 *size)
{
    BY_HANDLE_FILE_INFORMATION ours{};
    if (!::GetFileInformationByHandle(opened, &ours))
        return false;
    const HANDLE named = ::CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION theirs{};
    const bool known = ::GetFileInformationByHandle(named, &theirs);
    ::CloseHandle(named);
    *size = (qint64(ours.nFileSizeHigh) << 32) | ours.nFileSizeLow;
    return known && ours.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber
           && ours.nFileIndexHigh == theirs.nFileIndexHigh
           && ours.nFileIndexLow == theirs.nFileIndexLow;
}

bool writeAll(HANDLE file, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.constData() + done, DWORD(bytes.size() - done), &written,
                         nullptr)
            || written == 0)
            return false;
        done += written;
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
    const std::wstring path = nativePath(filePath);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Append-only access: every write lands at the end, whoever wrote last.
        const HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, ShareAll,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return fail(systemError());
        OVERLAPPED whole{};
        // Waits for the lock: the handle is synchronous.
        if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
            const QString error = systemError();
            ::CloseHandle(file);
            return fail(error);
        }
        qint64 size = 0;
        if (!sameFile(file, path, &size)) {
            ::CloseHandle(file); // renamed while we waited for the lock: open the new one
            continue;
        }
        if (size > 0 && size + line.size() > rotation.maxSize) {
            const std::wstring rotated = nativePath(rotation.nextPath());
            const bool renamed = ::MoveFileExW(path.c_str(), rotated.c_str(), 0);
            const QString error = systemError();
            ::CloseHandle(file);
            if (!renamed)
                return fail(error);
            continue;
        }
        const bool written = writeAll(file, line);
        const QString error = systemError();
        ::CloseHandle(file); // releases the lock, after the bytes are in the file
        if (!written)
            return fail(error);
        return true;
    }
    return fail(QStringLiteral("el archivo cambia sin parar"));
}

} // namespace lockedappend
