/*
 * Turns module runs and journal entries into terminal text and JSON. CliOut::write sends bytes to
 * standard output, while progress, errors and the summary go to standard error, so the two can be
 * redirected apart. Progress keeps the state of a run: its setters store what they are given and,
 * on a terminal, pass through changed(), which spaces out the calls to draw(); finish() has to
 * come before other text is printed, or that text mixes with the drawing. The JSON and table
 * functions hold no state and return their result for the caller to print. The summary and the
 * journal list are laid out by fittedTable(), which falls back to narrower layouts built on
 * textTable().
 */
#include "cliout.h"

#include "cliplatform.h"
#include "moduleconfig.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdio>

// A failure sticks: after one short write or failed flush, later calls return at once, so the
// output ends at the break instead of going on with a gap. Flushing on each call hands the bytes
// to a reader at the other end of a pipe straight away, and lets a full disk or closed pipe show
// here rather than at exit.
void CliOut::write(const QByteArray &bytes)
{
    if (m_failed)
        return;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
        || std::fflush(stdout) != 0)
        m_failed = true;
}

void printError(const QString &text)
{
    std::fputs((text + u'\n').toUtf8().constData(), stderr);
}

namespace {

// At most this many drawings a second on a terminal.
constexpr int DrawInterval = 250;

// Rounds up to whole seconds first, so 1 ms gives "1 s" and 59 001 ms gives "1 min 0 s". From an
// hour on the seconds are dropped: 3 725 000 ms is 3725 s, shown as "1 h 2 min".
QString duration(qint64 ms)
{
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

} // namespace

// One line per module is used while the block fits with a row to spare for the cursor, since
// draw() must move back up to its first line. With 24 rows, 23 modules get a line each and 24
// share one combined line. The timer delivers drawings put off by changed(), so it needs a running
// event loop.
Progress::Progress(const QStringList &ports) : m_ports(ports), m_lines(ports.size())
{
    const cliplatform::Terminal terminal = cliplatform::standardErrorTerminal();
    m_terminal = terminal.isTerminal;
    m_combined = ports.size() > qMax(1, terminal.rows - 1);
    m_waiting = int(ports.size());
    m_clock.start();
    m_pending.setSingleShot(true);
    m_pending.callOnTimeout([this] { draw(); });
}

QString Progress::runLine(int total, int ended, int failed, int underWay, int waiting,
                          qint64 elapsedMs)
{
    QString line = QStringLiteral("Módulos: %1 de %2 terminados").arg(ended).arg(total);
    if (failed > 0)
        line += QStringLiteral(" (%1 con fallos)").arg(failed);
    line += QStringLiteral(", %1 en curso, %2 esperando").arg(underWay).arg(waiting);
    // The first condition guards the division and the second drops the estimate once nothing is
    // left. With 4 of 10 modules ended after 60 s, 60000 * 6 / 4 gives 90000 ms, shown as "1 min
    // 30 s".
    if (ended > 0 && ended < total) {
        // The pace so far: the modules still to end at the rate they have ended.
        const qint64 left = elapsedMs * (total - ended) / ended;
        line += QStringLiteral("; quedan unos %1").arg(duration(left));
    }
    return line;
}

// `module` is an index into the ports given to the constructor. Off a terminal each text is
// printed at once on its own line, with no limit on the rate. In combined mode the text is kept
// but causes no drawing, because the run's line is made of counts alone.
void Progress::set(int module, const QString &text)
{
    m_lines[module] = text;
    if (!m_terminal) {
        printError(m_ports.at(module) + QStringLiteral(": ") + text);
        return;
    }
    if (!m_combined)
        changed();
}

// The counts go up before queue() is called, because queue() may draw at once and would otherwise
// show the old ones.
void Progress::ended(bool failed, int underWay, int waiting)
{
    ++m_ended;
    if (failed)
        ++m_failed;
    queue(underWay, waiting);
}

void Progress::queue(int underWay, int waiting)
{
    m_underWay = underWay;
    m_waiting = waiting;
    if (m_terminal)
        changed();
}

// In combined mode the cursor rests at the end of the run's line, so that line is erased first;
// with a line per module it already stands below the block. Zeroing m_drawn keeps the next draw()
// from moving up over the note.
void Progress::note(const QString &text)
{
    if (m_terminal && m_combined && m_drawn > 0)
        std::fputs("\r\033[K", stderr); // the note takes the run's line; it comes back below
    printError(text);
    m_drawn = 0; // what was drawn so far stays above the note
}

void Progress::finish()
{
    if (!m_terminal)
        return;
    // A drawing still waiting on the timer is made now, so the last state is not lost, and a run
    // that never drew gets its one drawing.
    if (m_pending.isActive() || m_lastDraw < 0)
        draw();
    // The run's line is left as it stands, above what follows.
    if (m_combined && m_drawn > 0)
        std::fputs("\n", stderr);
    // A later draw() then starts afresh instead of moving up over whatever was printed in between.
    m_drawn = 0;
}

// DrawInterval is the least time in ms between two drawings. The first change draws at once; one
// that comes 100 ms after a drawing starts the timer for the other 150 ms, and further changes in
// that time just wait for it. Nothing is lost, as draw() reads the state at the moment it runs.
void Progress::changed()
{
    const qint64 now = m_clock.elapsed();
    if (m_lastDraw >= 0 && now - m_lastDraw < DrawInterval) {
        if (!m_pending.isActive())
            m_pending.start(int(DrawInterval - (now - m_lastDraw)));
        return;
    }
    draw();
}

void Progress::draw()
{
    // This drawing shows the newest state, so one still waiting would only repeat it.
    m_pending.stop();
    m_lastDraw = m_clock.elapsed();
    QString out;
    if (m_combined) {
        // One line, rewritten where it stands.
        out = QStringLiteral("\r\033[K")
              + runLine(int(m_ports.size()), m_ended, m_failed, m_underWay, m_waiting,
                        m_clock.elapsed());
        m_drawn = 1;
        std::fputs(out.toUtf8().constData(), stderr);
        std::fflush(stderr);
        return;
    }
    // Moves up to the first line of the last block. Each line is then cleared before it is
    // rewritten, or the tail of a longer earlier text would remain.
    if (m_drawn > 0)
        out += QStringLiteral("\033[%1A").arg(m_drawn);
    for (qsizetype i = 0; i < m_ports.size(); ++i)
        out += QStringLiteral("\r\033[K%1: %2\n").arg(m_ports.at(i), m_lines.at(i));
    m_drawn = int(m_ports.size());
    std::fputs(out.toUtf8().constData(), stderr);
}

// The time is that of the call, not one carried by the result, so the entry should be made as the
// module ends.
JournalEntry journalEntry(const ModuleJob::Result &result)
{
    JournalEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.program = QStringLiteral("ardelo-cli");
    entry.programVersion = QStringLiteral(ARDELO_VERSION);
    entry.module = result.module;
    entry.items = result.items;
    entry.end = result.outcome;
    entry.code = result.code;
    return entry;
}

QJsonObject moduleJson(const ModuleJob::Result &r)
{
    const auto textOrNull = [](const QString &text) {
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    };
    QJsonArray differences;
    for (const configfile::Difference &d : r.differences)
        differences.append(QJsonObject{{"item", d.item},
                                       {"field", d.caption},
                                       {"module_value", d.moduleValue},
                                       {"file_value", d.fileValue}});
    // The items of the write passes counted under their status words, the same as
    // each item's "status" in the events and the journal.
    QJsonObject counts;
    // Zero counts are inserted too, so the object has the same keys for every module.
    for (const ItemResult result : itemresult::All)
        counts.insert(itemresult::code(result), r.counts[result]);
    // Every event, the summary and the journal name the module under "module": the
    // port's path or HOST:PORT as given.
    return QJsonObject{{"module", r.port},
                       {"transport", ModuleIdentity::transportName(r.module.transport)},
                       {"imei", textOrNull(r.module.imei)},
                       {"version", textOrNull(r.module.version)},
                       {"item_counts", counts},
                       {"status", r.status},
                       {"status_text", r.outcome},
                       {"exit_code", r.code},
                       {"differences", differences}};
}

// The common keys go in after `rest` and replace any of the same name there. A null `module`
// leaves the key out, for events of the whole run; an empty but non-null one is still written.
QJsonObject eventJson(const char *event, const QString &module, const QJsonObject &rest)
{
    QJsonObject object = rest;
    object.insert(QStringLiteral("format"), Journal::JsonFormat);
    object.insert(QStringLiteral("event"), QLatin1StringView(event));
    if (!module.isNull())
        object.insert(QStringLiteral("module"), module);
    return object;
}

QJsonDocument summaryJson(const QList<ModuleJob::Result> &results,
                          const QList<const valuesfile::Row *> &unusedRows, int code)
{
    QJsonArray modules;
    for (const ModuleJob::Result &r : results)
        modules.append(moduleJson(r));
    QJsonArray unused;
    for (const valuesfile::Row *row : unusedRows)
        unused.append(QJsonObject{{"line", row->line}, {"module", row->key}});
    return QJsonDocument(QJsonObject{{"format", Journal::JsonFormat},
                                     {"modules", modules},
                                     {"unused_rows", unused},
                                     {"exit_code", code}});
}

// The first row sets how many columns are measured. The last cell of a row is not padded, so lines
// carry no trailing blanks from the layout: {"a", "bb"} over {"ccc", "d"} gives "a    bb" and "ccc
// d".
QString textTable(const QList<QStringList> &rows)
{
    if (rows.isEmpty())
        return {};
    QList<int> widths(rows.first().size(), 0);
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = qMax(widths[c], int(row.at(c).size()));
    QString out;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (qsizetype c = 0; c < row.size(); ++c)
            cells << (c + 1 < row.size() ? row.at(c).leftJustified(widths.value(c)) : row.at(c));
        out += cells.join(QStringLiteral("  ")) + u'\n';
    }
    return out;
}

