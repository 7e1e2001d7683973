#include "journalqueue.h"

#include "journalwaits.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

namespace {

// One writer thread for the whole program, started with its first history: the
// program has one history. It is never ended nor waited for: by the program's end
// every queue has closed and its writer has gone, so the thread waits idle for work
// that never comes and ends with the process. Ending it while the application itself
// ends (or a thread a window, as tests make them) hung some Windows runs at exit.
QThread *writerThread()
{
    static QThread *const thread = [] {
        auto *made = new QThread;
        made->setObjectName(QStringLiteral("ardelo-journal"));
        made->start();
        return made;
    }();
    return thread;
}

} // namespace

// The writer thread's side: the connections (one to write, one read-only for the
// window's pages), and the batches waiting to be written.
class JournalWriter : public QObject {
public:
    JournalWriter(const QString &folder, const QString &database, int waitMs)
        : m_folder(folder), m_database(database), m_waitMs(waitMs),
          m_journal(std::make_unique<Journal>(folder, database)), m_waits(m_journal->waits())
    {
        m_journal->setWaitBound(waitMs);
        m_journal->setCommitsByOwner(true);
    }

    std::shared_ptr<JournalWaits> waits() const { return m_waits; }

    // --- The writer thread ---
    void open()
    {
        QString why;
        const bool ok = m_journal->open(&why);
        const QStringList skipped = m_journal->importSkipped();
        tell([ok, why, skipped](JournalQueue &queue) {
            queue.m_importSkipped = skipped;
            queue.openDone(ok, why);
        });
    }

    // What the queue sent: its batches, in order.
    struct Batch {
        quint64 number = 0;
        QList<std::function<void(JournalWriter &)>> steps;
    };
    void take(Batch batch)
    {
        QMutexLocker lock(&m_mutex);
        const bool wake = m_inbox.isEmpty() && !m_writing;
        m_inbox.append(std::move(batch));
        if (wake)
            QMetaObject::invokeMethod(this, [this] { drain(); });
    }

    void drain()
    {
        // After a commit of many records, the next waits a few milliseconds for more: a
        // fleet's modules, out of step after their first items, would otherwise have a
        // commit (and its sync to the disk) for every few items, where one serves all
        // the items of those milliseconds (a fifth of the syncs for 5,000 modules). A
        // module alone records a few at a time and never waits.
        if (m_lastCommitSteps >= ManyRecords && m_lastCommit.isValid()
            && m_lastCommit.elapsed() < CommitSpacingMs) {
            if (!m_spacing) {
                m_spacing = true;
                QTimer::singleShot(CommitSpacingMs - m_lastCommit.elapsed(), this, [this] {
                    m_spacing = false;
                    drain();
                });
            }
            return;
        }
        QList<Batch> batches;
        {
            QMutexLocker lock(&m_mutex);
            batches = std::exchange(m_inbox, {});
            m_writing = !batches.isEmpty();
        }
        if (batches.isEmpty())
            return;
        m_lastCommit.start();
        m_lastCommitSteps = 0;
        for (const Batch &batch : std::as_const(batches))
            m_lastCommitSteps += batch.steps.size();
        // Every batch that waited goes into one commit: a writer slowed by the disk or
        // the server writes more at a time instead of falling behind.
        m_why.clear();
        m_ok = true;
        for (const Batch &batch : std::as_const(batches))
            for (const auto &step : batch.steps)
                if (m_ok)
                    step(*this);
        if (m_ok) {
            QString why;
            m_ok = m_journal->flush(&why);
            if (!m_ok)
                m_why = why;
        } else {
            m_journal->abandon();
        }
        const quint64 upTo = batches.last().number;
        const bool ok = m_ok;
        const QString why = m_why;
        tell([upTo, ok, why](JournalQueue &queue) { queue.written(upTo, ok, why); });
        QMutexLocker lock(&m_mutex);
        m_writing = false;
        if (!m_inbox.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { drain(); }, Qt::QueuedConnection);
        else
            m_drained.wakeAll();
    }

