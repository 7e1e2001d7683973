#pragma once

#include <QElapsedTimer>
#include <QMutex>

#include <atomic>

// Every wait of the history's connection is bounded, and can be broken from another
// thread (a Ctrl+C, a program closing): SQLite's wait for another program's lock
// (a busy handler of ours instead of its busy timeout, so that it can be broken) and
// the server's statement under way (cancelled as psql's Ctrl+C does).
class JournalWaits {
public:
    JournalWaits() = default;
    ~JournalWaits();
    JournalWaits(const JournalWaits &) = delete;
    JournalWaits &operator=(const JournalWaits &) = delete;

    void setBoundMs(int ms) { m_boundMs = ms; }
    int boundMs() const { return m_boundMs; }

    // Any thread: the wait under way ends now, and every later one at once.
    void breakWaits();
    bool broken() const { return m_broken.load(); }

    // The connection's thread, once it is open and before it closes. False where
    // this build cannot reach the driver's handle (then only the bound holds).
    bool attachSqlite(void *handle);
    bool attachServer(void *connection);
    void detach();

private:
    static int sqliteBusy(void *self, int count);

    int m_boundMs = 5000;
    std::atomic<bool> m_broken{false};
    QMutex m_mutex;
    void *m_sqlite = nullptr;
    void *m_serverCancel = nullptr;
    QElapsedTimer m_busySince;
};