namespace {

int widestLine(const QString &text)
{
    int widest = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        widest = qMax(widest, int(line.size()));
    return widest;
}

// `text` in lines of at most `width` characters, broken at spaces where it can be;
// each line after the first begins with `indent` (not counted in the width).
QString wrapped(const QString &text, int width, const QString &indent)
{
    // A width of zero or less means no limit. fittedTable() can also arrive here with one, when
    // the indent takes up the whole of a very narrow terminal.
    if (width <= 0 || text.size() <= width)
        return text;
    QString out;
    QString line;
    for (const QString &word : text.split(u' ')) {
        // The test for an empty line lets a word longer than `width` stand uncut on its own line,
        // with no blank line before it. With width 7, "uno dos tres" becomes "uno dos" and then
        // "tres".
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            out += (out.isEmpty() ? QString() : u'\n' + indent) + line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    out += (out.isEmpty() ? QString() : u'\n' + indent) + line;
    return out;
}

} // namespace

// Tries layouts from the fullest to the narrowest and returns the first that fits: the whole
// table, the table with `droppable` columns removed one by one in the order given, the last column
// wrapped, and at last a block per row. A width of zero or less returns the whole table. The first
// row holds the headings, and every row needs a cell in each droppable column.
QString fittedTable(const QList<QStringList> &rows, int width, const QList<int> &droppable)
{
    if (rows.isEmpty())
        return {};
    QList<QStringList> shown = rows;
    QList<int> dropped;
    for (int column : droppable) {
        const QString table = textTable(shown);
        if (width <= 0 || widestLine(table) <= width)
            return table;
        // Later columns move one to the left for each dropped before them.
        const int at = column
                       - int(std::count_if(dropped.cbegin(), dropped.cend(),
                                           [column](int before) { return before < column; }));
        // `column` counts in the full table: with {1, 3}, once column 1 has gone, column 3 is
        // found at index 2.
        for (QStringList &row : shown)
            row.removeAt(at);
        dropped << column;
    }
    const QString table = textTable(shown);
    if (width <= 0 || widestLine(table) <= width)
        return table;
    // The last column (a sentence, as a rule) wrapped within what the others leave,
    // if that is room enough to read.
    int before = 0;
    // Adds up the columns ahead of the last, each with the two spaces textTable() puts after it.
    // Widths of 12 and 15 give 14 + 17 = 31, which is also the indent that sets wrapped lines
    // under the last column.
    for (qsizetype c = 0; c + 1 < shown.first().size(); ++c) {
        int widest = 0;
        for (const QStringList &row : std::as_const(shown))
            widest = qMax(widest, int(row.value(c).size()));
        before += widest + 2;
    }
    // With 31 taken, 80 columns leave 49 and the last one is wrapped; 50 columns leave 19, too
    // few, and the blocks below are used.
    if (width - before >= 24) {
        const QString indent(before, u' ');
        for (QStringList &row : shown)
            row.last() = wrapped(row.last(), width - before, indent);
        return textTable(shown);
    }
    // Too narrow for a table: a block per row, its first cell and then every other
    // one under its heading, wrapped to the width.
    const QStringList &headings = rows.first();
    // The blocks are built from `rows`, not `shown`, so the dropped columns come back here, where
    // width no longer costs them their place.
    int headingWidth = 0;
    for (qsizetype c = 1; c < headings.size(); ++c)
        headingWidth = qMax(headingWidth, int(headings.at(c).size()));
    // The 4 is the two spaces before the heading and the two after it, so wrapped lines start
    // under the value.
    const QString indent(headingWidth + 4, u' ');
    QString out;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        out +=
            (r > 1 ? QStringLiteral("\n") : QString()) + wrapped(row.value(0), width, {}) + u'\n';
        for (qsizetype c = 1; c < row.size(); ++c)
            out += QStringLiteral("  ") + headings.value(c).leftJustified(headingWidth)
                   + QStringLiteral("  ") + wrapped(row.at(c), width - int(indent.size()), indent)
                   + u'\n';
    }
    return out;
}

