// The older journal's lines (also the export's): one JSON object a pass, and their
// import into the database, once.
#include "journal.h"

#include "journallinereader.h"
#include "journalpending.h"
#include "journalwords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// An empty text and an unknown one are written alike, as null, which fromLine reads back as an
// empty text for the fields that may be null.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The older journal's files: the renamed ones first, by name
// (journal-YYYYMMDD[-N].jsonl), then the live one.
QStringList lineFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString &name :
         dir.entryList({QStringLiteral("journal-*.jsonl")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    if (dir.exists(QString::fromLatin1(Journal::LinesName)))
        files << dir.filePath(QString::fromLatin1(Journal::LinesName));
    return files;
}

} // namespace

// The offset is split into hours and minutes from its absolute value and the sign put in front
// once: -12600 seconds is 210 minutes, shown as "-03:30". Dividing the negative number would put a
// sign on both parts.
QString Journal::shownTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
           + QStringLiteral("%1%2:%3")
                 .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A recorded end text wins over the count. Otherwise the items decide: all confirmed gives
// "programado", and two out of three gives "2 de 3 confirmados".
QString Journal::outcomeText(const JournalEntry &entry)
{
    if (!entry.end.isEmpty())
        return entry.end;
    const qsizetype confirmed =
        std::count_if(entry.items.begin(), entry.items.end(),
                      [](const PassItem &item) { return item.result == ItemResult::Confirmed; });
    if (confirmed == entry.items.size())
        return QStringLiteral("programado");
    return QStringLiteral("%1 de %2 confirmados").arg(confirmed).arg(entry.items.size());
}

// The values of secret items are masked both in "before" and in "sent", so what was really sent
// cannot be had back from the object. An item without an earlier value gets a null "before", which
// keeps it apart from one whose earlier value was empty; a null field caption function gives a
// null "field".
QJsonObject Journal::toJson(const JournalEntry &entry, FieldCaption field)
{
    QJsonArray items;
    for (const PassItem &item : entry.items) {
        const bool secret = PassItem::isSecret(item.name);
        const auto shown = [secret](const QString &value) {
            return secret ? QString::fromLatin1(Masked) : value;
        };
        items.append(QJsonObject{
            {"item", item.name},
            {"field", field ? textOrNull(field(item.name)) : QJsonValue()},
            {"before", item.before ? QJsonValue(shown(*item.before)) : QJsonValue()},
            {"sent", shown(item.value)},
            {"status", itemresult::code(item.result)},
        });
    }
    // Fixes the time to its own offset from UTC, so that the ISO text carries that offset. A plain
    // local time would be written without one and would mean another moment on a machine in
    // another zone.
    const QDateTime time = entry.time.toOffsetFromUtc(entry.time.offsetFromUtc());
    return QJsonObject{
        {"time", time.toString(Qt::ISODateWithMs)},
        {"program", entry.program},
        {"program_version", entry.programVersion},
        {"transport", ModuleIdentity::transportName(entry.module.transport)},
        {"module", entry.module.place},
        {"version", textOrNull(entry.module.version)},
        {"imei", textOrNull(entry.module.imei)},
        {"items", items},
        {"status", textOrNull(entry.status)},
        {"status_text", textOrNull(entry.end)},
        {"exit_code", entry.code ? QJsonValue(*entry.code) : QJsonValue()},
        {"interrupted", entry.interrupted},
    };
}

