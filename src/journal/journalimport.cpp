// Another history brought into this one: a station's SQLite file, or an older
// journal's lines, moving to the centre's server. One transaction; each pass known
// by its contents' digest, so that importing twice brings it in once.
#include "journal.h"

#include "journalpending.h"
#include "journalschema.h"
#include "journalwords.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

// Refuses an unusable file before the journal is opened, then feeds every entry read, from either
// kind of source, through `take`. The counts are returned only once the commit has succeeded; any
// failure gives nullopt.
std::optional<Journal::Imported> Journal::importHistory(const QString &file,
                                                        const std::function<void(int)> &progress,
                                                        QString *error)
{
    const auto fail = [this, error](const QString &why) -> std::optional<Imported> {
        failed(why, error);
        return std::nullopt;
    };
    QString why;
    const journalschema::FileKind kind = journalschema::fileKind(file, &why);
    if (kind == journalschema::FileKind::Missing)
        return fail(QStringLiteral("No existe %1.").arg(file));
    if (kind == journalschema::FileKind::Unreadable)
        return fail(QStringLiteral("No se puede leer %1: %2.").arg(file, why));
    // Canonical paths see through links and relative spellings of the same file. A journal not yet
    // created has an empty canonical path, which matches no existing file.
    if (!isPostgres()
        && QFileInfo(file).canonicalFilePath() == QFileInfo(path()).canonicalFilePath())
        return fail(QStringLiteral("%1 es el historial mismo: no hay nada que pasar.").arg(file));
    if (!open(error))
        return std::nullopt;
    Transaction transaction(*this, error);
    if (!transaction.isOpen())
        return std::nullopt;
    Imported result;
    int read = 0;
    QSqlQuery seen(database());
    seen.prepare(QStringLiteral("SELECT 1 FROM imported_passes WHERE digest = ?"));
    // Returns false only on a database failure, leaving the reason in `why`; a pass already there
    // counts as success.
    const auto take = [&](const JournalEntry &entry) {
        // Counts entries read, duplicates included: 2500 entries report 1000 and 2000, with no
        // final call.
        if (++read % 1000 == 0 && progress)
            progress(read);
        // `interrupted` is cleared before hashing so that it cannot give one pass two digests. The
        // digest covers the text from toLine(): if that text changes, passes imported earlier are
        // no longer recognised.
        JournalEntry kept = entry;
        kept.interrupted = false;
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(toLine(kept), QCryptographicHash::Sha256).toHex());
        seen.bindValue(0, digest);
        if (!seen.exec()) {
            why = QStringLiteral("No se puede leer el historial %1: %2.")
                      .arg(path(), words(seen.lastError()));
            return false;
        }
        const bool there = seen.next();
        // Ends the SELECT before the inserts, and leaves the prepared query ready for the next
        // digest.
        seen.finish();
        if (there) {
            ++result.already;
            return true;
        }
        PassId id = 0;
        // insertPass() comes first because its id ties the items to the pass. The digest joins the
        // same transaction, so a repeat later in this file is found too.
        if (!insertPass(kept, true, &id, &why) || !runPlan(id, 0, kept.items, true, &why)
            || !run(QStringLiteral("INSERT INTO imported_passes (digest) VALUES (?)"), {digest},
                    &why))
            return false;
        ++result.passes;
        return true;
    };
    bool ok = true;
    if (kind == journalschema::FileKind::Sqlite) {
        const std::unique_ptr<Journal> source = readingFile(file);
        source->setWaitBound(waitBound());
        QString said;
        ok = source->forEach({}, take, &said);
        // A reason left by `take` is kept over the source's own.
        if (!ok && why.isEmpty())
            why = said;
    } else {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("No se puede leer %1: %2.").arg(file, in.errorString()));
        ok = readLines(in, file, &result.skipped, take);
    }
    if (!ok)
        return fail(why.isEmpty() ? QStringLiteral("No se puede pasar %1 al historial.").arg(file)
                                  : why);
    if (!transaction.commit(error))
        return std::nullopt;
    return result;
}
