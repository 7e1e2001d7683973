// The history's connection: the driver, opening (the file's kind and version read
// before anything is written), the pragmas and the session's settings, the bound of
// every wait, the schema brought up to date and the words for what went wrong.
#include "journal.h"

#include "journalpending.h"
#include "journalschema.h"
#include "journalwords.h"
#include "processkey.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using journalschema::Dialect;
using journalschema::FileKind;

// Creates an empty file readable and writable by its owner only; false with the
// reason when it cannot be made.
bool createPrivateFile(const QString &path, QString *why)
{
#ifdef Q_OS_WIN
    // The profile folder is the owner's: Windows keeps rights in its ACLs.
    QFile file(path);
    if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly) || file.exists())
        return true;
    *why = file.errorString();
    return false;
#else
    // Made 0600 at once, not widened and then narrowed: SQLite gives its WAL and
    // shared-memory files the database file's mode.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) { // another program made it first
        *why = journalwords::fromSystem(errno);
        return false;
    }
    if (fd >= 0)
        ::close(fd);
    return true;
#endif
}

// The folder and the ones above it, with the reason when one cannot be made.
bool makeFolder(const QString &path, QString *why)
{
    if (QFileInfo(path).isDir())
        return true;
#ifdef Q_OS_WIN
    if (QDir().mkpath(path))
        return true;
    *why = QStringLiteral("no se puede crear");
    return false;
#else
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !makeFolder(parent, why))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST) {
        if (QFileInfo(path).isDir())
            return true;
        *why = journalwords::fromSystem(ENOTDIR);
        return false;
    }
    *why = journalwords::fromSystem(errno);
    return false;
#endif
}

// Qt's drivers warn on standard error about what the history reports in words of
// its own (a statement on a connection the server closed, one not freed): the
// history is the only code that speaks to a database, so those are its to say.
QtMessageHandler previousHandler = nullptr;

void filterDriverWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg
        && (text.startsWith(u"QPSQL") || text.startsWith(u"QSQLITE")
            || text.startsWith(u"QSqlQuery::") || text.startsWith(u"QSqlDatabase::")
            || text.startsWith(u"Unable to free statement")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

void installFilterOnce()
{
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(filterDriverWarnings);
        return true;
    }();
    Q_UNUSED(installed);
}

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("ardelo-journal-%1").arg(++counter);
}

} // namespace

QString Journal::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/ardelo-config");
}

Journal::Journal(const QString &folder, const QString &database, Access access)
    : m_folder(folder), m_database(database), m_access(access), m_connection(nextConnectionName()),
      m_pending(std::make_unique<Pending>())
{
    installFilterOnce();
}

Journal::~Journal()
{
    if (m_open)
        flush();
    closeConnection();
    m_pending.reset();
    QSqlDatabase::removeDatabase(m_connection);
}

void Journal::setWaitBound(int ms)
{
    m_pending->waits->setBoundMs(qMax(ms, 1));
}

int Journal::waitBound() const
{
    return m_pending->waits->boundMs();
}

std::shared_ptr<JournalWaits> Journal::waits() const
{
    return m_pending->waits;
}

void Journal::setCommitsByOwner(bool owner)
{
    m_ownerCommits = owner;
}

std::unique_ptr<Journal> Journal::readingFile(const QString &file)
{
    auto journal =
        std::make_unique<Journal>(QFileInfo(file).absolutePath(), QString(), Access::Read);
    journal->m_file = QFileInfo(file).absoluteFilePath();
    return journal;
}

QString Journal::path() const
{
    if (isPostgres())
        return QUrl(m_database).adjusted(QUrl::RemovePassword).toString();
    if (!m_file.isEmpty())
        return m_file;
    return QDir(m_folder).filePath(QString::fromLatin1(FileName));
}

