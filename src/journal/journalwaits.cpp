/*
 * Lets one thread block on the history's database while another cuts that block short. The attach
 * calls record what can be interrupted, and the mutex keeps those pointers valid while
 * breakWaits() uses them. The busy callback runs without the mutex and learns of a break from the
 * atomic flag.
 */
#include "journalwaits.h"

#include <QThread>

#ifdef ARDELO_SQLITE_HANDLE
#include <sqlite3.h>
#endif
#ifdef ARDELO_LIBPQ
#include <libpq-fe.h>
#endif

JournalWaits::~JournalWaits()
{
    detach();
}

void JournalWaits::breakWaits()
{
    // Set before the mutex is taken, so a busy wait sees it at its next round; nothing here clears
    // it again.
    m_broken = true;
    QMutexLocker lock(&m_mutex);
#ifdef ARDELO_SQLITE_HANDLE
    if (m_sqlite)
        sqlite3_interrupt(static_cast<sqlite3 *>(m_sqlite));
#endif
#ifdef ARDELO_LIBPQ
    if (m_serverCancel) {
        char why[256];
        PQcancel(static_cast<PGcancel *>(m_serverCancel), why, int(sizeof why));
    }
#endif
}

int JournalWaits::sqliteBusy(void *self, int count)
{
    auto *waits = static_cast<JournalWaits *>(self);
    if (waits->m_broken)
        return 0;
    // SQLite counts from zero for each new lock wait, so the clock restarts there and the bound
    // covers one wait.
    if (count == 0)
        waits->m_busySince.start();
    if (waits->m_busySince.elapsed() >= waits->m_boundMs)
        return 0;
    // Short sleeps first: another program's commit takes milliseconds.
    QThread::msleep(count < 10 ? 1 : count < 50 ? 5 : 20);
    // Non-zero makes SQLite try the lock again; zero makes it give up as busy.
    return 1;
}

bool JournalWaits::attachSqlite(void *handle)
{
#ifdef ARDELO_SQLITE_HANDLE
    QMutexLocker lock(&m_mutex);
    m_sqlite = handle;
    sqlite3_busy_handler(static_cast<sqlite3 *>(handle), &JournalWaits::sqliteBusy, this);
    return true;
#else
    Q_UNUSED(handle);
    return false;
#endif
}

bool JournalWaits::attachServer(void *connection)
{
#ifdef ARDELO_LIBPQ
    QMutexLocker lock(&m_mutex);
    if (m_serverCancel)
        PQfreeCancel(static_cast<PGcancel *>(m_serverCancel));
    m_serverCancel = PQgetCancel(static_cast<PGconn *>(connection));
    return m_serverCancel != nullptr;
#else
    Q_UNUSED(connection);
    return false;
#endif
}

void JournalWaits::detach()
{
    QMutexLocker lock(&m_mutex);
#ifdef ARDELO_SQLITE_HANDLE
    if (m_sqlite)
        sqlite3_busy_handler(static_cast<sqlite3 *>(m_sqlite), nullptr, nullptr);
#endif
    m_sqlite = nullptr;
#ifdef ARDELO_LIBPQ
    if (m_serverCancel)
        PQfreeCancel(static_cast<PGcancel *>(m_serverCancel));
#endif
    m_serverCancel = nullptr;
}
