/*
 * Records write passes and their items in a SQLite file or on a PostgreSQL server, gathering what
 * one turn of the event loop produces into one commit. Callers queue statements, row plans and
 * item changes in m_pending; a zero-delay timer or a direct flush() then begins a transaction, or
 * joins the open one, runs the queue, commits and answers the waiting callbacks. With
 * m_ownerCommits set no timer is started, and append(), beginPass() and endPass() return without
 * committing. Statements go through SQLite's own calls when m_pending->fast is set, and through
 * Qt's queries otherwise.
 */
#include "journal.h"

#include "journallineview.h"
#include "journalpending.h"
#include "journalwords.h"
#include "processkey.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <array>

namespace {

// Never null: an empty value is a value (Qt binds a null string as NULL).
QString maskedIf(const QString &name, const QString &value)
{
    // The name alone decides, so an empty secret is written as Masked too and the row does not
    // show that it was empty.
    if (PassItem::isSecret(name))
        return QString::fromLatin1(Journal::Masked);
    return value.isNull() ? QStringLiteral("") : value;
}

// Empty and null text both become a typed NULL, unlike in maskedIf(), where an empty string is
// kept as a value.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The INSERT of `rows` item rows, spelled once.
QString itemRowsSql(qsizetype rows)
{
    QString sql = QStringLiteral(
        "INSERT INTO items (pass_id, pos, item, held, sent, result) VALUES (?, ?, ?, ?, ?, ?)");
    // The text above already holds the first group, so the loop adds rows - 1 of them: three rows
    // give 18 placeholders. `rows` must be at least 1.
    for (qsizetype row = 1; row < rows; ++row)
        sql += QStringLiteral(", (?, ?, ?, ?, ?, ?)");
    return sql;
}

// The same with the pass bound once and the positions spelled out, from `first`: a
// third fewer values to bind for each row.
QString passRowsSql(qsizetype rows, qsizetype first)
{
    QString sql = QStringLiteral("INSERT INTO items (pass_id, pos, item, held, sent, result) "
                                 "VALUES ");
    for (qsizetype row = 0; row < rows; ++row) {
        // Parameter 1 is the pass and each row takes the next four: row 0 uses ?2 to ?5, row 1
        // uses ?6 to ?9. The caller binds in that order, 1 + 4 * rows values in total.
        const qsizetype p = 2 + row * 4;
        sql += QStringLiteral("%1(?1, %2, ?%3, ?%4, ?%5, ?%6)")
                   .arg(row ? QStringLiteral(", ") : QString())
                   .arg(first + row)
                   .arg(p)
                   .arg(p + 1)
                   .arg(p + 2)
                   .arg(p + 3);
    }
    return sql;
}

// Spells the texts for 1 to Most rows on the first call and hands out references to them
// afterwards. Their positions start at 0, so they fit only the first statement of a pass. `rows`
// must lie between 1 and Most; entry 0 stays empty.
template <qsizetype Most> const QString &passRowsSqlUpTo(qsizetype rows)
{
    static const std::array<QString, Most + 1> spelled = [] {
        std::array<QString, Most + 1> each;
        for (qsizetype n = 1; n <= Most; ++n)
            each[std::size_t(n)] = passRowsSql(n, 0);
        return each;
    }();
    return spelled[std::size_t(rows)];
}

// The same kind of table for fully bound rows. Positions are bound values here, so one text serves
// any stretch of a pass.
template <qsizetype Most> const QString &itemRowsSqlUpTo(qsizetype rows)
{
    static const std::array<QString, Most + 1> spelled = [] {
        std::array<QString, Most + 1> each;
        for (qsizetype n = 1; n <= Most; ++n)
            each[std::size_t(n)] = itemRowsSql(n);
        return each;
    }();
    return spelled[std::size_t(rows)];
}

} // namespace

// Joins a transaction that is already open, so that the calls of one turn share it. The flag is
// set only after the database has accepted the begin; a failed attempt leaves the next call free
// to try again.
bool Journal::begin(QString *error)
{
    if (m_pending->inTransaction)
        return true;
    if (!beginNow(error))
        return false;
    m_pending->inTransaction = true;
    return true;
}

