#pragma once

#include "passitem.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// One pass of the provisioning journal: what a module was given, when, and by which
// program. The window records a pass per write pass, the command line one per module
// and run (its write passes together).
struct JournalEntry {
    QDateTime time; // when the pass began, with its UTC offset
    QString program;
    QString programVersion;
    ModuleIdentity module;
    QList<PassItem> items;
    // How the pass ended: a stable word for scripts ("programmed", "refused", ...;
    // empty: not said, as in journals older than the word), the command line's
    // sentence for people, and its exit code.
    QString status;
    QString end;
    std::optional<int> code;
    // The program that wrote it died before the pass ended: what went out may be
    // held by the module, unconfirmed.
    bool interrupted = false;

    friend bool operator==(const JournalEntry &a, const JournalEntry &b)
    {
        return a.time == b.time && a.program == b.program && a.programVersion == b.programVersion
               && a.module == b.module && a.items == b.items && a.status == b.status
               && a.end == b.end && a.code == b.code && a.interrupted == b.interrupted;
    }
};

class QIODevice;
class QJsonObject;
namespace journallineview {
struct Pass;
}
class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// Which passes a read takes.
struct JournalFilter {
    QString imei;               // empty: every module
    std::optional<QDate> since; // local date, inclusive
    // Only how the items ended: each item comes with its result alone (no name, no
    // values), counted in the database. For a summary of many passes.
    bool resultsOnly = false;
};

// The provisioning journal, a database: SQLite in the user's data folder by default
// (one file that the window and every command line share), or a centre's PostgreSQL.
//
// It is written ahead of the wire: a pass's row goes in before its first byte, an
// item's row (with the value that goes out) is committed before its bytes are
// written, and their ends as they come. A pass left without an end by a program that
// is gone reads as interrupted. Passwords are never written.
class Journal {
public:
    static constexpr const char *FileName = "journal.sqlite";
    // The older journal, one JSON object a line; imported once, then renamed.
    static constexpr const char *LinesName = "journal.jsonl";
    static constexpr const char *ImportedSuffix = ".importado";
    static constexpr const char *Masked = "****";
    // What the program knows how to read and write.
    static constexpr int SchemaVersion = 3;
    // How long any wait on the database may last (another program's lock, a
    // statement, a server that does not answer) before the journal counts as
    // unwritable: the settings' "Registro/EsperaMaxima" (seconds), or --journal-wait.
    static constexpr int DefaultWaitMs = 5000;

    // Writing creates, migrates and imports; reading opens the database read-only
    // (from a read-only folder or disk too) and writes nothing to it.
    enum class Access { Write, Read };

    // The folder both programs use: the generic data location's "ardelo-config" (the
    // two programs have different application names, so an application folder
    // would split the journal).
    static QString defaultFolder();

    // `database`: empty for the SQLite file in `folder`, or a PostgreSQL address
    // ("postgresql://user@host:port/name"; the password from the environment or the
    // password file, as PostgreSQL's own tools take it). The older journal files are
    // imported from `folder` in both cases.
    explicit Journal(const QString &folder = defaultFolder(), const QString &database = {},
                     Access access = Access::Write);
    // The SQLite history at `file`, to read (another station's).
    static std::unique_ptr<Journal> readingFile(const QString &file);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    QString folder() const { return m_folder; }
    // The SQLite file's path, or the PostgreSQL address: what messages name.
    QString path() const;
    bool isPostgres() const { return !m_database.isEmpty(); }
    // A PostgreSQL address the program can use, or why not (a password in it).
    static std::optional<QString> checkDatabaseAddress(const QString &address, QString *why);

    // Before open(): the bound of every wait (DefaultWaitMs).
    void setWaitBound(int ms);
    int waitBound() const;
    // Any thread: the wait under way in the database ends now, and every later one at
    // once (a Ctrl+C, a program closing). Shared, to be kept by another thread.
    std::shared_ptr<class JournalWaits> waits() const;
    // The commit that what is recorded goes into is the owner's to call (flush()),
    // never at the end of an event loop's turn or inside a call: the writer thread
    // commits a batch at a time.
    void setCommitsByOwner(bool owner);

