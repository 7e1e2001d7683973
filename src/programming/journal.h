#pragma once

#include "passitem.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The provisioning journal: one JSON object a line, what each module was given,
// when, and by which program. The window writes a line per write pass, the command
// line a line per module. Both programs share one file, appended under an exclusive
// lock so that lines never interleave; past RotateSize it is renamed with the date
// and a new one started, and readers read them all. Passwords are never written.
struct JournalEntry {
    QDateTime time; // with its UTC offset
    QString program;
    QString programVersion;
    ModuleIdentity module;
    QList<PassItem> items;
    // The command line's end of the module: its result in words and its exit code.
    QString end;
    std::optional<int> code;

    friend bool operator==(const JournalEntry &a, const JournalEntry &b)
    {
        return a.time == b.time && a.program == b.program && a.programVersion == b.programVersion
               && a.module == b.module && a.items == b.items && a.end == b.end && a.code == b.code;
    }
};

class Journal {
public:
    static constexpr qint64 RotateSize = 20 * 1024 * 1024;
    static constexpr const char *FileName = "journal.jsonl";
    static constexpr const char *Masked = "****";

    // The folder both programs use: the generic data location's "ardelo-config" (the
    // two programs have different application names, so an application folder
    // would split the journal).
    static QString defaultFolder();

    explicit Journal(const QString &folder = defaultFolder()) : m_folder(folder) {}
    QString folder() const { return m_folder; }
    QString path() const;

    // One line, flushed before the lock is released. False with `error` when it could
    // not be written; a write pass never waits on this.
    bool append(const JournalEntry &entry, QString *error = nullptr);
    // True the first time an append has failed: say it once, not at every pass.
    bool failureToReport() { return m_failed && !std::exchange(m_failureReported, true); }

    struct Filter {
        QString imei;               // empty: every module
        std::optional<QDate> since; // local date, inclusive
    };
    struct Read {
        QList<JournalEntry> entries; // oldest first
        QStringList skipped;         // "file, línea N: why", for corrupt lines
        QString error;               // a file that exists but cannot be read
    };
    // Every file of the journal, the renamed ones first.
    Read read(const Filter &filter = {}) const;

    // A line and back; passwords are masked on the way out.
    static QByteArray toLine(const JournalEntry &entry);
    static std::optional<JournalEntry> fromLine(const QByteArray &line, QString *error = nullptr);

private:
    QString m_folder;
    bool m_failed = false;
    bool m_failureReported = false;
};