// Begins without looking at inTransaction. Go through begin() instead: SQLite refuses a BEGIN
// inside a transaction.
bool Journal::beginNow(QString *error)
{
    // Checked before the database is touched, so that a journal given up on fails at once instead
    // of being waited for again.
    if (m_pending->waits->broken())
        return failed(QStringLiteral("El historial %1 se ha dejado de esperar.").arg(path()),
                      error);
    QSqlDatabase db = database();
    if (isPostgres()) {
        if (db.transaction())
            return true;
        return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                          .arg(path(), db.lastError().databaseText().trimmed()),
                      error);
    }
    // IMMEDIATE: the write lock now, within the busy timeout, rather than a "locked"
    // failure when a read turns into a write half-way.
    if (m_pending->fast) {
        int code = 0;
        QString message;
        if (m_pending->fast->exec(QStringLiteral("BEGIN IMMEDIATE"), {}, &code, &message))
            return true;
        return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                          .arg(path(), journalwords::fromSqlite(code, message)),
                      error);
    }
    QSqlQuery &q = prepared(QStringLiteral("BEGIN IMMEDIATE"));
    if (q.exec())
        return true;
    return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                      .arg(path(), words(q.lastError())),
                  error);
}

bool Journal::commit(QString *error)
{
    // Cleared before the attempt because the transaction is over either way: a COMMIT that fails
    // is rolled back below.
    m_pending->inTransaction = false;
    QSqlDatabase db = database();
    QString why;
    if (isPostgres()) {
        if (db.commit())
            return true;
        why = db.lastError().databaseText().trimmed();
    } else if (m_pending->fast) {
        int code = 0;
        QString message;
        if (m_pending->fast->exec(QStringLiteral("COMMIT"), {}, &code, &message))
            return true;
        why = journalwords::fromSqlite(code, message);
    } else {
        QSqlQuery &q = prepared(QStringLiteral("COMMIT"));
        if (q.exec())
            return true;
        why = words(q.lastError());
    }
    // A COMMIT that fails, on a busy file for instance, can leave SQLite's transaction open, and
    // the next BEGIN would then be refused. The reason has been read into `why` by now, before
    // another statement runs.
    rollback();
    return failed(QStringLiteral("No se puede escribir en el historial %1: %2.").arg(path(), why),
                  error);
}

// Reports nothing, not even its own failure. It undoes everything since the transaction began,
// including passes begun earlier in the same turn, but it does not touch the queues in m_pending:
// clearing them is up to the caller.
void Journal::rollback()
{
    m_pending->inTransaction = false;
    QSqlDatabase db = database();
    if (isPostgres()) {
        db.rollback();
        return;
    }
    if (m_pending->fast) {
        int code = 0;
        QString message;
        m_pending->fast->exec(QStringLiteral("ROLLBACK"), {}, &code, &message);
        return;
    }
    prepared(QStringLiteral("ROLLBACK")).exec();
}

// Runs one statement that returns no rows, with `binds` in the order of its placeholders. It
// neither begins nor commits; the transaction is the caller's.
bool Journal::run(const QString &sql, const QVariantList &binds, QString *error)
{
    if (m_pending->fast) {
        int code = 0;
        QString message;
        if (m_pending->fast->exec(sql, binds, &code, &message))
            return true;
        return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                          .arg(path(), journalwords::fromSqlite(code, message)),
                      error);
    }
    QSqlQuery &q = prepared(sql);
    // Compared by address: prepared() returns this slot when the statement could not be prepared,
    // so the prepare error is reported and nothing is bound.
    if (&q == &m_pending->unprepared)
        return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                          .arg(path(), words(q.lastError())),
                      error);
    bindAll(q, binds);
    if (q.exec())
        return true;
    return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                      .arg(path(), words(q.lastError())),
                  error);
}

QSqlQuery &Journal::prepared(const QString &sql)
{
    // Kept prepared: a statement run for every item costs its parsing once. One that
    // could not be prepared (a server's lock waited for too long) is not kept: its
    // exec() says why, and the next use prepares it again.
    auto it = m_pending->prepared.find(sql);
    if (it == m_pending->prepared.end()) {
        QSqlQuery query(database());
        if (!query.prepare(sql)) {
            // One slot shared by all failures: the next failed prepare overwrites it, so a caller
            // must finish with the reference before asking for another statement.
            m_pending->unprepared = std::move(query);
            return m_pending->unprepared;
        }
        it = m_pending->prepared.insert(sql, query);
    }
    return *it;
}

