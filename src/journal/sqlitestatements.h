#pragma once

#include <QByteArrayView>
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
    // A value bound as it lies: text is the caller's and must outlive the call.
    struct Value {
        enum class Kind : unsigned char { Null, Integer, Utf8 };
        Kind kind = Kind::Null;
        qint64 integer = 0;
        QByteArrayView text;

        static Value null() { return {}; }
        static Value of(qint64 n) { return {Kind::Integer, n, {}}; }
        static Value utf8(QByteArrayView t) { return {Kind::Utf8, 0, t}; }
    };

    static std::unique_ptr<SqliteStatements> attach(const QSqlDatabase &db);
    ~SqliteStatements();
    SqliteStatements(const SqliteStatements &) = delete;
    SqliteStatements &operator=(const SqliteStatements &) = delete;

    // Runs `sql` with `binds` (null, integers, text); false with SQLite's result code
    // and message.
    // `firstColumn`: the first row's first column (an INSERT's RETURNING id).
    bool exec(const QString &sql, const QVariantList &binds, int *code, QString *message,
              qint64 *firstColumn = nullptr);
    // The same without a copy or a conversion of each value: the rows of a file
    // imported, where every value is already UTF-8.
    bool exec(const QString &sql, const Value *values, int count, int *code, QString *message,
              qint64 *firstColumn = nullptr);

private:
    struct Private;
    bool step(void *statement, int *code, QString *message, qint64 *firstColumn);
    explicit SqliteStatements(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