// The added "format" key is what tells fromLine to look for the present key names; without it the
// line would be read with the older ones.
QByteArray Journal::toLine(const JournalEntry &entry, FieldCaption field)
{
    QJsonObject object = toJson(entry, field);
    object.insert(QStringLiteral("format"), JsonFormat);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Checks the line field by field and stops at the first fault, putting its reason in error unless
// that is null. Identity, time and items are required; the end of the pass (status, its text, exit
// code, interrupted) is optional, and a value of the wrong type there leaves the default.
std::optional<JournalEntry> Journal::fromLine(const QByteArray &line, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<JournalEntry> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("no es un objeto JSON"));
    const QJsonObject o = document.object();
    // The older journal's lines named some keys otherwise: "port" for "module",
    // "module_version" for "version", "end" and "code" for "status_text" and
    // "exit_code", "result" for an item's "status".
    const bool older = !o.contains(QStringLiteral("format"));
    const auto key = [older](const char *now, const char *before) {
        return QLatin1StringView(older ? before : now);
    };
    // The outer optional says whether the field is acceptable, the string inside what it holds. A
    // missing key is undefined rather than null, so it fails even where null is allowed: "imei":
    // null gives an empty text, but no "imei" at all refuses the line.
    const auto text = [&o](QLatin1StringView name, bool nullable) -> std::optional<QString> {
        const QJsonValue v = o.value(name);
        if (v.isString())
            return v.toString();
        if (nullable && v.isNull())
            return QString();
        return std::nullopt;
    };
    JournalEntry entry;
    const auto time = text(QLatin1StringView("time"), false);
    // The parsed time is stored and tested in one step; an unreadable date refuses the whole line.
    if (!time || !(entry.time = QDateTime::fromString(*time, Qt::ISODateWithMs)).isValid())
        return fail(QStringLiteral("«time» no es una fecha"));
    const auto program = text(QLatin1StringView("program"), false);
    const auto version = text(QLatin1StringView("program_version"), false);
    const auto transport = text(QLatin1StringView("transport"), false);
    const auto place = text(key("module", "port"), false);
    const auto moduleVersion = text(key("version", "module_version"), true);
    const auto imei = text(QLatin1StringView("imei"), true);
    if (!program || !version || !transport || !place || !moduleVersion || !imei)
        return fail(QStringLiteral("falta un campo o no es un texto"));
    if (*transport != u"serial" && *transport != u"tcp")
        return fail(QStringLiteral("«transport» no es serial ni tcp"));
    entry.program = *program;
    entry.programVersion = *version;
    entry.module = ModuleIdentity{*moduleVersion, *imei,
                                  *transport == u"tcp" ? ModuleIdentity::Transport::Tcp
                                                       : ModuleIdentity::Transport::Serial,
                                  *place};
    const QJsonValue items = o.value(QStringLiteral("items"));
    if (!items.isArray())
        return fail(QStringLiteral("«items» no es una lista"));
    for (const QJsonValue &value : items.toArray()) {
        // For a value that is not an object this gives an empty one, so the lookups below are
        // harmless and isObject() can be tested along with the rest.
        const QJsonObject i = value.toObject();
        const QJsonValue name = i.value(QStringLiteral("item"));
        const QJsonValue before = i.value(QStringLiteral("before"));
        const QJsonValue sent = i.value(QStringLiteral("sent"));
        const auto result = itemresult::fromCode(i.value(key("status", "result")).toString());
        // "before" must be there, if only as null. One malformed item refuses the whole pass, so
        // no pass is taken with part of its items.
        if (!value.isObject() || !name.isString() || !sent.isString()
            || !(before.isString() || before.isNull()) || !result)
            return fail(QStringLiteral("un dato de «items» está mal formado"));
        PassItem item;
        item.name = name.toString();
        if (before.isString())
            item.before = before.toString();
        item.value = sent.toString();
        item.result = *result;
        entry.items << item;
    }
    // Read from present lines only; an older line's "status" at this level is passed over.
    if (const QJsonValue status = o.value(QStringLiteral("status")); !older && status.isString())
        entry.status = status.toString();
    if (const QJsonValue end = o.value(key("status_text", "end")); end.isString())
        entry.end = end.toString();
    if (const QJsonValue code = o.value(key("exit_code", "code")); code.isDouble())
        entry.code = code.toInt();
    entry.interrupted = o.value(QStringLiteral("interrupted")).toBool();
    return entry;
}

// A line that is not a pass is noted in skipped, which must not be null, and reading goes on.
// False means that take refused an entry, and the rest of the file is then left unread.
bool Journal::readLines(QIODevice &in, const QString &file, QStringList *skipped,
                        const std::function<bool(JournalEntry &)> &take)
{
    int number = 0;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        // Counted before the blank test, so that the numbers in messages agree with the file.
        ++number;
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        QString why;
        std::optional<JournalEntry> entry = fromLine(line, &why);
        if (!entry) {
            *skipped << QStringLiteral("%1, línea %2: %3").arg(file).arg(number).arg(why);
            continue;
        }
        if (!take(*entry))
            return false;
    }
    return true;
}

bool Journal::hasLineFiles() const
{
    return !lineFiles(m_folder).isEmpty();
}