// True means that the commit is left to the timer or to the owner. False means that nothing was
// scheduled, and a caller that needs its record committed has to see to it itself.
bool Journal::scheduleFlush()
{
    if (m_ownerCommits)
        return true;
    if (!m_pending->timer) {
        // Only where an event loop turns; elsewhere the next commit takes them.
        if (!QCoreApplication::instance()
            || QThread::currentThread() != QCoreApplication::instance()->thread())
            return false;
        m_pending->timer = std::make_unique<QTimer>();
        m_pending->timer->setSingleShot(true);
        // With no delay the timer fires once control is back in the event loop, after the current
        // handler has queued its changes. Calls made before then find it active and add no second
        // commit.
        m_pending->timer->setInterval(0);
        QObject::connect(m_pending->timer.get(), &QTimer::timeout, [this] { flush(); });
    }
    if (!m_pending->timer->isActive())
        m_pending->timer->start();
    return true;
}

// Answers the callbacks waiting for a commit, in the order they were queued and with the same
// outcome for each.
void Journal::settle(bool committed, const QString &why)
{
    // Taken first: a send answered here may record the next one.
    const auto waiting = std::exchange(m_pending->waiting, {});
    for (const auto &recorded : waiting)
        recorded(committed, why);
}

// Works inside the caller's transaction. Queued statements go before item changes, because a
// change updates a row that a queued plan may still have to insert. On false the queues may be
// partly used up, so the callers roll back and clear them.
bool Journal::runPending(QString *error)
{
    for (const Pending::Step &step : std::as_const(m_pending->statements)) {
        const auto *statement = std::get_if<Pending::Statement>(&step);
        const auto *plan = std::get_if<Pending::Plan>(&step);
        const bool ok = statement ? run(statement->sql, statement->binds, error)
                                  : runPlan(plan->pass, plan->firstPosition, plan->items,
                                            plan->withResults, error);
        if (!ok)
            return false;
    }
    m_pending->statements.clear();
    // Each item's last change since the last commit: an item that went out and ended
    // in one turn is written once.
    const auto changes = std::exchange(m_pending->changes, {});
    // NULL when the change carries no sent text; coalesce() in the statements then keeps what the
    // row already holds.
    const auto sentOrNull = [](const Pending::Change &change) {
        return change.sent ? QVariant(*change.sent) : QVariant(QMetaType::fromType<QString>());
    };
    if (isPostgres()) {
        // A server answers each statement across the network: the items a turn
        // changed, however many passes they belong to, go in a few statements of many
        // rows.
        for (auto it = changes.cbegin(); it != changes.cend();) {
            QString rows;
            QVariantList binds;
            for (int n = 0; n < ServerRowsAStatement && it != changes.cend(); ++n, ++it) {
                // Only the first row carries casts: PostgreSQL takes the type of each VALUES
                // column from them, and bare parameters would give it no number type to compare
                // with pass_id and pos.
                rows += rows.isEmpty() ? QStringLiteral("(?::bigint, ?::integer, ?::text, ?::text)")
                                       : QStringLiteral(", (?, ?, ?, ?)");
                binds << it.key().first << it.key().second << it->result << sentOrNull(*it);
            }
            if (!run(QStringLiteral("UPDATE items AS i SET result = v.result, "
                                    "sent = coalesce(v.sent, i.sent) FROM (VALUES %1) AS "
                                    "v (pass_id, pos, result, sent) WHERE i.pass_id = v.pass_id "
                                    "AND i.pos = v.pos")
                         .arg(rows),
                     binds, error))
                return false;
        }
        return true;
    }
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const auto next = std::next(it);
        // Only neighbours are paired: three changes in a row for one pass give one statement for
        // the first two and another for the third. The WHERE clause admits just the two positions,
        // so each ELSE can only mean the second item.
        if (next != changes.cend() && next.key().first == it.key().first) {
            // Two items of one pass, most often one that ended and the next going
            // out: one statement for both rows.
            if (!run(QStringLiteral(
                         "UPDATE items SET result = CASE WHEN pos = ? THEN ? ELSE ? END, "
                         "sent = CASE WHEN pos = ? THEN coalesce(?, sent) ELSE coalesce(?, sent) "
                         "END WHERE pass_id = ? AND pos IN (?, ?)"),
                     {it.key().second, it->result, next->result, it.key().second, sentOrNull(*it),
                      sentOrNull(*next), it.key().first, it.key().second, next.key().second},
                     error))
                return false;
            // Steps onto the partner just written; the loop's own ++it then moves past it.
            it = next;
            continue;
        }
        // Without a sent text the column is left out of the UPDATE, so an item sent in an earlier
        // commit keeps the text recorded then.
        const bool ok =
            it->sent
                ? run(QStringLiteral("UPDATE items SET result = ?, sent = ? WHERE pass_id = ? "
                                     "AND pos = ?"),
                      {it->result, *it->sent, it.key().first, it.key().second}, error)
                : run(QStringLiteral("UPDATE items SET result = ? WHERE pass_id = ? AND pos = ?"),
                      {it->result, it.key().first, it.key().second}, error);
        if (!ok)
            return false;
    }
    return true;
}

