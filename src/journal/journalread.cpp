// Reading the journal: queries on indexed columns, passes streamed with their items.
#include "journal.h"

#include "journalpending.h"
#include "processkey.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>

namespace {

// The order is a contract with runEach, which reads these columns by number: 0 is the id, 8 the
// ended flag, 13 started_ms, 14 the status. A new column goes at the end, or every later index
// there shifts.
constexpr const char *PassColumns =
    "p.id, p.started, p.program, p.program_version, p.transport, p.place, p.module_version, "
    "p.imei, p.ended, p.end_text, p.code, p.host, p.owner, p.started_ms, p.status";

ItemResult storedResult(const QVariant &value)
{
    // No result: planned, no byte of it left. "sent": its bytes left and its end
    // never came (the program died): the module may hold it.
    if (value.isNull())
        return ItemResult::NotSent;
    // Text that fromCode gives no result for reads as Unanswered, not NotSent: a value in the
    // column means the item got past planning.
    return itemresult::fromCode(value.toString()).value_or(ItemResult::Unanswered);
}

QString likeEscaped(QString text)
{
    // The backslash goes first: done later, it would double the ones added for % and _. So 12_3%
    // becomes 12\_3\%, matched literally by the ESCAPE clause in page().
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'%', QStringLiteral("\\%"));
    text.replace(u'_', QStringLiteral("\\_"));
    return text;
}

} // namespace

// Tells whether the writer of an unfinished pass still runs, so that runEach can tell a pass under
// way from one cut short. A query that fails, or an owner text of the wrong form, counts as not
// running.
bool Journal::ownerAlive(const QString &host, const QString &owner)
{
    if (owner.startsWith(u"pg:")) {
        if (!isPostgres())
            return false;
        const QStringList parts = owner.split(u':');
        // The start time holds colons itself, so it is cut from the text and not taken from the
        // split parts: in pg:412:10:20:30 the pid is 412, the colon found is at 6, and the rest is
        // 10:20:30. Both must match, since the system may give a pid to another process later.
        const qsizetype firstColon = owner.indexOf(u':', 3);
        if (parts.size() < 3 || firstColon < 0)
            return false;
        QSqlQuery q(database());
        q.prepare(QStringLiteral(
            "SELECT 1 FROM pg_stat_activity WHERE pid = ? AND backend_start::text = ?"));
        q.bindValue(0, parts.at(1).toInt());
        q.bindValue(1, owner.mid(firstColon + 1));
        return q.exec() && q.next();
    }
    // A SQLite file is written on this machine only.
    return host == m_pending->host && processkey::isRunning(owner);
}

