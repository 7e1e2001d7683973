/*
 * Writes a process as text, "win:" with its number and creation time, and tells from such a text
 * whether that same process still runs. current() and isRunning() must agree on the three parts
 * and on createdOf()'s decimal form.
 */
#include "processkey.h"

#include <QStringList>

#include <windows.h>

namespace {

// A process's creation time: with its number, unique for good.
QString createdOf(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return {};
    // A high half of 1 and a low half of 5 give 4294967301.
    const quint64 ticks = (quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return QString::number(ticks);
}

} // namespace

namespace processkey {

QString current()
{
    return QStringLiteral("win:%1:%2")
        .arg(GetCurrentProcessId())
        .arg(createdOf(GetCurrentProcess()));
}

bool isRunning(const QString &key)
{
    const QStringList parts = key.split(u':');
    if (parts.size() != 3 || parts.at(0) != u"win")
        return false;
    bool ok = false;
    const DWORD pid = parts.at(1).toULong(&ok);
    if (!ok)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // another user's: cannot tell
    DWORD code = 0;
    // Windows hands process numbers out again, so a live process counts only if its creation time
    // matches too.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE
                         && createdOf(process) == parts.at(2);
    CloseHandle(process);
    return running;
}

} // namespace processkey