// Commits what is queued, and also a transaction that beginPass() left open when nothing else is
// pending. With nothing to write it succeeds, and callbacks still waiting are told so.
bool Journal::flush(QString *error)
{
    QString why;
    bool ok = true;
    if (!m_pending->statements.isEmpty() || !m_pending->changes.isEmpty()
        || m_pending->inTransaction) {
        // If opening or beginning fails, nothing has been taken from the queues yet, and they stay
        // for a later flush.
        ok = open(&why) && begin(&why);
        if (ok && !runPending(&why)) {
            rollback();
            // Dropped along with the transaction: a statement the database refused could fail
            // again at each later flush and hold back the records queued after it.
            m_pending->statements.clear();
            m_pending->changes.clear();
            ok = false;
        } else if (ok) {
            ok = commit(&why);
        }
    }
    if (error && !ok)
        *error = why;
    // Comes last, when the transaction is closed and the queues are settled, because a callback
    // may record more and schedule the next commit.
    settle(ok, why);
    return ok;
}

// Discards what has not been committed. The waiting callbacks get false with an empty reason, so
// none is left without an answer.
void Journal::abandon()
{
    if (m_pending->inTransaction)
        rollback();
    m_pending->statements.clear();
    m_pending->changes.clear();
    settle(false, QString());
}

