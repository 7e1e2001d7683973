#pragma once

#include "journal.h"
#include "modulejob.h"
#include "valuesfile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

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

// One progress line per module on standard error: redrawn in place on a terminal,
// or one combined line when there are more modules than rows; plain lines when
// standard error is not a terminal.
class Progress {
public:
    explicit Progress(const QStringList &ports);
    void set(int module, const QString &text);
    void done(int finished);
    // A message that is no module's progress.
    void note(const QString &text);

private:
    void draw();

    QStringList m_ports;
    QStringList m_lines;
    bool m_terminal = false;
    bool m_combined = false;
    int m_drawn = 0;
    int m_finished = 0;
};

JournalEntry journalEntry(const ModuleJob::Result &result);
QJsonObject moduleJson(const ModuleJob::Result &result);
QJsonDocument summaryJson(const QList<ModuleJob::Result> &results,
                          const QList<const valuesfile::Row *> &unusedRows, int code);
// The summary table, and the values file's rows no module used, on standard error.
void printSummary(const QList<ModuleJob::Result> &results,
                  const QList<const valuesfile::Row *> &unusedRows, const QString &valuesFile,
                  bool quietStart);
// The journal's entries as a table.
QString journalTable(const QList<JournalEntry> &entries);
// A table with columns padded to their widest cell; the last column is not padded.
QString textTable(const QList<QStringList> &rows);