std::optional<QString> Journal::checkDatabaseAddress(const QString &address, QString *why)
{
    const QUrl url(address, QUrl::StrictMode);
    const auto fail = [why](const QString &text) -> std::optional<QString> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (!url.isValid() || (url.scheme() != u"postgresql" && url.scheme() != u"postgres"))
        return fail(QStringLiteral("«%1» no es una dirección postgresql://usuario@servidor/base")
                        .arg(address));
    if (!url.password().isEmpty())
        return fail(QStringLiteral("la contraseña no va en la dirección del historial: póngala en "
                                   "~/.pgpass o en PGPASSWORD"));
    if (url.path().size() < 2)
        return fail(QStringLiteral("«%1» no nombra la base de datos").arg(address));
    return url.toString();
}

QSqlDatabase Journal::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool Journal::failed(const QString &why, QString *error)
{
    m_failed = true;
    if (error)
        *error = why;
    return false;
}

QString Journal::words(const QSqlError &error) const
{
    return isPostgres() ? journalwords::fromServer(error) : journalwords::fromSqlite(error);
}

QString Journal::sqlError(const QString &what, const QString &driverText) const
{
    return QStringLiteral("%1 %2: %3").arg(what, path(), driverText);
}

bool Journal::readable() const
{
    // Nothing written yet is no error, and reading makes no file.
    return isPostgres() || QFile::exists(path())
           || QFile::exists(QDir(m_folder).filePath(QString::fromLatin1(LinesName)));
}

void Journal::closeConnection()
{
    m_pending->waits->detach();
    m_pending->prepared.clear();
    m_pending->unprepared = QSqlQuery();
    m_pending->fast.reset();
    m_pending->inTransaction = false;
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::database(m_connection, false).close();
    m_open = false;
}

bool Journal::open(QString *error)
{
    if (m_open)
        return true;
    if (m_pending->waits->broken())
        return failed(QStringLiteral("El historial %1 se ha dejado de esperar.").arg(path()),
                      error);
    // Reading writes only to bring the history up to date: the older files to import.
    if (m_access == Access::Read && m_file.isEmpty() && hasLineFiles())
        m_access = Access::Write;
    if (!connect(error))
        return false;
    if (!migrate(error) || !importLines(error)) {
        closeConnection();
        return false;
    }
    m_open = true;
    return true;
}

bool Journal::connect(QString *error)
{
    return isPostgres() ? connectServer(error) : connectFile(error);
}