// Inserts the pass's row alone, without its items, and gets the new id from the same statement
// through RETURNING. The callers have already begun the transaction.
bool Journal::insertPass(const JournalEntry &head, bool ended, PassId *id, QString *error)
{
    // A fixed offset makes the ISO text carry it: local time two hours ahead of UTC ends in
    // "+02:00". Plain local time would be written without one; started_ms holds the same instant
    // in milliseconds.
    const QDateTime time = head.time.toOffsetFromUtc(head.time.offsetFromUtc());
    const QString sql = QStringLiteral(
        "INSERT INTO passes (started, started_ms, program, program_version, transport, place, "
        "module_version, imei, ended, status, end_text, code, host, owner) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    if (m_pending->fast) {
        // Bound as UTF-8, the file's own encoding: no value made, none converted again.
        using Value = SqliteStatements::Value;
        // In column order with the columns that are not text left out: texts[0] is started,
        // texts[1] is program because started_ms lies between them, and texts[7] is status. A new
        // column must shift these indices and `values` together.
        const std::array<QByteArray, 11> texts{
            time.toString(Qt::ISODateWithMs).toUtf8(),
            head.program.toUtf8(),
            head.programVersion.toUtf8(),
            ModuleIdentity::transportName(head.module.transport).toUtf8(),
            head.module.place.toUtf8(),
            head.module.version.toUtf8(),
            head.module.imei.toUtf8(),
            head.status.toUtf8(),
            head.end.toUtf8(),
            m_pending->host.toUtf8(),
            m_pending->owner.toUtf8()};
        // Matches textOrNull() in the Qt branch below, so that both ways store an empty text as
        // NULL.
        const auto orNull = [](const QByteArray &text) {
            return text.isEmpty() ? Value::null() : Value::utf8(text);
        };
        const std::array<Value, 14> values{
            Value::utf8(texts[0]),    Value::of(time.toMSecsSinceEpoch()),
            Value::utf8(texts[1]),    Value::utf8(texts[2]),
            Value::utf8(texts[3]),    Value::utf8(texts[4]),
            orNull(texts[5]),         orNull(texts[6]),
            Value::of(ended ? 1 : 0), orNull(texts[7]),
            orNull(texts[8]),         head.code ? Value::of(*head.code) : Value::null(),
            Value::utf8(texts[9]),    Value::utf8(texts[10])};
        int code = 0;
        QString message;
        if (m_pending->fast->exec(sql, values.data(), int(values.size()), &code, &message, id))
            return true;
        return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                          .arg(path(), journalwords::fromSqlite(code, message)),
                      error);
    }
    const QVariantList binds{time.toString(Qt::ISODateWithMs),
                             time.toMSecsSinceEpoch(),
                             head.program,
                             head.programVersion,
                             ModuleIdentity::transportName(head.module.transport),
                             head.module.place,
                             textOrNull(head.module.version),
                             textOrNull(head.module.imei),
                             ended ? 1 : 0,
                             textOrNull(head.status),
                             textOrNull(head.end),
                             head.code ? QVariant(*head.code)
                                       : QVariant(QMetaType::fromType<int>()),
                             m_pending->host,
                             m_pending->owner};
    // Shares the table of kept statements with prepared(), but reports a failed prepare directly
    // and keeps nothing of it.
    auto it = m_pending->prepared.find(sql);
    if (it == m_pending->prepared.end()) {
        QSqlQuery prepared(database());
        if (!prepared.prepare(sql))
            return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                              .arg(path(), words(prepared.lastError())),
                          error);
        it = m_pending->prepared.insert(sql, prepared);
    }
    QSqlQuery &q = *it;
    bindAll(q, binds);
    // RETURNING makes the INSERT yield one row, and next() has to move onto it before the id can
    // be read.
    if (!q.exec() || !q.next())
        return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                          .arg(path(), words(q.lastError())),
                      error);
    *id = q.value(0).toLongLong();
    // The query stays in the table, so its result set is released here and not left open until the
    // statement's next use.
    q.finish();
    return true;
}

// Nothing is written yet: runPlan() spells and binds the rows when the queue is run.
void Journal::queueItems(PassId pass, int firstPosition, const QList<PassItem> &items,
                         bool withResults)
{
    m_pending->statements.append(Pending::Plan{pass, firstPosition, items, withResults});
}

// Item i gets position firstPosition + i, so a pass planned in parts keeps a single numbering:
// three items starting at 10 take 10, 11 and 12. An empty list writes nothing and succeeds.
bool Journal::runPlan(PassId pass, int firstPosition, const QList<PassItem> &items,
                      bool withResults, QString *error)
{
    // SQLite's own calls bind at a constant cost: a pass's rows go in one statement.
    // Qt binds at a cost that grows with the statement's placeholders, so for the
    // file one long INSERT costs more than many short ones; for a server each
    // statement is a round trip, which costs more than the binding.
    const qsizetype perStatement = isPostgres()      ? ServerRowsAStatement
                                   : m_pending->fast ? RowsAStatement
                                                     : 1;
    for (qsizetype first = 0; first < items.size(); first += perStatement) {
        // The last statement takes what is left: with four rows a statement, ten items would go as
        // 4, 4 and 2.
        const qsizetype rows = qMin(perStatement, items.size() - first);
        // Short statements reuse a text spelled once; a longer one, for a server, is spelled each
        // time.
        const QString sql =
            rows <= RowsAStatement ? itemRowsSqlUpTo<RowsAStatement>(rows) : itemRowsSql(rows);
        QVariantList binds;
        binds.reserve(rows * 6);
        for (qsizetype i = first; i < first + rows; ++i) {
            const PassItem &item = items.at(i);
            // Six values a row, in the order of itemRowsSql(). An earlier value that is not known
            // becomes NULL while an empty one stays empty, and a row that is only planned has a
            // NULL result.
            binds << pass << firstPosition + int(i) << item.name
                  << (item.before ? QVariant(maskedIf(item.name, *item.before))
                                  : QVariant(QMetaType::fromType<QString>()))
                  << maskedIf(item.name, item.value)
                  << (withResults ? QVariant(itemresult::code(item.result))
                                  : QVariant(QMetaType::fromType<QString>()));
        }
        if (!run(sql, binds, error))
            return false;
    }
    return true;
}

