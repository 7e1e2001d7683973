#include "lockedfile.h"

#include <QDir>

#include <windows.h>

// The file lives in the user's profile (AppData), whose folders only that user and
// the administrators may read: the file inherits that, so no rights are set here.
namespace {

QString systemError()
{
    return qt_error_string(int(::GetLastError()));
}

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Others may read the file, append to it and rename it while it is open here; the
// lock, not the sharing mode, keeps writers apart.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

bool LockedFile::open(const QString &path)
{
    close();
    // Append-only access: every write lands at the end, whoever wrote last.
    const HANDLE file =
        ::CreateFileW(nativePath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, ShareAll, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = systemError();
        return false;
    }
    m_handle = reinterpret_cast<qintptr>(file);
    OVERLAPPED whole{};
    // Waits for the lock: the handle is synchronous.
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        m_error = systemError();
        close();
        return false;
    }
    return true;
}

bool LockedFile::isNamed(const QString &path, qint64 *size) const
{
    BY_HANDLE_FILE_INFORMATION ours{};
    if (!::GetFileInformationByHandle(handleOf(m_handle), &ours))
        return false;
    const HANDLE named = ::CreateFileW(nativePath(path).c_str(), 0, ShareAll, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool LockedFile::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(handleOf(m_handle), bytes.constData() + done, DWORD(bytes.size() - done),
                         &written, nullptr)
            || written == 0) {
            m_error = systemError();
            return false;
        }
        done += written;
    }
    return true;
}

void LockedFile::close()
{
    if (m_handle != -1)
        ::CloseHandle(handleOf(m_handle));
    m_handle = -1;
}

bool LockedFile::rename(const QString &from, const QString &to, QString *error)
{
    if (::MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), 0))
        return true;
    *error = systemError();
    return false;
}