bool Journal::connectServer(QString *error)
{
    QString why;
    const std::optional<QString> checked = checkDatabaseAddress(m_database, &why);
    if (!checked)
        return failed(QStringLiteral("Historial %1: %2.").arg(path(), why), error);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return failed(QStringLiteral("Este programa no trae el controlador de PostgreSQL: no "
                                     "puede usar el historial %1.")
                          .arg(path()),
                      error);
    const QUrl url(*checked);
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    db.setHostName(url.host());
    if (url.port() > 0)
        db.setPort(url.port());
    db.setDatabaseName(url.path().mid(1));
    db.setUserName(url.userName());
    const int bound = waitBound();
    // libpq's own bounds: the connection (whole seconds, at least 2), and a server
    // that stops answering mid-statement (the network gone: no reset ever comes).
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=ardelo-config;"
                                        "keepalives=1;keepalives_idle=%2;keepalives_interval=1;"
                                        "keepalives_count=%2;tcp_user_timeout=%3")
                             .arg(qMax(2, (bound + 999) / 1000))
                             .arg(qMax(1, bound / 2000))
                             .arg(bound));
    if (!db.open())
        return failed(QStringLiteral("No se puede conectar con el historial %1: %2.")
                          .arg(path(), journalwords::fromServer(db.lastError())),
                      error);
    m_pending->host = QSysInfo::machineHostName();
    const QVariant handle = db.driver()->handle();
    // libpq's PGconn is a typedef of its struct pg_conn, the name Qt registers.
    if (handle.isValid()
        && (qstrcmp(handle.typeName(), "PGconn*") == 0
            || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        m_pending->waits->attachServer(*static_cast<void *const *>(handle.data()));
    QSqlQuery q(db);
    const auto session = [&](const QString &sql) {
        if (q.exec(sql))
            return true;
        failed(sqlError(QStringLiteral("No se puede preparar la sesión del historial"),
                        journalwords::fromServer(q.lastError())),
               error);
        closeConnection();
        return false;
    };
    // The server's own session: it ends when this program's connection does,
    // whichever machine the program ran on.
    if (!session(QStringLiteral("SELECT pg_backend_pid(), backend_start::text FROM "
                                "pg_stat_activity WHERE pid = pg_backend_pid()")))
        return false;
    if (!q.next())
        return failed(QStringLiteral("No se puede leer la sesión del historial %1.").arg(path()),
                      error);
    m_pending->owner = QStringLiteral("pg:%1:%2").arg(q.value(0).toString(), q.value(1).toString());
    // A commit counts once the server has it on its own disk: an item's bytes leave
    // only after their commit, so a server that dies must already hold what the
    // module may hold. "local" is the floor; a stronger setting a centre chose (a
    // synchronous standby) is kept.
    if (!session(QStringLiteral("SELECT current_setting('synchronous_commit')")) || !q.next())
        return false;
    if (q.value(0).toString() == u"off"
        && !session(QStringLiteral("SET synchronous_commit = local")))
        return false;
    // Every wait ends within the bound: another session's lock, and any statement (a
    // little later, so that a lock waited for is said as such).
    if (!session(QStringLiteral("SET lock_timeout = %1").arg(bound))
        || !session(QStringLiteral("SET statement_timeout = %1").arg(bound + 250)))
        return false;
    if (m_access == Access::Read
        && !session(QStringLiteral("SET default_transaction_read_only = on")))
        return false;
    return true;
}

bool Journal::connectFile(QString *error)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return failed(QStringLiteral("Este programa no trae el controlador de SQLite: no puede "
                                     "usar el historial %1.")
                          .arg(path()),
                      error);
    const QString file = path();
    QString why;
    const FileKind kind = journalschema::fileKind(file, &why);
    if (kind == FileKind::Unreadable)
        return failed(QStringLiteral("No se puede leer el historial %1: %2.").arg(file, why),
                      error);
    if (kind == FileKind::Foreign)
        return failed(QStringLiteral("El archivo %1 no es un historial de este programa: no se "
                                     "ha tocado. Mueva el archivo a otro sitio y el programa "
                                     "creará uno nuevo.")
                          .arg(file),
                      error);
    bool readOnly = m_access == Access::Read;
    if (kind == FileKind::Missing) {
        if (readOnly)
            return failed(QStringLiteral("No hay historial en %1.").arg(file), error);
        if (!makeFolder(m_folder, &why))
            return failed(QStringLiteral("No se puede crear la carpeta del historial %1: %2.")
                              .arg(m_folder, why),
                          error);
        if (!createPrivateFile(file, &why))
            return failed(QStringLiteral("No se puede crear el historial %1: %2.").arg(file, why),
                          error);
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    const auto openAs = [&](bool immutable) {
        db.close();
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(waitBound());
        if (readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        if (immutable) {
            // A history on a read-only disk or folder, which no program is writing
            // (it has no write-ahead file beside it): SQLite would otherwise want to
            // make its shared-memory file there.
            QUrl url = QUrl::fromLocalFile(file);
            url.setQuery(QStringLiteral("immutable=1"));
            db.setDatabaseName(url.toString(QUrl::FullyEncoded));
            options += QStringLiteral(";QSQLITE_OPEN_URI");
        } else {
            db.setDatabaseName(file);
        }
        db.setConnectOptions(options);
        return db.open();
    };
    if (!openAs(false))
        return failed(QStringLiteral("No se puede abrir el historial %1: %2.")
                          .arg(file, words(db.lastError())),
                      error);
    QSqlError readError;
    std::optional<journalschema::FileContents> contents =
        journalschema::fileContents(db, &readError);
    if (!contents && readOnly && !QFile::exists(file + QStringLiteral("-wal"))
        && !QFileInfo(m_folder).isWritable() && openAs(true))
        contents = journalschema::fileContents(db, &readError);
    const QString foreign = QStringLiteral("El archivo %1 no es un historial de este programa: no "
                                           "se ha tocado. Mueva el archivo a otro sitio y el "
                                           "programa creará uno nuevo.")
                                .arg(file);
    if (!contents) {
        closeConnection();
        if ((readError.nativeErrorCode().toInt() & 0xff) == 26) // SQLITE_NOTADB
            return failed(foreign, error);
        return failed((readOnly ? QStringLiteral("No se puede leer el historial %1: %2.")
                                : QStringLiteral("No se puede abrir el historial %1: %2."))
                          .arg(file, journalwords::fromSqlite(readError)),
                      error);
    }
    if (!contents->history) {
        closeConnection();
        return failed(foreign, error);
    }
    const int version = contents->version;
    if (version > SchemaVersion) {
        closeConnection();
        return failed(QStringLiteral("El historial %1 es de una versión más nueva del programa "
                                     "(esquema %2; este programa conoce hasta el %3): actualice el "
                                     "programa. No se ha escrito nada en él.")
                          .arg(file)
                          .arg(version)
                          .arg(SchemaVersion),
                      error);
    }
    m_pending->host = QSysInfo::machineHostName();
    m_pending->owner = processkey::current();
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_pending->waits->attachSqlite(*static_cast<void *const *>(handle.data()));
    if (readOnly)
        return true;
    QSqlQuery q(db);
    // WAL: readers never wait for writers, and several programs write at once.
    // synchronous=FULL: a commit is on the disk when it returns, through a power cut
    // too: an item's bytes wait for their commit, and the module keeps what it got.
    // temp_store=MEMORY: a pass's rows go in one INSERT, which SQLite can undo alone
    // only with a journal of the pages it touched; in a file, that is a few writes
    // for every INSERT, more than the rows' own.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                               "PRAGMA foreign_keys=ON", "PRAGMA temp_store=MEMORY"}) {
        // Turning a file to WAL needs it alone, and SQLite does not wait for that:
        // two programs creating it at once wait here, within the bound.
        QDeadlineTimer deadline(waitBound());
        bool done;
        while (!(done = q.exec(QString::fromLatin1(pragma)))
               && (q.lastError().nativeErrorCode().toInt() & 0xff) == 5 && !deadline.hasExpired()
               && !m_pending->waits->broken())
            QThread::msleep(5);
        if (!done) {
            const QString said = words(q.lastError());
            closeConnection();
            return failed(QStringLiteral("No se puede abrir el historial %1: %2.").arg(file, said),
                          error);
        }
    }
    m_pending->fast = SqliteStatements::attach(db);
    return true;
}

bool Journal::migrate(QString *error)
{
    QSqlDatabase db = database();
    QString why;
    const Dialect dialect = isPostgres() ? Dialect::Postgres : Dialect::Sqlite;
    const std::optional<int> version = journalschema::schemaVersion(db, dialect, &why);
    if (!version)
        return failed(QStringLiteral("No se puede leer el historial %1: %2.").arg(path(), why),
                      error);
    if (*version > SchemaVersion)
        return failed(QStringLiteral("El historial %1 es de una versión más nueva del programa "
                                     "(esquema %2; este programa conoce hasta el %3): actualice el "
                                     "programa. No se ha escrito nada en él.")
                          .arg(path())
                          .arg(*version)
                          .arg(SchemaVersion),
                      error);
    if (*version == SchemaVersion)
        return true;
    if (m_access == Access::Read && !m_file.isEmpty() && *version >= 2)
        return true; // another station's history, read as it is: what it lacks is not read
    if (m_access == Access::Read) {
        // An older schema is brought up to date once, by whoever opens it first.
        closeConnection();
        m_access = Access::Write;
        return connect(error) && migrate(error);
    }
    Transaction transaction(*this, error);
    if (!transaction.isOpen())
        return false;
    // Another program may have migrated while this one waited for the lock.
    if (!journalschema::lockSchema(db, dialect, &why))
        return failed(QStringLiteral("No se puede preparar el historial %1: %2.").arg(path(), why),
                      error);
    const std::optional<int> now = journalschema::schemaVersion(db, dialect, &why);
    if (!now)
        return failed(QStringLiteral("No se puede leer el historial %1: %2.").arg(path(), why),
                      error);
    if (*now < SchemaVersion && !journalschema::migrate(db, dialect, *now, SchemaVersion, &why))
        return failed(QStringLiteral("No se puede preparar el historial %1: %2.").arg(path(), why),
                      error);
    return transaction.commit(error);
}