    // A step failed: the rest of the batch is not written.
    void stepFailed(const QString &why)
    {
        m_ok = false;
        m_why = why;
    }
    Journal &journal() { return *m_journal; }
    std::optional<Journal::PassId> idOf(JournalQueue::PassId pass) const
    {
        const auto it = m_ids.constFind(pass);
        return it == m_ids.cend() ? std::nullopt : std::optional<Journal::PassId>(*it);
    }
    void began(JournalQueue::PassId pass, Journal::PassId id) { m_ids.insert(pass, id); }
    void ended(JournalQueue::PassId pass) { m_ids.remove(pass); }

    void readPage(quint64 ticket, const QString &imeiPart, JournalQueue::PageStart before,
                  int count)
    {
        if (!m_reader) {
            m_reader = std::make_unique<Journal>(m_folder, m_database, Journal::Access::Read);
            m_reader->setWaitBound(m_waitMs);
        }
        const Journal::Page page = m_reader->page(imeiPart, before, count);
        const bool empty = !before && page.entries.isEmpty() && page.error.isEmpty()
                           && (imeiPart.isEmpty() || m_reader->isEmpty());
        tell([ticket, page, empty](JournalQueue &queue) {
            Q_EMIT queue.pageRead(ticket, page, empty);
        });
    }

    // The connections close in the thread that made them; then this goes, and says
    // so once it has.
    void shutDown(const std::shared_ptr<QSemaphore> &done)
    {
        m_reader.reset();
        m_journal.reset();
        m_gone = done;
        deleteLater();
    }
    ~JournalWriter() override
    {
        if (m_gone)
            m_gone->release();
    }

    // --- Any thread ---
    void setQueue(JournalQueue *queue)
    {
        QMutexLocker lock(&m_mutex);
        m_queue = queue;
    }
    // Runs `what` on the queue's thread, unless the queue has let go of this writer.
    void tell(std::function<void(JournalQueue &)> what)
    {
        QMutexLocker lock(&m_mutex);
        if (JournalQueue *queue = m_queue)
            QMetaObject::invokeMethod(queue, [queue, what] { what(*queue); });
    }
    // The history has failed: what waits is not written (nor waited for) any more.
    void dropInbox()
    {
        QMutexLocker lock(&m_mutex);
        m_inbox.clear();
        if (!m_writing)
            m_drained.wakeAll();
    }
    bool waitDrained(int ms)
    {
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer deadline(ms);
        while (!m_inbox.isEmpty() || m_writing)
            if (!m_drained.wait(&m_mutex, deadline))
                return m_inbox.isEmpty() && !m_writing;
        return true;
    }

private:
    QString m_folder;
    QString m_database;
    int m_waitMs;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<Journal> m_reader;
    std::shared_ptr<JournalWaits> m_waits;
    QHash<JournalQueue::PassId, Journal::PassId> m_ids;
    bool m_ok = true;
    QString m_why;
    JournalQueue *m_queue = nullptr;
    std::shared_ptr<QSemaphore> m_gone;

    static constexpr qint64 CommitSpacingMs = 5;
    static constexpr qsizetype ManyRecords = 8;
    QElapsedTimer m_lastCommit;
    qsizetype m_lastCommitSteps = 0;
    bool m_spacing = false;

    mutable QMutex m_mutex;
    QWaitCondition m_drained;
    QList<Batch> m_inbox;
    bool m_writing = false;
};

struct JournalQueue::Batch {
    QList<std::function<void(JournalWriter &)>> steps;
    QList<Recorded> waiting;
};

