#pragma once

#include "journal.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QThread;
class JournalWriter;

// The history's write-ahead queue, on a thread of its own. The event loop that records
// (the window's, the command line's) never waits on the database: what one turn of it
// records goes to the writer thread as one batch, committed there in one transaction
// (batches that queued up while the writer was busy share a commit), and each item's
// bytes wait for the report that their batch is committed.
//
// Every wait is bounded: a batch not reported within the bound (and a second) makes
// the history unwritable, as does any failure of the database; it is said once
// (failed()), every send waiting and every later one is refused, and nothing more is
// written until retry(). The window's history pages are read on the same thread, on
// a read-only connection of their own.
class JournalQueue : public QObject {
    Q_OBJECT
public:
    using PassId = qint64;
    using Recorded = std::function<void(bool recorded, const QString &why)>;
    using PageStart = std::optional<std::pair<qint64, Journal::PassId>>;

    JournalQueue(const QString &folder, const QString &database,
                 int waitMs = Journal::DefaultWaitMs, QObject *parent = nullptr);
    ~JournalQueue() override;

    QString path() const { return m_path; }
    bool isPostgres() const { return m_postgres; }
    int waitBound() const { return m_waitMs; }

    // Opens on the writer thread (connects, migrates, imports the older files):
    // opened() says how it went. What is recorded meanwhile waits behind it.
    void open();
    bool isOpen() const { return m_opened; }
    // Before open(): told on the writer thread the older passes imported so far.
    void setImportProgress(std::function<void(int passes)> progress);
    QStringList importSkipped() const { return m_importSkipped; }

    // The history cannot be written: why, and since when; empty while it can.
    QString failure() const { return m_failure; }
    QDateTime failedAt() const { return m_failedAt; }
    // Try again from the next record on (the window's next pass).
    void retry();

    // --- Recorded with this turn's batch ---
    // A new pass; none when the history has failed.
    std::optional<PassId> beginPass(const JournalEntry &head);
    void identify(PassId pass, const ModuleIdentity &module);
    void planItems(PassId pass, int firstPosition, const QList<PassItem> &items);
    // The item is about to go out carrying `value`: `recorded` is called once its batch
    // is committed (true) or cannot be (false, with the reason), never from inside
    // this call.
    void itemSending(PassId pass, int position, const QString &name, const QString &value,
                     Recorded recorded);
    void itemEnded(PassId pass, int position, ItemResult result);
    void endPass(PassId pass, const ModuleIdentity &module, const QString &status,
                 const QString &end, std::optional<int> code);
    // A whole pass at once (a module the run never reached).
    void append(const JournalEntry &entry);

    // Nothing recorded is waiting to be written or being written.
    bool idle() const;
    // Any thread: the wait under way in the database ends now, and every later one.
    void breakWaits();
    // Writes what is queued, waiting at most `bound` for the writer (then its wait in
    // the database is broken), and stops the thread. True when everything recorded
    // was written. Called by the destructor with the wait bound and a second.
    bool close(std::chrono::milliseconds bound);

    // The window's history, read on the writer thread: a page of passes, newest first,
    // whose IMEI holds `imeiPart`, older than `before`. pageRead() answers, with the
    // ticket this returns.
    quint64 readPage(const QString &imeiPart, PageStart before, int count);

signals:
    void opened(bool ok, const QString &why);
    // The history cannot be written: said once (again after retry()).
    void failed(const QString &why);
    // `empty`: the history holds no pass at all (said with a first page).
    void pageRead(quint64 ticket, const Journal::Page &page, bool empty);
    // Everything recorded so far is written (idle() holds).
    void drained();

private:
    friend class JournalWriter;
    struct Batch;
    void openDone(bool ok, const QString &why);
    void record(std::function<void(JournalWriter &)> step);
    void send();
    void written(quint64 upTo, bool ok, const QString &why);
    void fail(const QString &why);
    void settleRefused();

    QString m_path;
    bool m_postgres = false;
    int m_waitMs;
    JournalWriter *m_writer = nullptr;
    bool m_opening = false;
    bool m_opened = false;
    bool m_openDone = false;
    bool m_closed = false;
    QStringList m_importSkipped;
    QString m_failure;
    QDateTime m_failedAt;
    PassId m_nextPass = 1;
    quint64 m_nextTicket = 1;
    // What this turn records, sent at its end.
    std::unique_ptr<Batch> m_batch;
    QTimer m_turnEnd;
    // Batches sent and not yet reported, by number, with their sends waiting.
    quint64 m_nextBatch = 1;
    std::map<quint64, QList<Recorded>> m_unwritten;
    QList<Recorded> m_refused; // told at the next turn
    QTimer m_watchdog;
};