// Writes a pass that has already ended, with its items. It neither begins nor commits, and on
// false the pass's row may already be in, so the caller must roll back.
bool Journal::insertLinePass(const journallineview::Pass &pass, QString *error)
{
    PassId id = 0;
    if (!insertPass(pass.head, true, &id, error))
        return false;
    // Qt's queries take owned strings, so the pass is converted to an ordinary entry and shares
    // runPlan().
    if (!m_pending->fast)
        return runPlan(id, 0, journallineview::toEntry(pass).items, true, error);
    // The line's own bytes bound as they are: no text made or converted for a row.
    static const QByteArray masked(Masked);
    using Value = SqliteStatements::Value;
    // Sized for the fullest statement and refilled from the start for each one. The distance from
    // its beginning to `v` is the number of values bound: 1 + 4 * rows.
    std::array<Value, 1 + RowsAStatement * 4> values;
    const auto total = qsizetype(pass.items.size());
    for (qsizetype first = 0; first < total; first += RowsAStatement) {
        const qsizetype rows = qMin(RowsAStatement, total - first);
        Value *v = values.data();
        *v++ = Value::of(id);
        for (qsizetype i = first; i < first + rows; ++i) {
            const journallineview::Item &item = pass.items[std::size_t(i)];
            const bool secret = journallineview::isSecret(item.name);
            *v++ = Value::utf8(item.name);
            *v++ = item.hasBefore ? Value::utf8(secret ? QByteArrayView(masked) : item.before)
                                  : Value::null();
            *v++ = Value::utf8(secret ? QByteArrayView(masked) : item.sent);
            *v++ = Value::utf8(journallineview::code(item.result));
        }
        int code = 0;
        QString message;
        // Positions are part of the text, so only the statement starting at 0 can come from the
        // table. For the others `spelled` holds the text while exec() runs.
        const QString spelled = first ? passRowsSql(rows, first) : QString();
        if (!m_pending->fast->exec(first ? spelled : passRowsSqlUpTo<RowsAStatement>(rows),
                                   values.data(), int(v - values.data()), &code, &message))
            return failed(QStringLiteral("No se puede escribir en el historial %1: %2.")
                              .arg(path(), journalwords::fromSqlite(code, message)),
                          error);
    }
    return true;
}

// The id can be used at once for planning and marking items, even while the pass's row is still
// waiting in the open transaction for its commit.
std::optional<Journal::PassId> Journal::beginPass(const JournalEntry &head, QString *error)
{
    if (!open(error) || !begin(error))
        return std::nullopt;
    // The pass's start only: its items come as planned, its end when it ends.
    JournalEntry start = head;
    start.items.clear();
    start.status.clear();
    start.end.clear();
    start.code.reset();
    PassId id = 0;
    QString why;
    // What was queued earlier is written first, so the journal keeps the order in which things
    // were recorded.
    if (!runPending(&why) || !insertPass(start, false, &id, &why)) {
        rollback();
        m_pending->statements.clear();
        m_pending->changes.clear();
        failed(why, error);
        // The rollback also took the records other callers were waiting for, so they are told that
        // theirs was not committed.
        settle(false, why);
        return std::nullopt;
    }
    // Committed with whatever else this turn of the event loop records: a fleet's
    // thousand passes that begin together share one commit. No byte of the pass
    // leaves before it, as each item's bytes wait for a commit of their own record.
    if (scheduleFlush())
        return id;
    // No timer could be started here, so the pass is committed now and the waiting callbacks are
    // answered with it.
    const bool committed = commit(&why);
    settle(committed, why);
    if (!committed) {
        failed(why, error);
        return std::nullopt;
    }
    return id;
}