QString outcomeCounted(const QString &outcome, int count)
{
    // The words of a module's end that agree with a number: "3 programados".
    if (count == 1)
        return outcome;
    static const QList<std::pair<QString, QString>> plurals{
        {QStringLiteral("programado"), QStringLiteral("programados")},
        {QStringLiteral("ya coincidía"), QStringLiteral("ya coincidían")},
        {QStringLiteral("igual"), QStringLiteral("iguales")},
        {QStringLiteral("guardado "), QStringLiteral("guardados ")},
    };
    // An entry ending in a space matches as a prefix and keeps what follows: "guardado x.txt"
    // becomes "guardados x.txt". The others must match whole, and an outcome not listed is
    // returned unchanged.
    for (const auto &[one, many] : plurals) {
        if (outcome == one)
            return many;
        if (one.endsWith(u' ') && outcome.startsWith(one))
            return many + outcome.mid(one.size());
    }
    return outcome;
}

QString summaryText(const QList<ModuleJob::Result> &results,
                    const QList<const valuesfile::Row *> &unusedRows, const QString &valuesFile,
                    bool writing, int width, int screenRows)
{
    // Only the columns that say something of this run: the write's counters for a
    // write, and of its failures those some module had.
    QList<ItemResult> shown;
    if (writing) {
        for (const ItemResult result : itemresult::All) {
            const bool any = std::any_of(results.cbegin(), results.cend(),
                                         [result](const auto &r) { return r.counts[result] != 0; });
            // Confirmed keeps its column even when it is zero for every module.
            if (any || result == ItemResult::Confirmed)
                shown << result;
        }
    }
    QStringList headings{QStringLiteral("módulo"), QStringLiteral("IMEI"),
                         QStringLiteral("versión")};
    for (const ItemResult result : std::as_const(shown))
        headings << itemresult::heading(result);
    headings << QStringLiteral("resultado");
    QList<QStringList> rows{headings};
    const auto orDash = [](const QString &text) {
        return text.isEmpty() ? QStringLiteral("-") : text;
    };
    // More modules than a screen holds: the failed ones, then a count of the others.
    const bool folded = results.size() > qMax(1, screenRows - 4);
    QMap<QString, int> others;
    int failed = 0;
    for (const ModuleJob::Result &r : results) {
        // On 24 rows, 20 modules are still listed in full and 21 are folded. Modules with the same
        // outcome text share one count, and the map's order makes the closing sentence come out
        // the same whatever order the modules ended in.
        if (folded && r.code == 0) {
            ++others[r.outcome];
            continue;
        }
        // Without folding, successful modules get here too; `failed` is a count of failures just
        // in the folded case, the one where it is read.
        ++failed;
        QStringList row{r.port, orDash(r.module.imei), orDash(r.module.version)};
        for (const ItemResult result : std::as_const(shown))
            row << QString::number(r.counts[result]);
        row << r.outcome;
        rows << row;
    }
    QString text;
    // The version goes first when the width is short: the IMEI is the module's name.
    if (!folded || failed > 0)
        text += (folded ? QStringLiteral("Módulos con fallos:\n") : QString())
                + fittedTable(rows, width, {2});
    // With no failure among 21 modules the table is left out and this is the whole result, such as
    // "21 módulos sin fallos: 18 programados, 3 ya coincidían."
    if (folded) {
        QStringList counts;
        int total = 0;
        for (auto it = others.cbegin(); it != others.cend(); ++it) {
            counts << QStringLiteral("%1 %2")
                          .arg(it.value())
                          .arg(outcomeCounted(it.key(), it.value()));
            total += it.value();
        }
        text += total == 1 ? QStringLiteral("1 módulo sin fallos")
                           : QStringLiteral("%1 módulos sin fallos").arg(total);
        text += counts.isEmpty() ? QStringLiteral(".\n")
                                 : QStringLiteral(": %1.\n").arg(counts.join(QStringLiteral(", ")));
    }
    if (!unusedRows.isEmpty()) {
        text += QStringLiteral("\nLíneas de %1 sin módulo:\n").arg(valuesFile);
        for (const valuesfile::Row *row : unusedRows)
            text += QStringLiteral("  línea %1: %2\n").arg(row->line).arg(row->key);
    }
    return text;
}

