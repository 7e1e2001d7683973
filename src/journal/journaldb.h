#pragma once

#include "journal.h"
#include "sqlitestatements.h"

#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The journal's schema and the little that differs between SQLite and PostgreSQL.
namespace journaldb {

enum class Dialect { Sqlite, Postgres };

// The version the database's schema is at: 0 for an empty database.
std::optional<int> schemaVersion(QSqlDatabase &db, Dialect dialect, QString *why);
// Held until the transaction ends: one program at a time changes the schema.
bool lockSchema(QSqlDatabase &db, Dialect dialect, QString *why);
// Takes the schema from `from` to `to`, inside the caller's transaction.
bool migrate(QSqlDatabase &db, Dialect dialect, int from, int to, QString *why);

void bindAll(QSqlQuery &query, const QVariantList &values);

// Creates an empty file readable and writable by its owner only, unless it exists.
bool createPrivateFile(const QString &path, QString *why);

// A database's complaint in our words by kind (full disk, not a database, read-only,
// busy), the driver's text otherwise.
QString sqliteWords(const QSqlError &error);
QString sqliteWords(int resultCode, const QString &text);

} // namespace journaldb

// What is recorded but not yet committed (items planned and ended, a module that
// said more of itself), the statements kept prepared, and the timer that commits
// the lot at the end of the event loop's turn.
struct Journal::Pending {
    struct Statement {
        QString sql;
        QVariantList binds;
    };
    // A pass's items waiting to go in: the list itself, shared with the pass that
    // holds it, until the commit builds their rows. A fleet plans a thousand passes in
    // one turn; their rows spelled out would be a thousand copies.
    struct Plan {
        PassId pass;
        int firstPosition;
        QList<PassItem> items;
        bool withResults;
    };
    // In the order recorded: a statement or a plan.
    using Step = std::variant<Statement, Plan>;
    QList<Step> statements;
    // Items sent and ended since the last commit, the last change of each, written
    // after the statements in one statement.
    struct Change {
        QString result;
        std::optional<QString> sent;
    };
    QMap<std::pair<PassId, int>, Change> changes;
    // Sends recorded in `changes` whose bytes wait for the commit, in the order asked.
    QList<std::function<void(bool, const QString &)>> waiting;
    QHash<QString, QSqlQuery> prepared;
    // This machine's SQLite, through its own calls where it can be.
    std::unique_ptr<SqliteStatements> fast;
    std::unique_ptr<QTimer> timer;
    QString host;
    QString owner;
    // A transaction is open: what is recorded goes into it until the next commit.
    bool inTransaction = false;
};