// Queued behind the statements already waiting. It returns no error: a failure comes out at the
// flush that runs it.
void Journal::identify(PassId pass, const ModuleIdentity &module)
{
    m_pending->statements.append(
        Pending::Statement{QStringLiteral("UPDATE passes SET module_version = ?, imei = ? "
                                          "WHERE id = ?"),
                           {textOrNull(module.version), textOrNull(module.imei), pass}});
    scheduleFlush();
}

// The rows go in without a result. Later changes find them by pass and position, so the positions
// given here must be the ones used in markSending() and itemEnded().
void Journal::planItems(PassId pass, int firstPosition, const QList<PassItem> &items)
{
    queueItems(pass, firstPosition, items, false);
    scheduleFlush();
}

// Only notes the change; committing is left to the caller. Marking the same pass and position
// again before the commit replaces the first text.
void Journal::markSending(PassId pass, int position, const QString &name, const QString &value)
{
    // "sent" with no end yet: should the program die once it is committed, the
    // module may hold it.
    Pending::Change &change = m_pending->changes[{pass, position}];
    change.result = QStringLiteral("sent");
    change.sent = maskedIf(name, value);
}

// Commits before returning, so on true the record is in the journal and the item's bytes may go
// out.
bool Journal::itemSending(PassId pass, int position, const QString &name, const QString &value,
                          QString *error)
{
    markSending(pass, position, name, value);
    return flush(error);
}

// On true, `recorded` is called once the shared commit has succeeded or failed, and the item's
// bytes wait for that. On false nothing was noted and `recorded` is not called.
bool Journal::itemSendingLater(PassId pass, int position, const QString &name, const QString &value,
                               std::function<void(bool recorded, const QString &why)> recorded)
{
    // Scheduling before marking loses nothing: the timer cannot fire until control returns to the
    // event loop, and by then the change and its callback are both queued.
    if (!scheduleFlush())
        return false;
    markSending(pass, position, name, value);
    m_pending->waiting.append(std::move(recorded));
    return true;
}

void Journal::itemEnded(PassId pass, int position, ItemResult result)
{
    // Sets the result alone. If the item was marked as sent since the last commit, its text is
    // still in this change and both are written together; otherwise the text stays absent and the
    // stored one is kept.
    m_pending->changes[{pass, position}].result = itemresult::code(result);
    scheduleFlush();
}

// Flushes at once, so the results of the last items and the end of their pass reach the journal in
// the same commit. When the owner commits, it returns true with the end still queued.
bool Journal::endPass(PassId pass, const ModuleIdentity &module, const QString &status,
                      const QString &end, std::optional<int> code, QString *error)
{
    m_pending->statements.append(Pending::Statement{
        QStringLiteral("UPDATE passes SET module_version = ?, imei = ?, ended = 1, "
                       "status = ?, end_text = ?, code = ? WHERE id = ?"),
        {textOrNull(module.version), textOrNull(module.imei), textOrNull(status), textOrNull(end),
         code ? QVariant(*code) : QVariant(QMetaType::fromType<int>()), pass}});
    return m_ownerCommits || flush(error);
}

bool Journal::append(const JournalEntry &entry, QString *error)
{
    return append(QList<JournalEntry>{entry}, error);
}

// The whole list shares one transaction: if the third of five passes fails, the first two are
// rolled back with it.
bool Journal::append(const QList<JournalEntry> &entries, QString *error)
{
    if (!open(error) || !begin(error))
        return false;
    QString why;
    bool ok = runPending(&why);
    for (qsizetype i = 0; ok && i < entries.size(); ++i) {
        PassId id = 0;
        ok = insertPass(entries.at(i), true, &id, &why)
             && runPlan(id, 0, entries.at(i).items, true, &why);
    }
    if (!ok) {
        rollback();
        m_pending->statements.clear();
        m_pending->changes.clear();
    } else if (m_ownerCommits) {
        // Nothing is committed yet, so the transaction stays open and the waiting callbacks are
        // not answered here.
        return true;
    } else {
        ok = commit(&why);
    }
    settle(ok, why);
    if (!ok && error)
        *error = why;
    return ok;
}
