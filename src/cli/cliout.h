#pragma once

#include "journal.h"
#include "modulejob.h"
#include "valuesfile.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

// What ardelo-cli prints: data on standard output (a table, one JSON document, or
// one JSON object a line), people's words on standard error.

// Standard output, each write flushed. A write that fails (the reader went away)
// is remembered; nothing is written after it.
class CliOut {
public:
    void write(const QString &text) { write(text.toUtf8()); }
    void write(const QByteArray &bytes);
    void writeLine(const QByteArray &line) { write(line + '\n'); }
    void writeEvent(const QJsonObject &event)
    {
        writeLine(QJsonDocument(event).toJson(QJsonDocument::Compact));
    }
    bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};

// One line on standard error, in UTF-8 whatever the terminal says.
void printError(const QString &text);

// Progress for people on standard error. On a terminal it is redrawn in place, at
// most a few times a second: one line per module while they fit on the screen, or
// else one line for the whole run (ended, failed, under way, waiting, and the time
// left as the modules ended so far tell it). When standard error is not a terminal
// each module's steps are plain lines, and nothing is redrawn.
class Progress {
public:
    explicit Progress(const QStringList &ports);
    void set(int module, const QString &text);
    // A module has ended, `failed` when its code is not 0; the queue as it now stands.
    void ended(bool failed, int underWay, int waiting);
    void queue(int underWay, int waiting);
    // A message that is no module's progress.
    void note(const QString &text);
    // The last drawing, before the summary.
    void finish();

    // The whole run's line, as drawn ("Módulos: 12 terminados (1 con fallos), …").
    static QString runLine(int total, int ended, int failed, int underWay, int waiting,
                           qint64 elapsedMs);

private:
    void changed();
    void draw();

    QStringList m_ports;
    QStringList m_lines;
    bool m_terminal = false;
    bool m_combined = false;
    int m_drawn = 0;
    int m_ended = 0;
    int m_failed = 0;
    int m_underWay = 0;
    int m_waiting = 0;
    QElapsedTimer m_clock;
    qint64 m_lastDraw = -1;
    QTimer m_pending; // a drawing held back to keep to a few a second
};

JournalEntry journalEntry(const ModuleJob::Result &result);
// The JSON printed (docs/schemas/): a module's end, an event line of --json-lines
// ("format", "event", and "module" unless null, over `rest`), the --json document.
QJsonObject moduleJson(const ModuleJob::Result &result);
QJsonObject eventJson(const char *event, const QString &module, const QJsonObject &rest = {});
QJsonDocument summaryJson(const QList<ModuleJob::Result> &results,
                          const QList<const valuesfile::Row *> &unusedRows, int code);
// The summary table, and the values file's rows no module used, on standard error.
// A module's end as said of `count` modules: "programado", "2 programados".
QString outcomeCounted(const QString &outcome, int count);
void printSummary(const QList<ModuleJob::Result> &results,
                  const QList<const valuesfile::Row *> &unusedRows, const QString &valuesFile,
                  bool quietStart, bool writing);
// The summary as printed on a terminal `width` columns wide (0: no limit) and
// `screenRows` high: a table of the columns that apply (the write's counters only
// for a write), or, more modules than the screen holds, the failed ones and a count.
QString summaryText(const QList<ModuleJob::Result> &results,
                    const QList<const valuesfile::Row *> &unusedRows, const QString &valuesFile,
                    bool writing, int width, int screenRows);
// The journal's entries in the order of their instants.
QList<JournalEntry> byInstant(QList<JournalEntry> entries);
// The journal for people: one line per module and run, with its items counted by
// result; or each entry with every item, its value before and after and its end.
QString journalTable(const QList<JournalEntry> &entries, int width = 0);
QString journalDetail(const QList<JournalEntry> &entries);
// A table with columns padded to their widest cell; the last column is not padded.
QString textTable(const QList<QStringList> &rows);
// `rows` (headings first) within `width` columns (0: no limit): the table when it
// fits; else without the columns `droppable` names, one by one, while it does not;
// else a block per row, each cell under its heading, wrapped to the width.
QString fittedTable(const QList<QStringList> &rows, int width, const QList<int> &droppable = {});
