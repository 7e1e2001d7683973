#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

// The history's schema: which version a database is at, whether a file is a
// history at all, and the migrations, each one version up.
namespace journalschema {

enum class Dialect { Sqlite, Postgres };

// What a file is, read from its first bytes before SQLite touches it.
enum class FileKind { Missing, Empty, Sqlite, Foreign, Unreadable };
FileKind fileKind(const QString &path, QString *why);

// The version the database's schema is at: 0 for an empty database.
std::optional<int> schemaVersion(QSqlDatabase &db, Dialect dialect, QString *why);
// A SQLite file's schema version and whether it is a history (a new, empty one is),
// read without writing.
struct FileContents {
    int version = 0;
    bool history = false;
};
std::optional<FileContents> fileContents(QSqlDatabase &db, QSqlError *error);
// Held until the transaction ends: one program at a time changes the schema.
bool lockSchema(QSqlDatabase &db, Dialect dialect, QString *why);
// Takes the schema from `from` to `to`, inside the caller's transaction.
bool migrate(QSqlDatabase &db, Dialect dialect, int from, int to, QString *why);

} // namespace journalschema