JournalQueue::JournalQueue(const QString &folder, const QString &database, int waitMs,
                           QObject *parent)
    : QObject(parent), m_waitMs(waitMs)
{
    {
        const Journal probe(folder, database);
        m_path = probe.path();
        m_postgres = probe.isPostgres();
    }
    m_writer = new JournalWriter(folder, database, waitMs);
    m_writer->moveToThread(writerThread());
    m_writer->setQueue(this);
    m_turnEnd.setSingleShot(true);
    m_turnEnd.setInterval(0);
    connect(&m_turnEnd, &QTimer::timeout, this, &JournalQueue::send);
    // The turn's records go as the loop is about to wait, without a turn of their own
    // for the timer (a fleet's loop turns once less for each of its commits); the
    // timer stays for a loop that never waits.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_turnEnd.isActive()) {
                m_turnEnd.stop();
                send();
            }
        });
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("El historial %1 no contesta desde hace %2 s.")
                 .arg(m_path)
                 .arg((m_waitMs + 999) / 1000 + 1));
        breakWaits();
    });
}

JournalQueue::~JournalQueue()
{
    close(std::chrono::milliseconds(m_waitMs + 1000));
}

void JournalQueue::setImportProgress(std::function<void(int)> progress)
{
    if (m_writer)
        m_writer->journal().setImportProgress(std::move(progress));
}

void JournalQueue::open()
{
    if (m_opening || m_closed)
        return;
    m_opening = true;
    QMetaObject::invokeMethod(m_writer, [writer = m_writer] { writer->open(); });
}

void JournalQueue::openDone(bool ok, const QString &why)
{
    m_openDone = true;
    m_opened = ok;
    if (!ok)
        fail(why);
    else if (!m_unwritten.empty())
        m_watchdog.start(m_waitMs + 1000);
    emit opened(ok, why);
}

void JournalQueue::retry()
{
    if (m_failure.isEmpty() || m_closed)
        return;
    m_failure.clear();
    m_failedAt = {};
}

void JournalQueue::record(std::function<void(JournalWriter &)> step)
{
    if (!m_failure.isEmpty() || m_closed)
        return;
    if (!m_batch)
        m_batch = std::make_unique<Batch>();
    m_batch->steps.append(std::move(step));
    if (!m_turnEnd.isActive())
        m_turnEnd.start();
}

std::optional<JournalQueue::PassId> JournalQueue::beginPass(const JournalEntry &head)
{
    if (!m_failure.isEmpty() || m_closed)
        return std::nullopt;
    const PassId pass = m_nextPass++;
    record([pass, head](JournalWriter &writer) {
        QString why;
        const std::optional<Journal::PassId> id = writer.journal().beginPass(head, &why);
        if (id)
            writer.began(pass, *id);
        else
            writer.stepFailed(why);
    });
    return pass;
}

void JournalQueue::identify(PassId pass, const ModuleIdentity &module)
{
    record([pass, module](JournalWriter &writer) {
        if (const auto id = writer.idOf(pass))
            writer.journal().identify(*id, module);
    });
}

void JournalQueue::planItems(PassId pass, int firstPosition, const QList<PassItem> &items)
{
    record([pass, firstPosition, items](JournalWriter &writer) {
        if (const auto id = writer.idOf(pass))
            writer.journal().planItems(*id, firstPosition, items);
    });
}

void JournalQueue::itemSending(PassId pass, int position, const QString &name, const QString &value,
                               Recorded recorded)
{
    if (!m_failure.isEmpty() || m_closed) {
        // Told at the next turn: the caller is still asking.
        m_refused.append(std::move(recorded));
        if (!m_turnEnd.isActive())
            m_turnEnd.start();
        return;
    }
    record([pass, position, name, value](JournalWriter &writer) {
        const auto id = writer.idOf(pass);
        if (!id) {
            writer.stepFailed(QStringLiteral("No se puede escribir en el historial %1: la pasada "
                                             "no consta en él.")
                                  .arg(writer.journal().path()));
            return;
        }
        writer.journal().itemSendingLater(*id, position, name, value, [](bool, const QString &) {});
    });
    m_batch->waiting.append(std::move(recorded));
}

void JournalQueue::itemEnded(PassId pass, int position, ItemResult result)
{
    record([pass, position, result](JournalWriter &writer) {
        if (const auto id = writer.idOf(pass))
            writer.journal().itemEnded(*id, position, result);
    });
}

