#pragma once

#include "journallineview.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// An older journal's file read, cut into passes and digested on threads of its own
// while the caller writes what it has read into the database: an upgrade's first
// open goes as fast as the database takes rows, not as the file is read. The
// caller's passes come in the file's order; the reader stays at most a few batches
// ahead. Destroying it stops and waits for its threads.
class JournalLineReader {
public:
    struct Record {
        journallineview::Pass pass; // its items' views are of the batch's bytes
        bool inPlace = false;       // false: pass.head is the whole pass (items included)
    };
    struct Batch {
        QByteArray bytes;
        std::vector<Record> records;
    };

    explicit JournalLineReader(const QString &file);
    ~JournalLineReader();
    JournalLineReader(const JournalLineReader &) = delete;
    JournalLineReader &operator=(const JournalLineReader &) = delete;

    // The next passes read; none at the end of the file or when it could not be read
    // (failed() says).
    std::unique_ptr<Batch> next();
    bool failed() const;
    // After the end: the lines that are not a pass ("FILE, línea N: why"), and the
    // file's SHA-256 in hex (none: it could not be read).
    QStringList skipped() const;
    std::optional<QByteArray> digest();

private:
    struct Shared;
    std::unique_ptr<Shared> d;
};
