/*
 * Runs SQL text with SQLite's own C calls on a connection Qt opened, if ARDELO_SQLITE_HANDLE is
 * defined; otherwise attach() gives null. The exec() taking variants converts them and passes them
 * to the other one, which gets a prepared statement from Private::find(), binds the values and has
 * step() run it to its end. The statements belong to this object but the connection stays Qt's, so
 * the object has to go before that connection is closed.
 */
#include "sqlitestatements.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <array>
#include <vector>

#ifdef ARDELO_SQLITE_HANDLE
#include <sqlite3.h>

struct SqliteStatements::Private {
    sqlite3 *db = nullptr;
    QHash<QString, sqlite3_stmt *> statements;
    // The last few found, by their text's own storage (held here, so never reused for
    // another text): an import alternates two statements some kilobytes long, whose
    // hashing and comparing cost more than running them.
    struct Recent {
        QString sql;
        sqlite3_stmt *statement = nullptr;
    };
    std::array<Recent, 4> recent;
    // The slot written next, going round 0, 1, 2, 3, 0: the entry put in longest ago gives way,
    // however often it was found since.
    std::size_t nextRecent = 0;

    // Prepared once, reset for its next run.
    sqlite3_stmt *find(const QString &sql, int *result)
    {
        sqlite3_stmt *statement = nullptr;
        // Addresses and sizes are compared, not characters. A QString sharing the stored one's
        // storage is found here; equal text held elsewhere goes on to the hash, which yields the
        // same statement.
        for (const Recent &r : recent)
            if (r.statement && r.sql.constData() == sql.constData() && r.sql.size() == sql.size())
                statement = r.statement;
        if (!statement) {
            // A reference into the hash: a new text gets a null entry that the prepare call fills
            // in place, so nothing may be inserted while `kept` is in use.
            sqlite3_stmt *&kept = statements[sql];
            if (!kept) {
                const QByteArray text = sql.toUtf8();
                *result =
                    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &kept, nullptr);
                if (*result != SQLITE_OK) {
                    // Takes the null entry out again, so the hash keeps only texts that were
                    // prepared.
                    statements.remove(sql);
                    return nullptr;
                }
            }
            statement = kept;
            recent[nextRecent] = {sql, statement};
            nextRecent = (nextRecent + 1) % recent.size();
        }
        sqlite3_reset(statement);
        return statement;
    }
};

std::unique_ptr<SqliteStatements> SqliteStatements::attach(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked before the cast below, since another driver's handle wraps a
    // different type.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    auto d = std::make_unique<Private>();
    // The variant's data is the address of the stored pointer, hence one more dereference.
    d->db = *static_cast<sqlite3 *const *>(handle.data());
    if (!d->db)
        return nullptr;
    return std::unique_ptr<SqliteStatements>(new SqliteStatements(std::move(d)));
}

SqliteStatements::SqliteStatements(std::unique_ptr<Private> p) : d(std::move(p)) {}

SqliteStatements::~SqliteStatements()
{
    // Only the hash owns statements; `recent` holds second pointers to them and must not finalize
    // any.
    for (sqlite3_stmt *statement : std::as_const(d->statements))
        sqlite3_finalize(statement);
}

bool SqliteStatements::step(void *handle, int *code, QString *message, qint64 *firstColumn)
{
    auto *statement = static_cast<sqlite3_stmt *>(handle);
    int stepped;
    bool first = true;
    // Goes on past the first row until SQLite reports the end. Later rows are dropped, and with no
    // row at all *firstColumn keeps the value the caller gave it.
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        if (first && firstColumn)
            *firstColumn = sqlite3_column_int64(statement, 0);
        first = false;
    }
    // Code and message are read before the reset, while they still describe this failure.
    if (stepped != SQLITE_DONE) {
        *code = sqlite3_extended_errcode(d->db);
        *message = QString::fromUtf8(sqlite3_errmsg(d->db));
        sqlite3_reset(statement);
        return false;
    }
    sqlite3_reset(statement);
    return true;
}

bool SqliteStatements::exec(const QString &sql, const QVariantList &binds, int *code,
                            QString *message, qint64 *firstColumn)
{
    // Each text in UTF-8, the file's own encoding, kept here while the values point
    // at it.
    std::vector<QByteArray> texts;
    texts.reserve(size_t(binds.size()));
    std::vector<Value> values;
    values.reserve(size_t(binds.size()));
    for (const QVariant &value : binds) {
        // Tested ahead of the type: a null variant of integer type would otherwise be bound as 0.
        if (value.isNull()) {
            values.push_back(Value::null());
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            values.push_back(Value::of(value.toLongLong()));
        } else {
            // Every remaining type goes in as its text, so a double of 1.5 is bound as "1.5".
            texts.push_back(value.toString().toUtf8());
            values.push_back(Value::utf8(texts.back()));
        }
    }
    return exec(sql, values.data(), int(values.size()), code, message, firstColumn);
}

bool SqliteStatements::exec(const QString &sql, const Value *values, int count, int *code,
                            QString *message, qint64 *firstColumn)
{
    const auto fail = [this, code, message](int result) {
        *code = result;
        *message = QString::fromUtf8(sqlite3_errmsg(d->db));
        return false;
    };
    int prepared = SQLITE_OK;
    sqlite3_stmt *statement = d->find(sql, &prepared);
    if (!statement)
        return fail(prepared);
    // Left cleared by its last run here; bound by the other call, every parameter is
    // bound again below unless there are fewer values.
    if (count < sqlite3_bind_parameter_count(statement))
        sqlite3_clear_bindings(statement);
    // SQLite counts parameters from 1, so values[0] goes to parameter 1. One value too many makes
    // its bind call fail, and the statement is not run.
    for (int i = 0; i < count; ++i) {
        const Value &value = values[i];
        int bound;
        switch (value.kind) {
        case Value::Kind::Integer:
            bound = sqlite3_bind_int64(statement, i + 1, value.integer);
            break;
        // With SQLITE_STATIC SQLite keeps the pointer and copies nothing, so the text must stay in
        // place until step() returns.
        case Value::Kind::Utf8:
            // A view of nothing still binds an empty text, never NULL.
            bound = sqlite3_bind_text(statement, i + 1, value.text.data() ? value.text.data() : "",
                                      int(value.text.size()), SQLITE_STATIC);
            break;
        case Value::Kind::Null:
        default:
            bound = sqlite3_bind_null(statement, i + 1);
            break;
        }
        if (bound != SQLITE_OK)
            return fail(bound);
    }
    const bool done = step(statement, code, message, firstColumn);
    sqlite3_clear_bindings(statement); // the caller's text goes away
    return done;
}

#else

// Built without SQLite's header: the members below only satisfy the class declaration, as attach()
// hands out no object to call them on.
struct SqliteStatements::Private {};

std::unique_ptr<SqliteStatements> SqliteStatements::attach(const QSqlDatabase &)
{
    return nullptr;
}

SqliteStatements::SqliteStatements(std::unique_ptr<Private> p) : d(std::move(p)) {}
SqliteStatements::~SqliteStatements() = default;

bool SqliteStatements::exec(const QString &, const QVariantList &, int *, QString *, qint64 *)
{
    return false;
}

bool SqliteStatements::exec(const QString &, const Value *, int, int *, QString *, qint64 *)
{
    return false;
}

bool SqliteStatements::step(void *, int *, QString *, qint64 *)
{
    return false;
}

#endif