    // Connects, creates or migrates the schema and imports the older journal files,
    // once. The file's kind and version are read before anything is written to it: a
    // file that is not a history, or is from a newer program, keeps every byte. False with the
    // reason in Spanish, naming the file or server. Every call below opens the journal first when
    // it is not open.
    bool open(QString *error = nullptr);
    // The older journal's lines that could not be imported, "file, línea N: why",
    // when this open imported them.
    QStringList importSkipped() const { return m_importSkipped; }
    // Told the passes imported so far, now and then, while an open imports the older
    // files (on the thread that opens).
    void setImportProgress(std::function<void(int passes)> progress)
    {
        m_importProgress = std::move(progress);
    }

    // Another history brought into this one (a station's file moving to the centre's
    // server): a SQLite history at `file`, or an older journal's lines. All of it in
    // one transaction or nothing; a pass already brought in (by its contents) is
    // counted and left. `progress` is told the passes read so far, now and then.
    struct Imported {
        int passes = 0;      // brought in now
        int already = 0;     // there before
        QStringList skipped; // lines of an older file that are not a pass
    };
    std::optional<Imported> importHistory(const QString &file,
                                          const std::function<void(int read)> &progress,
                                          QString *error);

    // --- Writing, ahead of the wire ---
    using PassId = qint64;
    // A new pass: the entry's time, program and module (its items, end and code are
    // left out). Committed at the end of this turn of the event loop, with what else
    // the turn records (at once where no event loop turns), and in any case before
    // any of its items' bytes may leave.
    std::optional<PassId> beginPass(const JournalEntry &head, QString *error = nullptr);
    // The module said more of itself; recorded with the next commit.
    void identify(PassId pass, const ModuleIdentity &module);
    // Items about to be written, with what the module held; none has gone out.
    // Recorded with the next commit.
    void planItems(PassId pass, int firstPosition, const QList<PassItem> &items);
    // The item at `position` is about to go out carrying `value`: committed before
    // this returns true, with everything recorded before it.
    bool itemSending(PassId pass, int position, const QString &name, const QString &value,
                     QString *error = nullptr);
    // The same, grouped with whatever else this turn of the event loop records: one
    // commit at the turn's end, then `recorded` is called (true: committed; false with
    // the reason in Spanish); the item's bytes wait for it. False, with nothing
    // recorded, where no event loop turns in this thread: itemSending() then.
    bool itemSendingLater(PassId pass, int position, const QString &name, const QString &value,
                          std::function<void(bool recorded, const QString &why)> recorded);
    // An item's end; recorded with the next commit.
    void itemEnded(PassId pass, int position, ItemResult result);
    // The pass's end, committed.
    bool endPass(PassId pass, const ModuleIdentity &module, const QString &status,
                 const QString &end, std::optional<int> code, QString *error = nullptr);
    // A whole pass at once (a module the run never reached), committed.
    bool append(const JournalEntry &entry, QString *error = nullptr);
    // Whole passes in one transaction: all of them, or none.
    bool append(const QList<JournalEntry> &entries, QString *error = nullptr);
    // Commits what is recorded but not yet committed.
    bool flush(QString *error = nullptr);
    // Drops what is recorded and not yet committed (a batch that failed half-way).
    void abandon();
    // True the first time a write has failed: say it once, not at every pass.
    bool failureToReport() { return m_failed && !std::exchange(m_failureReported, true); }

    // --- Reading ---
    using Filter = JournalFilter;
    struct Read {
        QList<JournalEntry> entries; // oldest first
        QStringList skipped;         // the older journal's lines that were not imported
        QString error;               // a journal that exists but cannot be read
    };
    Read read(const Filter &filter = {});
    // Every pass that matches, oldest first, handed over one at a time (`take`
    // returns false to stop). False with `error` when the journal cannot be read.
    bool forEach(const Filter &filter, const std::function<bool(const JournalEntry &)> &take,
                 QString *error = nullptr);
    // A page of passes, newest first, for a list that fetches as it scrolls: those
    // older than `before` (none: the newest), whose IMEI contains `imeiPart`.
    struct Page {
        QList<JournalEntry> entries;
        std::optional<std::pair<qint64, PassId>> next; // where the next page starts
        QString error;
    };
    Page page(const QString &imeiPart, std::optional<std::pair<qint64, PassId>> before, int count);
    // Whether there is any pass at all.
    bool isEmpty();