void printSummary(const QList<ModuleJob::Result> &results,
                  const QList<const valuesfile::Row *> &unusedRows, const QString &valuesFile,
                  bool quietStart, bool writing)
{
    // When standard error is not a terminal the width passed is 0, so a file or pipe gets the
    // table unwrapped and with its version column.
    const cliplatform::Terminal terminal = cliplatform::standardErrorTerminal();
    const QString text = (quietStart ? QString() : QStringLiteral("\n"))
                         + summaryText(results, unusedRows, valuesFile, writing,
                                       terminal.isTerminal ? terminal.columns : 0, terminal.rows);
    std::fputs(text.toUtf8().constData(), stderr);
}

namespace {

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// The item's name decides, not its value, so an empty secret is masked as well.
QString shownValue(const PassItem &item, const QString &value)
{
    return PassItem::isSecret(item.name) ? QString::fromLatin1(Journal::Masked) : value;
}

} // namespace

// Sorts its own copy. The sort is stable, so entries with the same time stay in the order they
// came in.
QList<JournalEntry> byInstant(QList<JournalEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const JournalEntry &a, const JournalEntry &b) { return a.time < b.time; });
    return entries;
}

QString journalTable(const QList<JournalEntry> &entries, int width)
{
    // The result last: a sentence, it wraps there on a narrow terminal.
    QList<QStringList> rows{{"fecha", "IMEI", "módulo", "datos", "resultado"}};
    for (const JournalEntry &e : entries)
        rows << QStringList{Journal::shownTime(e.time), orDash(e.module.imei), e.module.place,
                            PassItem::countedResults(e.items), Journal::outcomeText(e)};
    return fittedTable(rows, width);
}