void JournalQueue::endPass(PassId pass, const ModuleIdentity &module, const QString &status,
                           const QString &end, std::optional<int> code)
{
    record([pass, module, status, end, code](JournalWriter &writer) {
        if (const auto id = writer.idOf(pass)) {
            writer.journal().endPass(*id, module, status, end, code);
            writer.ended(pass);
        }
    });
}

void JournalQueue::append(const JournalEntry &entry)
{
    record([entry](JournalWriter &writer) {
        QString why;
        if (!writer.journal().append(entry, &why))
            writer.stepFailed(why);
    });
}

void JournalQueue::send()
{
    settleRefused();
    if (!m_batch || m_closed)
        return;
    std::unique_ptr<Batch> batch = std::move(m_batch);
    const quint64 number = m_nextBatch++;
    m_unwritten[number] = std::move(batch->waiting);
    m_writer->take(JournalWriter::Batch{number, std::move(batch->steps)});
    // Bounded from when it could start: an open still importing is not a wait.
    if (m_openDone && !m_watchdog.isActive())
        m_watchdog.start(m_waitMs + 1000);
}

void JournalQueue::settleRefused()
{
    const QList<Recorded> refused = std::exchange(m_refused, {});
    for (const Recorded &recorded : refused)
        recorded(false, m_failure);
}

void JournalQueue::written(quint64 upTo, bool ok, const QString &why)
{
    if (!ok) {
        fail(why);
        return;
    }
    if (!m_failure.isEmpty())
        return; // reported late, after the queue gave up on it
    QList<Recorded> done;
    while (!m_unwritten.empty() && m_unwritten.begin()->first <= upTo) {
        done += m_unwritten.begin()->second;
        m_unwritten.erase(m_unwritten.begin());
    }
    if (m_unwritten.empty())
        m_watchdog.stop();
    else
        m_watchdog.start(m_waitMs + 1000);
    for (const Recorded &recorded : done)
        recorded(true, {});
    if (idle())
        emit drained();
}

void JournalQueue::fail(const QString &why)
{
    if (!m_failure.isEmpty())
        return;
    m_failure = why;
    m_failedAt = QDateTime::currentDateTime();
    m_watchdog.stop();
    // What was sent behind the failed batch would only wait its own bound again.
    if (m_writer)
        m_writer->dropInbox();
    // Nothing of what waits goes in now: every send waiting is refused.
    QList<Recorded> refused;
    for (auto &[number, waiting] : m_unwritten)
        refused += waiting;
    m_unwritten.clear();
    if (m_batch)
        refused += m_batch->waiting;
    m_batch.reset();
    emit failed(why);
    for (const Recorded &recorded : refused)
        recorded(false, why);
    emit drained();
}

bool JournalQueue::idle() const
{
    return !m_batch && m_unwritten.empty();
}

void JournalQueue::breakWaits()
{
    if (m_writer)
        m_writer->waits()->breakWaits();
}

bool JournalQueue::close(std::chrono::milliseconds bound)
{
    if (m_closed)
        return m_failure.isEmpty();
    m_turnEnd.stop();
    m_watchdog.stop();
    send();
    m_closed = true;
    bool all = m_writer->waitDrained(int(bound.count()));
    if (!all) {
        breakWaits();
        m_writer->waitDrained(500);
    }
    all = all && m_failure.isEmpty();
    m_writer->setQueue(nullptr);
    // A wait that cannot be broken (Windows' SQLite) still ends within its bound; past
    // that the writer is left to the end of the program.
    const auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, done] { writer->shutDown(done); });
    done->tryAcquire(1, m_waitMs + 2000);
    m_writer = nullptr;
    return all;
}

quint64 JournalQueue::readPage(const QString &imeiPart, PageStart before, int count)
{
    const quint64 ticket = m_nextTicket++;
    if (m_closed)
        return ticket;
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, ticket, imeiPart, before, count] {
        writer->readPage(ticket, imeiPart, before, count);
    });
    return ticket;
}