    // The version of the JSON this program prints (every document and line carries it
    // as "format"); a change to its keys or codes takes a new one.
    static constexpr int JsonFormat = 1;
    // A pass's instant for people, the same in the window and the command line: this
    // computer's time with its offset from UTC ("2026-12-17 02:14:05 +01:00"), so
    // passes written under another time zone read in one clock.
    static QString shownTime(const QDateTime &time);
    // How a pass ended, for people: the command line's sentence, or for a write pass
    // of the window "programado" or "3 de 12 confirmados".
    static QString outcomeText(const JournalEntry &entry);
    // A pass as the export prints it (docs/schemas/journal-pass.schema.json), and
    // back; passwords are masked on the way out. Reading also takes the older
    // journal's lines, written before the keys were settled.
    // `field`: an item's caption for people ("Núm. cuenta"), from the parameter table
    // above this layer; none: every "field" is null.
    using FieldCaption = QString (*)(const QString &item);
    static QJsonObject toJson(const JournalEntry &entry, FieldCaption field = nullptr);
    static QByteArray toLine(const JournalEntry &entry, FieldCaption field = nullptr);
    static std::optional<JournalEntry> fromLine(const QByteArray &line, QString *error = nullptr);

private:
    // Item rows in one INSERT, where SQLite's own calls bind them: a full profile's.
    static constexpr qsizetype RowsAStatement = 80;
    // A server's rows in one statement: each statement is a round trip.
    static constexpr qsizetype ServerRowsAStatement = 400;
    struct Pending;
    class Transaction;
    QSqlDatabase database() const;
    bool connect(QString *error);
    bool migrate(QString *error);
    bool importLines(QString *error);
    // An older journal's lines, each pass handed to `take` (false stops); the lines
    // that are not a pass are named in `skipped`.
    static bool readLines(QIODevice &in, const QString &file, QStringList *skipped,
                          const std::function<bool(JournalEntry &)> &take);
    // Opens the transaction what follows is recorded in, unless one is open.
    bool begin(QString *error);
    bool beginNow(QString *error);
    bool commit(QString *error);
    void rollback();
    QSqlQuery &prepared(const QString &sql);
    // One statement, through SQLite's own calls where it can be.
    bool run(const QString &sql, const QVariantList &binds, QString *error);
    bool runPending(QString *error);
    void markSending(PassId pass, int position, const QString &name, const QString &value);
    bool failed(const QString &why, QString *error);
    QString sqlError(const QString &what, const QString &driverText) const;
    QString words(const QSqlError &error) const;
    // False where no event loop turns in this thread: the next commit takes them.
    bool scheduleFlush();
    // The sends waiting for a commit learn how it went.
    void settle(bool committed, const QString &why);
    bool insertPass(const JournalEntry &head, bool ended, PassId *id, QString *error);
    // An older journal's pass with its items, as read in place from its line.
    bool insertLinePass(const journallineview::Pass &pass, QString *error);
    void queueItems(PassId pass, int firstPosition, const QList<PassItem> &items, bool withResults);
    // A pass's item rows, inserted now.
    bool runPlan(PassId pass, int firstPosition, const QList<PassItem> &items, bool withResults,
                 QString *error);
    bool runEach(const QString &where, const QVariantList &binds,
                 const std::function<bool(const JournalEntry &, qint64)> &take,
                 const QString &order, int limit, bool resultsOnly, QString *error);
    bool ownerAlive(const QString &host, const QString &owner);

    bool connectFile(QString *error);
    bool connectServer(QString *error);
    void closeConnection();
    bool readable() const;
    bool hasLineFiles() const;

    QString m_folder;
    QString m_database;
    QString m_file; // a history's file named as such, not the folder's journal.sqlite
    Access m_access = Access::Write;
    bool m_ownerCommits = false;
    QString m_connection;
    bool m_open = false;
    bool m_failed = false;
    bool m_failureReported = false;
    QStringList m_importSkipped;
    std::function<void(int)> m_importProgress;
    int m_importedSoFar = 0;
    std::unique_ptr<Pending> m_pending;
};