QString journalDetail(const QList<JournalEntry> &entries)
{
    QString out;
    for (const JournalEntry &e : entries) {
        // The strings go into one arg() call, which fills the places together; in a chain, a "%1"
        // inside an outcome text would be taken for a place to fill.
        out += QStringLiteral("%1  %2  %3  %4  (%5 %6)\n")
                   .arg(Journal::shownTime(e.time), orDash(e.module.imei), e.module.place,
                        Journal::outcomeText(e), e.program, e.programVersion);
        QList<QStringList> rows;
        // Each item by its field's caption, its tag beside it.
        for (const PassItem &item : e.items) {
            const QString caption = itemCaption(item.name);
            // An earlier value that is not known shows as "?", which keeps it apart from one known
            // to be empty. Each entry has its own table, so columns line up within an entry and
            // not between entries.
            rows << QStringList{
                QStringLiteral("   "),
                caption.isEmpty() ? item.name : QStringLiteral("%1 (%2)").arg(caption, item.name),
                item.before ? shownValue(item, *item.before) : QStringLiteral("?"),
                QStringLiteral("→"),
                shownValue(item, item.value),
                itemresult::words(item.result)};
        }
        out += rows.isEmpty() ? QStringLiteral("    (nada enviado)\n") : textTable(rows);
    }
    return out;
}