// Reads the chosen passes and their items into memory, then hands them to `take` one by one. False
// means only that a query failed; `take` returning false ends the reading early and still gives
// true. `where` and `order` go into the SQL as text, so values from outside belong in `binds`. A
// limit of 0 or less reads every match.
bool Journal::runEach(const QString &where, const QVariantList &binds,
                      const std::function<bool(const JournalEntry &, qint64)> &take,
                      const QString &order, int limit, bool resultsOnly, QString *error)
{
    QSqlDatabase db = database();
    const QString limitText = limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString();
    QSqlQuery passes(db);
    passes.setForwardOnly(true);
    passes.prepare(QStringLiteral("SELECT %1 FROM passes p WHERE %2 ORDER BY %3%4")
                       .arg(QLatin1StringView(PassColumns), where, order, limitText));
    bindAll(passes, binds);
    if (!passes.exec()) {
        if (error)
            *error = QStringLiteral("No se puede leer el historial %1: %2.")
                         .arg(path(), words(passes.lastError()));
        return false;
    }
    // The passes first (a page is small), then their items in the same order.
    struct Row {
        JournalEntry entry;
        qint64 id;
        bool open;
        QString host, owner;
    };
    QList<Row> rows;
    QHash<qint64, qsizetype> byId;
    while (passes.next()) {
        Row row;
        row.id = passes.value(0).toLongLong();
        JournalEntry &e = row.entry;
        e.time = QDateTime::fromString(passes.value(1).toString(), Qt::ISODateWithMs);
        // A start text that does not parse falls back to the milliseconds column, so the entry
        // still has a time.
        if (!e.time.isValid())
            e.time = QDateTime::fromMSecsSinceEpoch(passes.value(13).toLongLong());
        e.program = passes.value(2).toString();
        e.programVersion = passes.value(3).toString();
        e.module.transport = passes.value(4).toString() == u"tcp"
                                 ? ModuleIdentity::Transport::Tcp
                                 : ModuleIdentity::Transport::Serial;
        e.module.place = passes.value(5).toString();
        e.module.version = passes.value(6).toString();
        e.module.imei = passes.value(7).toString();
        row.open = passes.value(8).toInt() == 0;
        e.end = passes.value(9).toString();
        if (!passes.value(10).isNull())
            e.code = passes.value(10).toInt();
        row.host = passes.value(11).toString();
        row.owner = passes.value(12).toString();
        e.status = passes.value(14).toString();
        // Stored before the append, so the size is the index this row is about to get. An index
        // stays good when the list grows and moves its rows.
        byId.insert(row.id, rows.size());
        rows.append(std::move(row));
    }
    // With no passes the IN list would be empty, which PostgreSQL rejects as a syntax error.
    if (!rows.isEmpty()) {
        QSqlQuery items(db);
        items.setForwardOnly(true);
        QStringList marks;
        marks.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            marks << QStringLiteral("?");
        items.prepare(
            resultsOnly
                ? QStringLiteral(
                      "SELECT pass_id, result, count(*) FROM items WHERE pass_id IN (%1) "
                      "GROUP BY pass_id, result")
                      .arg(marks.join(u','))
                : QStringLiteral("SELECT pass_id, item, held, sent, result FROM items WHERE "
                                 "pass_id IN (%1) ORDER BY pass_id, pos")
                      .arg(marks.join(u',')));
        for (qsizetype i = 0; i < rows.size(); ++i)
            items.bindValue(int(i), rows.at(i).id);
        if (!items.exec()) {
            if (error)
                *error = QStringLiteral("No se puede leer el historial %1: %2.")
                             .arg(path(), words(items.lastError()));
            return false;
        }
        while (items.next()) {
            const auto at = byId.constFind(items.value(0).toLongLong());
            if (at == byId.cend())
                continue;
            if (resultsOnly) {
                PassItem item;
                item.result = storedResult(items.value(1));
                // The grouped row is spread out again: a count of 3 gives three items with that
                // result and no name or values, enough for a caller that only tallies results.
                for (int n = items.value(2).toInt(); n > 0; --n)
                    rows[*at].entry.items.append(item);
                continue;
            }
            PassItem item;
            item.name = items.value(1).toString();
            // A null leaves `before` unset, which keeps a value never read apart from one read as
            // empty text.
            if (!items.value(2).isNull())
                item.before = items.value(2).toString();
            item.value = items.value(3).toString();
            item.result = storedResult(items.value(4));
            rows[*at].entry.items.append(item);
        }
    }
    // Each host and owner pair is checked once per call, however many open passes it has, as the
    // check may itself be a query.
    QHash<QString, bool> alive;
    for (Row &row : rows) {
        if (row.open) {
            const QString key = row.host + u'\n' + row.owner;
            auto it = alive.find(key);
            if (it == alive.end())
                it = alive.insert(key, ownerAlive(row.host, row.owner));
            // The interruption is worked out on reading and set on the entry alone; the stored row
            // stays open. An end text already there is kept.
            if (!*it) {
                row.entry.interrupted = true;
                row.entry.status = QStringLiteral("interrupted");
                if (row.entry.end.isEmpty())
                    row.entry.end = QStringLiteral("interrumpido");
            }
        }
        if (!take(row.entry, row.id))
            return true;
    }
    return true;
}

