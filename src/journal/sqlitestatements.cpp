#include "sqlitestatements.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#ifdef ARDELO_SQLITE_HANDLE
#include <sqlite3.h>

struct SqliteStatements::Private {
    sqlite3 *db = nullptr;
    QHash<QString, sqlite3_stmt *> statements;
};

std::unique_ptr<SqliteStatements> SqliteStatements::attach(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    auto d = std::make_unique<Private>();
    d->db = *static_cast<sqlite3 *const *>(handle.data());
    if (!d->db)
        return nullptr;
    return std::unique_ptr<SqliteStatements>(new SqliteStatements(std::move(d)));
}

SqliteStatements::SqliteStatements(std::unique_ptr<Private> p) : d(std::move(p)) {}

SqliteStatements::~SqliteStatements()
{
    for (sqlite3_stmt *statement : std::as_const(d->statements))
        sqlite3_finalize(statement);
}

bool SqliteStatements::exec(const QString &sql, const QVariantList &binds, int *code,
                            QString *message)
{
    const auto fail = [this, code, message](int result) {
        *code = result;
        *message = QString::fromUtf8(sqlite3_errmsg(d->db));
        return false;
    };
    sqlite3_stmt *&statement = d->statements[sql];
    if (!statement) {
        const QByteArray text = sql.toUtf8();
        const int prepared =
            sqlite3_prepare_v2(d->db, text.constData(), int(text.size()), &statement, nullptr);
        if (prepared != SQLITE_OK) {
            d->statements.remove(sql);
            return fail(prepared);
        }
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &value = binds.at(i);
        int bound;
        if (value.isNull()) {
            bound = sqlite3_bind_null(statement, i + 1);
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            bound = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        } else {
            const QString text = value.toString();
            bound = sqlite3_bind_text16(statement, i + 1, text.utf16(),
                                        int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        }
        if (bound != SQLITE_OK)
            return fail(bound);
    }
    int stepped;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (stepped != SQLITE_DONE) {
        const int result = sqlite3_extended_errcode(d->db);
        sqlite3_reset(statement);
        return fail(result);
    }
    sqlite3_reset(statement);
    return true;
}

#else

struct SqliteStatements::Private {};

std::unique_ptr<SqliteStatements> SqliteStatements::attach(const QSqlDatabase &)
{
    return nullptr;
}

SqliteStatements::SqliteStatements(std::unique_ptr<Private> p) : d(std::move(p)) {}
SqliteStatements::~SqliteStatements() = default;

bool SqliteStatements::exec(const QString &, const QVariantList &, int *, QString *)
{
    return false;
}

#endif
