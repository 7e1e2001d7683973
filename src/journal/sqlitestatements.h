#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

class QSqlDatabase;

// The journal's statements on this machine's SQLite, run through the connection Qt
// SQL opened (its driver's handle) with SQLite's own calls: Qt binds each value at a
// cost many times the database's own, and a fleet binds a few hundred a module. Kept
// prepared by their text. Only where Qt's driver uses the system's SQLite (the same
// library this program links); elsewhere available() is false and Qt's calls do.
class SqliteStatements {
public:
    static std::unique_ptr<SqliteStatements> attach(const QSqlDatabase &db);
    ~SqliteStatements();
    SqliteStatements(const SqliteStatements &) = delete;
    SqliteStatements &operator=(const SqliteStatements &) = delete;

    // Runs `sql` with `binds` (null, integers, text); false with SQLite's result code
    // and message.
    bool exec(const QString &sql, const QVariantList &binds, int *code, QString *message);

private:
    struct Private;
    explicit SqliteStatements(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