// Brings in all the files in one transaction and renames them only after its commit, so a failure
// on the way leaves them where they are for another attempt. If the program ends between commit
// and renaming, the digests in imported_files let the next import recognise the files and add no
// row twice.
bool Journal::importLines(QString *error)
{
    if (lineFiles(m_folder).isEmpty())
        return true;
    // Every item row goes in under the pass just inserted for it: checking each of
    // millions against the passes proves nothing and costs a third of the import.
    // SQLite takes the setting only outside a transaction, so it is set around it.
    struct ForeignKeysOff {
        QSqlDatabase db;
        bool off;
        ~ForeignKeysOff()
        {
            if (off)
                QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        }
    } checks{database(),
             !isPostgres()
                 && QSqlQuery(database()).exec(QStringLiteral("PRAGMA foreign_keys=OFF"))};
    Transaction transaction(*this, error);
    if (!transaction.isOpen())
        return false;
    // Listed again under the write lock: another program may have imported them
    // meanwhile.
    const QStringList files = lineFiles(m_folder);
    QSqlDatabase db = database();
    const auto abandon = [this, error](const QString &why) { return failed(why, error); };
    if (isPostgres()) {
        // The lock lasts until the transaction ends. A second importer waits here and then finds
        // the digests the first one recorded, while plain reads of the table go on.
        QSqlQuery lock(db);
        if (!lock.exec(QStringLiteral("LOCK TABLE imported_files IN EXCLUSIVE MODE")))
            return abandon(QStringLiteral("No se puede escribir en el historial %1: %2.")
                               .arg(path(), words(lock.lastError())));
    }
    QStringList skipped;
    QString why;
    for (const QString &file : files) {
        if (!QFile::exists(file))
            continue; // imported and renamed by another program (PostgreSQL: another machine's
                      // lock)
        // Cut into passes on a thread of its own while the rows go in; digested on one
        // beside it, to know whether the file was imported before, its renaming cut
        // short (a savepoint to take it out again afterwards would double what SQLite
        // writes). Where no file was ever imported, the rows need not wait for that.
        JournalLineReader reader(file);
        // Asked again for each file. The row added for the first file is visible inside this same
        // transaction, so from the second file on the digest is waited for before any row goes in,
        // which also catches two files with equal contents.
        QSqlQuery any(db);
        if (!any.exec(QStringLiteral("SELECT 1 FROM imported_files LIMIT 1")))
            return abandon(QStringLiteral("No se puede leer el historial %1: %2.")
                               .arg(path(), words(any.lastError())));
        const bool someImported = any.next();
        any.finish();
        std::optional<QByteArray> digest;
        if (someImported) {
            // Waits for the hashing thread. The cutting thread works on meanwhile until its queue
            // is full, so the first batches are usually ready afterwards.
            digest = reader.digest();
            if (!digest) {
                // A file that has gone since the test above was taken by another program, which is
                // no error; one that is there but cannot be read ends the import.
                if (!QFile::exists(file))
                    continue;
                return abandon(
                    QStringLiteral("No se puede leer %1 para pasarlo al historial.").arg(file));
            }
            QSqlQuery seen(db);
            seen.prepare(QStringLiteral("SELECT 1 FROM imported_files WHERE digest = ?"));
            seen.bindValue(0, QString::fromLatin1(*digest));
            if (!seen.exec())
                return abandon(QStringLiteral("No se puede leer el historial %1: %2.")
                                   .arg(path(), words(seen.lastError())));
            const bool before = seen.next();
            seen.finish();
            // Leaving the loop round destroys the reader, which stops its threads. The file stays
            // in the list and is still renamed after the commit.
            if (before)
                continue;
        }
        int passes = 0;
        while (const std::unique_ptr<JournalLineReader::Batch> batch = reader.next()) {
            for (const JournalLineReader::Record &record : batch->records) {
                PassId id = 0;
                // A record read in place is inserted straight from its views. One that came
                // through fromLine has its items in head, so the pass row goes in first and its id
                // is then used for the items.
                const bool inserted =
                    record.inPlace ? insertLinePass(record.pass, &why)
                                   : insertPass(record.pass.head, true, &id, &why)
                                         && runPlan(id, 0, record.pass.head.items, true, &why);
                if (!inserted)
                    return abandon(why);
                ++passes;
                // The count runs over all the files, and progress is told at its multiples of
                // 1000: going from 0 to 2500 passes reports 1000 and 2000.
                if (++m_importedSoFar % 1000 == 0 && m_importProgress)
                    m_importProgress(m_importedSoFar);
            }
        }
        if (!digest)
            digest = reader.digest();
        // next() returns null at a read error just as at the end of the file, so the two are told
        // apart here. The rows already inserted are not yet committed, and returning now leaves
        // them so.
        if (reader.failed() || !digest)
            return abandon(
                QStringLiteral("No se puede leer %1 para pasarlo al historial.").arg(file));
        QSqlQuery mark(db);
        mark.prepare(QStringLiteral(
            "INSERT INTO imported_files (digest, name, passes, imported) VALUES (?, ?, ?, ?)"));
        // The digest alone identifies the file later; the name, without its folder, and the number
        // of passes are a record for people.
        bindAll(mark, {QString::fromLatin1(*digest), QFileInfo(file).fileName(), passes,
                       QDateTime::currentDateTime().toString(Qt::ISODateWithMs)});
        if (!mark.exec())
            return abandon(QStringLiteral("No se puede escribir en el historial %1: %2.")
                               .arg(path(), words(mark.lastError())));
        skipped << reader.skipped();
    }
    if (!transaction.commit(error))
        return false;
    // Kept only after the commit, so a failed import does not replace the earlier list.
    m_importSkipped = skipped;
    // Imported: kept beside the database under a name no reader takes again.
    for (const QString &file : files) {
        QString target = file + QLatin1StringView(ImportedSuffix);
        // Looks for the first free name so that an earlier import's file is not replaced: the
        // plain suffix first, then "-2", "-3" and so on before it.
        for (int n = 2; QFile::exists(target); ++n)
            target = file + QStringLiteral("-%1").arg(n) + QLatin1StringView(ImportedSuffix);
        QFile::rename(file, target);
    }
    return true;
}