bool Journal::forEach(const Filter &filter, const std::function<bool(const JournalEntry &)> &take,
                      QString *error)
{
    // Nothing written yet is no error, and reading makes no file.
    if (!readable())
        return true;
    if (!open(error))
        return false;
    // Records still waiting for their commit go in first, so that the queries can find them.
    flush();
    QString where = QStringLiteral("1 = 1");
    QVariantList binds;
    if (!filter.imei.isEmpty()) {
        where += QStringLiteral(" AND p.imei = ?");
        binds << filter.imei;
    }
    if (filter.since) {
        where += QStringLiteral(" AND p.started_ms >= ?");
        binds << filter.since->startOfDay().toMSecsSinceEpoch();
    }
    // In slices, each after the last pass taken: memory follows the slice, not the
    // journal.
    constexpr int Slice = 1000;
    std::optional<std::pair<qint64, qint64>> after;
    for (;;) {
        QString sliceWhere = where;
        QVariantList sliceBinds = binds;
        // The id settles ties within a millisecond: after the pass (500, 7), one with id 8 also at
        // 500 comes next, where started_ms > 500 alone would lose it. The condition must match the
        // order given to runEach.
        if (after) {
            sliceWhere +=
                QStringLiteral(" AND (p.started_ms > ? OR (p.started_ms = ? AND p.id > ?))");
            sliceBinds << after->first << after->first << after->second;
        }
        int taken = 0;
        bool stopped = false;
        const bool ok = runEach(
            sliceWhere, sliceBinds,
            [&](const JournalEntry &entry, qint64 id) {
                ++taken;
                after = std::make_pair(entry.time.toMSecsSinceEpoch(), id);
                stopped = !take(entry);
                return !stopped;
            },
            QStringLiteral("p.started_ms, p.id"), Slice, filter.resultsOnly, error);
        if (!ok)
            return false;
        // A short slice is the last: 2,500 passes come as 1,000, 1,000 and 500. Exactly 2,000 take
        // a third query, which finds none.
        if (stopped || taken < Slice)
            return true;
    }
}

Journal::Read Journal::read(const Filter &filter)
{
    Read result;
    forEach(
        filter,
        [&result](const JournalEntry &entry) {
            result.entries.append(entry);
            return true;
        },
        &result.error);
    // Taken after forEach, because opening the journal may import older files and fill this list.
    result.skipped = m_importSkipped;
    return result;
}

Journal::Page Journal::page(const QString &imeiPart,
                            std::optional<std::pair<qint64, PassId>> before, int count)
{
    Page result;
    if (!readable())
        return result;
    if (!open(&result.error))
        return result;
    flush();
    QString where = QStringLiteral("1 = 1");
    QVariantList binds;
    if (!imeiPart.isEmpty()) {
        where += QStringLiteral(" AND p.imei LIKE ? ESCAPE '\\'");
        binds << QStringLiteral("%%1%").arg(likeEscaped(imeiPart));
    }
    if (before) {
        where += QStringLiteral(" AND (p.started_ms < ? OR (p.started_ms = ? AND p.id < ?))");
        binds << before->first << before->first << before->second;
    }
    int taken = 0;
    // One more than asked: whether a next page exists.
    runEach(
        where, binds,
        [&](const JournalEntry &entry, qint64 id) {
            // The extra pass is counted but not kept. With a count of 2 and three matches, `taken`
            // reaches 3 and `next` stays on the second pass, where the following page starts.
            if (++taken > count)
                return false;
            result.entries.append(entry);
            result.next = std::make_pair(entry.time.toMSecsSinceEpoch(), id);
            return true;
        },
        QStringLiteral("p.started_ms DESC, p.id DESC"), count + 1, false, &result.error);
    // No extra pass came, or the query failed: there is no next page to offer.
    if (taken <= count)
        result.next.reset();
    return result;
}

// A journal that cannot be read, opened or queried also counts as empty. The writer's readPage
// asks this only once its page has come back without an error.
bool Journal::isEmpty()
{
    if (!readable())
        return true;
    if (!open())
        return true;
    QSqlQuery q(database());
    return !q.exec(QStringLiteral("SELECT 1 FROM passes LIMIT 1")) || !q.next();
}
