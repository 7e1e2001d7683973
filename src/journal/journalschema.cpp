#include "journalschema.h"

#include "journalwords.h"

#include <QSqlError>
#include <QSqlQuery>

#include <QFile>
#include <QStringList>

namespace journalschema {

namespace {

// Each step takes the schema one version up; a later version only adds steps.
QStringList steps(Dialect dialect, int to)
{
    const bool pg = dialect == Dialect::Postgres;
    const QString id =
        pg ? QStringLiteral("BIGSERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY");
    const QString bigint = pg ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    QStringList sql;
    if (to == 1) {
        // One row per pass; `ended` 0 while its program runs it, or since the program
        // died (its `host` and `owner` tell which). `started_ms` is UTC, for order and
        // filters; `started` keeps the writer's own offset.
        sql << QStringLiteral("CREATE TABLE passes (id %1, started TEXT NOT NULL, "
                              "started_ms %2 NOT NULL, program TEXT NOT NULL, "
                              "program_version TEXT NOT NULL, transport TEXT NOT NULL, "
                              "place TEXT NOT NULL, module_version TEXT, imei TEXT, "
                              "ended INTEGER NOT NULL, end_text TEXT, code INTEGER, "
                              "host TEXT NOT NULL, owner TEXT NOT NULL)")
                   .arg(id, bigint)
            << QStringLiteral("CREATE INDEX passes_by_time ON passes (started_ms, id)")
            << QStringLiteral("CREATE INDEX passes_by_imei ON passes (imei, started_ms, id)")
            << QStringLiteral("CREATE INDEX passes_open ON passes (ended) WHERE ended = 0")
            // `result`: NULL while planned (no byte of it left), 'sent' once its bytes
            // are on their way, then how it ended.
            << QStringLiteral("CREATE TABLE items (pass_id %1 NOT NULL REFERENCES passes (id), "
                              "pos INTEGER NOT NULL, item TEXT NOT NULL, held TEXT, "
                              "sent TEXT NOT NULL, result TEXT, PRIMARY KEY (pass_id, pos))%2")
                   .arg(bigint, pg ? QString() : QStringLiteral(" WITHOUT ROWID"))
            // The older journal's files already imported, by their contents' digest.
            << QStringLiteral("CREATE TABLE imported_files (digest TEXT PRIMARY KEY, "
                              "name TEXT NOT NULL, passes INTEGER NOT NULL, "
                              "imported TEXT NOT NULL)");
        if (pg)
            sql << QStringLiteral("CREATE TABLE journal_schema (version INTEGER NOT NULL)")
                << QStringLiteral("INSERT INTO journal_schema (version) VALUES (0)");
    } else if (to == 2) {
        // How a pass ended as a stable word, beside the sentence for people.
        sql << QStringLiteral("ALTER TABLE passes ADD COLUMN status TEXT");
    } else if (to == 3) {
        // The passes brought in from another history (a station's, moving to the
        // centre's server), by their contents' digest: a pass imported twice is there
        // once.
        sql << QStringLiteral("CREATE TABLE imported_passes (digest TEXT PRIMARY KEY)");
    }
    return sql;
}

} // namespace

std::optional<int> schemaVersion(QSqlDatabase &db, Dialect dialect, QString *why)
{
    QSqlQuery q(db);
    if (dialect == Dialect::Sqlite) {
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
            *why = journalwords::fromSqlite(q.lastError());
            return std::nullopt;
        }
        return q.value(0).toInt();
    }
    // Read from the catalog's table, not through to_regclass(): its cache may not yet
    // know of a table another program has just created.
    if (!q.exec(QStringLiteral("SELECT count(*) > 0 FROM pg_catalog.pg_tables WHERE tablename = "
                               "'journal_schema' AND schemaname = current_schema()"))
        || !q.next()) {
        *why = journalwords::fromServer(q.lastError());
        return std::nullopt;
    }
    if (!q.value(0).toBool())
        return 0;
    if (!q.exec(QStringLiteral("SELECT version FROM journal_schema")) || !q.next()) {
        *why = journalwords::fromServer(q.lastError());
        return std::nullopt;
    }
    return q.value(0).toInt();
}

bool migrate(QSqlDatabase &db, Dialect dialect, int from, int to, QString *why)
{
    QSqlQuery q(db);
    for (int version = from + 1; version <= to; ++version) {
        for (const QString &sql : steps(dialect, version))
            if (!q.exec(sql)) {
                *why = dialect == Dialect::Sqlite ? journalwords::fromSqlite(q.lastError())
                                                  : journalwords::fromServer(q.lastError());
                return false;
            }
        const QString mark =
            dialect == Dialect::Sqlite
                ? QStringLiteral("PRAGMA user_version = %1").arg(version)
                : QStringLiteral("UPDATE journal_schema SET version = %1").arg(version);
        if (!q.exec(mark)) {
            *why = journalwords::fromSqlite(q.lastError());
            return false;
        }
    }
    return true;
}

bool lockSchema(QSqlDatabase &db, Dialect dialect, QString *why)
{
    // SQLite's write lock is the transaction's own (BEGIN IMMEDIATE).
    if (dialect == Dialect::Sqlite)
        return true;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7206215)")))
        return true;
    *why = journalwords::fromServer(q.lastError());
    return false;
}

FileKind fileKind(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.exists())
        return FileKind::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return FileKind::Unreadable;
    }
    // SQLite's header: 16 bytes of magic at the start of every database file.
    const QByteArray head = file.read(16);
    if (head.isEmpty())
        return FileKind::Empty;
    // Shorter: being written by the program creating it; SQLite itself will say.
    if (head.size() < 16)
        return FileKind::Sqlite;
    return head == QByteArray("SQLite format 3\0", 16) ? FileKind::Sqlite : FileKind::Foreign;
}

std::optional<FileContents> fileContents(QSqlDatabase &db, QSqlError *error)
{
    // One statement, one snapshot: another program may be creating the history's
    // tables and version between two.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral(
            "SELECT (SELECT user_version FROM pragma_user_version), "
            "(SELECT count(*) FROM sqlite_master WHERE type = 'table'), "
            "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('passes', "
            "'items'))"))
        || !q.next()) {
        *error = q.lastError();
        return std::nullopt;
    }
    FileContents contents;
    contents.version = q.value(0).toInt();
    const int tables = q.value(1).toInt();
    // A new file has no tables and no version; the first migration gives it both in
    // one transaction, so a version without our tables, or tables without a version,
    // are another program's.
    contents.history = contents.version == 0 ? tables == 0 : q.value(2).toInt() == 2;
    return contents;
}

} // namespace journalschema
