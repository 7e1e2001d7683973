#include "journaldb.h"

#include <QFile>
#include <QStringList>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace journaldb {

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
    }
    return sql;
}

} // namespace

std::optional<int> schemaVersion(QSqlDatabase &db, Dialect dialect, QString *why)
{
    QSqlQuery q(db);
    if (dialect == Dialect::Sqlite) {
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
            *why = sqliteWords(q.lastError());
            return std::nullopt;
        }
        return q.value(0).toInt();
    }
    // Read from the catalog's table, not through to_regclass(): its cache may not yet
    // know of a table another program has just created.
    if (!q.exec(QStringLiteral("SELECT count(*) > 0 FROM pg_catalog.pg_tables WHERE tablename = "
                               "'journal_schema' AND schemaname = current_schema()"))
        || !q.next()) {
        *why = q.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    if (!q.value(0).toBool())
        return 0;
    if (!q.exec(QStringLiteral("SELECT version FROM journal_schema")) || !q.next()) {
        *why = q.lastError().databaseText().trimmed();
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
                *why = dialect == Dialect::Sqlite ? sqliteWords(q.lastError())
                                                  : q.lastError().databaseText().trimmed();
                return false;
            }
        const QString mark =
            dialect == Dialect::Sqlite
                ? QStringLiteral("PRAGMA user_version = %1").arg(version)
                : QStringLiteral("UPDATE journal_schema SET version = %1").arg(version);
        if (!q.exec(mark)) {
            *why = sqliteWords(q.lastError());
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
    *why = q.lastError().databaseText().trimmed();
    return false;
}

void bindAll(QSqlQuery &query, const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
}

bool createPrivateFile(const QString &path, QString *why)
{
#ifdef Q_OS_WIN
    // The profile folder is the owner's: Windows keeps rights in its ACLs.
    QFile file(path);
    if (file.exists() || file.open(QIODevice::ReadWrite))
        return true;
    *why = file.errorString();
    return false;
#else
    // Made 0600 at once, not widened and then narrowed: SQLite gives its WAL and
    // shared-memory files the database file's mode.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
#endif
}

QString sqliteWords(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return sqliteWords(error.nativeErrorCode().toInt(),
                       text.isEmpty() ? error.text().trimmed() : text);
}

QString sqliteWords(int resultCode, const QString &text)
{
    // SQLite's primary result codes.
    const int code = resultCode & 0xff;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("otro programa lo tiene ocupado desde hace demasiado");
    case 8: // SQLITE_READONLY
        return QStringLiteral("no se permite escribir en él");
    case 10: // SQLITE_IOERR
        return QStringLiteral("error de lectura o escritura en el disco");
    case 11: // SQLITE_CORRUPT
        return QStringLiteral("el archivo está dañado");
    case 13: // SQLITE_FULL
        return QStringLiteral("el disco está lleno");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("no se puede abrir el archivo");
    case 26: // SQLITE_NOTADB
        return QStringLiteral("no es una base de datos del historial");
    default:
        break;
    }
    return text;
}

} // namespace journaldb
