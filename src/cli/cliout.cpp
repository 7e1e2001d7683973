#include "cliout.h"

#include "cliplatform.h"

#include <QJsonArray>

#include <cstdio>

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

Progress::Progress(const QStringList &ports) : m_ports(ports), m_lines(ports.size())
{
    const cliplatform::Terminal terminal = cliplatform::standardErrorTerminal();
    m_terminal = terminal.isTerminal;
    m_combined = ports.size() > qMax(1, terminal.rows - 1);
}

void Progress::set(int module, const QString &text)
{
    m_lines[module] = text;
    if (!m_terminal) {
        printError(m_ports.at(module) + QStringLiteral(": ") + text);
        return;
    }
    draw();
}

void Progress::done(int finished)
{
    m_finished = finished;
    if (m_terminal)
        draw();
}

void Progress::note(const QString &text)
{
    printError(text);
    m_drawn = 0; // the lines drawn so far stay above the note
}

void Progress::draw()
{
    QString out;
    if (m_drawn > 0)
        out += QStringLiteral("\033[%1A").arg(m_drawn);
    if (m_combined) {
        out += QStringLiteral("\r\033[K%1 de %2 módulos terminados\n")
                   .arg(m_finished)
                   .arg(m_ports.size());
        m_drawn = 1;
    } else {
        for (qsizetype i = 0; i < m_ports.size(); ++i)
            out += QStringLiteral("\r\033[K%1: %2\n").arg(m_ports.at(i), m_lines.at(i));
        m_drawn = int(m_ports.size());
    }
    std::fputs(out.toUtf8().constData(), stderr);
}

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
    QJsonArray differences;
    for (const configfile::Difference &d : r.differences)
        differences.append(
            QJsonObject{{"field", d.caption}, {"module", d.moduleValue}, {"file", d.fileValue}});
    return QJsonObject{{"port", r.port},
                       {"imei", r.module.imei},
                       {"version", r.module.version},
                       // Counts of items under the journal's result words; "written"
                       // is the older name of "confirmed".
                       {"written", r.written},
                       {"confirmed", r.written},
                       {"refused", r.refused},
                       {"unanswered", r.unanswered},
                       {"differing-echo", r.differing},
                       {"invalid-value", r.invalid},
                       {"not-sent", r.notSent},
                       {"result", r.outcome},
                       {"code", r.code},
                       {"differences", differences}};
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
    return QJsonDocument(
        QJsonObject{{"modules", modules}, {"unused_rows", unused}, {"code", code}});
}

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

void printSummary(const QList<ModuleJob::Result> &results,
                  const QList<const valuesfile::Row *> &unusedRows, const QString &valuesFile,
                  bool quietStart)
{
    QList<QStringList> rows{{"puerto", "IMEI", "versión", "confirmados", "rechazados",
                             "sin respuesta", "respuesta distinta", "no válidos", "no enviados",
                             "resultado"}};
    const auto orDash = [](const QString &text) {
        return text.isEmpty() ? QStringLiteral("-") : text;
    };
    for (const ModuleJob::Result &r : results)
        rows << QStringList{r.port,
                            orDash(r.module.imei),
                            orDash(r.module.version),
                            QString::number(r.written),
                            QString::number(r.refused),
                            QString::number(r.unanswered),
                            QString::number(r.differing),
                            QString::number(r.invalid),
                            QString::number(r.notSent),
                            r.outcome};
    QString text = (quietStart ? QString() : QStringLiteral("\n")) + textTable(rows);
    if (!unusedRows.isEmpty()) {
        text += QStringLiteral("\nLíneas de %1 sin módulo:\n").arg(valuesFile);
        for (const valuesfile::Row *row : unusedRows)
            text += QStringLiteral("  línea %1: %2\n").arg(row->line).arg(row->key);
    }
    std::fputs(text.toUtf8().constData(), stderr);
}

QString journalTable(const QList<JournalEntry> &entries)
{
    QList<QStringList> rows{{"fecha", "programa", "IMEI", "puerto", "datos", "resultado"}};
    for (const JournalEntry &e : entries) {
        QStringList items;
        for (const PassItem &item : e.items) {
            const QString value =
                PassItem::isSecret(item.name) ? QString::fromLatin1(Journal::Masked) : item.value;
            items << QStringLiteral("%1=%2 (%3)")
                         .arg(item.name, value, PassItem::resultName(item.result));
        }
        rows << QStringList{e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            e.program,
                            e.module.imei.isEmpty() ? QStringLiteral("-") : e.module.imei,
                            e.module.place,
                            items.isEmpty() ? QStringLiteral("-")
                                            : items.join(QStringLiteral("; ")),
                            e.end.isEmpty() ? QStringLiteral("-") : e.end};
    }
    return textTable(rows);
}
