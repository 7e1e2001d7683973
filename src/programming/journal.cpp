/*
 * Turns journal entries into JSON lines and back, appends them to the shared file and reads every
 * journal file again in order of time. append() hands the line built by toLine() to the locked
 * append, which asks rotatedPath() for a name only when the line would take the file past its
 * limit. read() walks the files, passes each line to fromLine() and collects the lines it refuses
 * instead of stopping at them. Secret values are masked while the line is built, so what is read
 * back holds the mask.
 */
#include "journal.h"

#include "filewords.h"
#include "lockedappend.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

namespace {

// An empty version or IMEI is written as null, and fromLine() turns null back into an empty
// string, so both survive the round trip.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The renamed files first, by name (journal-YYYYMMDD[-N].jsonl), then the live one.
QStringList journalFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList files;
    // The pattern needs the hyphen, so the live file is not listed twice. Order by name is not
    // order of time, since "-10" sorts before "-2"; read() sorts the entries afterwards.
    for (const QString &name :
         dir.entryList({QStringLiteral("journal-*.jsonl")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    // The live file may be absent, before the first append or just after a rotation; that is no
    // error.
    if (dir.exists(QString::fromLatin1(Journal::FileName)))
        files << dir.filePath(QString::fromLatin1(Journal::FileName));
    return files;
}

// A name for the full journal that no earlier rotation took.
QString rotatedPath(const QString &folder)
{
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("journal-%1.jsonl").arg(date));
    // The first rotation of a day has no number, the next ones get -2, -3 and so on. The name is
    // asked for while the live file's lock is held, so another writer cannot take it before the
    // rename.
    for (int n = 2; QFile::exists(path); ++n)
        path = dir.filePath(QStringLiteral("journal-%1-%2.jsonl").arg(date).arg(n));
    return path;
}

} // namespace

QString Journal::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/ardelo-config");
}

QString Journal::path() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(FileName));
}

bool Journal::append(const JournalEntry &entry, QString *error)
{
    // The failure is remembered even when the caller passes no `error`, because failureToReport()
    // depends on it.
    const auto fail = [this, error](const QString &why) {
        m_failed = true;
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("no se puede crear la carpeta %1").arg(m_folder));
    const QString folder = m_folder;
    // The size test counts the newline too: with 20971500 bytes in the file, a 20-byte line just
    // fits, while a 30-byte one has the file renamed first. The folder is captured by value, so
    // the callback does not need this object.
    const lockedappend::Rotation rotation{RotateSize, [folder] { return rotatedPath(folder); }};
    QString why;
    if (!lockedappend::append(path(), toLine(entry) + '\n', rotation, &why))
        return fail(QStringLiteral("%1: %2").arg(path(), why));
    return true;
}

QByteArray Journal::toLine(const JournalEntry &entry)
{
    QJsonArray items;
    for (const PassItem &item : entry.items) {
        // The item's name decides the masking, and it covers both the old value and the new one. A
        // `before` that was never known stays null, so it can be told from a masked one.
        const bool secret = PassItem::isSecret(item.name);
        const auto shown = [secret](const QString &value) {
            return secret ? QString::fromLatin1(Masked) : value;
        };
        items.append(QJsonObject{
            {"item", item.name},
            {"before", item.before ? QJsonValue(shown(*item.before)) : QJsonValue()},
            {"sent", shown(item.value)},
            {"result", PassItem::resultName(item.result)},
        });
    }
    // Qt prints a local time without its offset. Fixing the offset first makes the text end in,
    // say, +02:00, so the instant reads the same in another time zone.
    const QDateTime time = entry.time.toOffsetFromUtc(entry.time.offsetFromUtc());
    QJsonObject object{
        {"time", time.toString(Qt::ISODateWithMs)},
        {"program", entry.program},
        {"program_version", entry.programVersion},
        {"transport", ModuleIdentity::transportName(entry.module.transport)},
        {"port", entry.module.place},
        {"module_version", textOrNull(entry.module.version)},
        {"imei", textOrNull(entry.module.imei)},
        {"items", items},
    };
    // `end` and `code` are left out when unset, and fromLine() accepts a line without them.
    if (!entry.end.isEmpty())
        object.insert(QStringLiteral("end"), entry.end);
    if (entry.code)
        object.insert(QStringLiteral("code"), *entry.code);
    // The compact form has no line breaks, and those inside strings are escaped, which keeps one
    // entry to one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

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
    // Gives nothing when the key is missing or of another type. A missing key is not null in Qt,
    // so even a nullable field must be present.
    const auto text = [&o](const char *key, bool nullable) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1StringView(key));
        if (v.isString())
            return v.toString();
        if (nullable && v.isNull())
            return QString();
        return std::nullopt;
    };
    JournalEntry entry;
    const auto time = text("time", false);
    if (!time || !(entry.time = QDateTime::fromString(*time, Qt::ISODateWithMs)).isValid())
        return fail(QStringLiteral("«time» no es una fecha"));
    const auto program = text("program", false);
    const auto version = text("program_version", false);
    const auto transport = text("transport", false);
    const auto place = text("port", false);
    const auto moduleVersion = text("module_version", true);
    const auto imei = text("imei", true);
    // The dereferences below rely on this check.
    if (!program || !version || !transport || !place || !moduleVersion || !imei)
        return fail(QStringLiteral("falta un campo o no es un texto"));
    // Without this, the choice below would take any unknown word for serial.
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
        const QJsonObject i = value.toObject();
        const QJsonValue name = i.value(QStringLiteral("item"));
        const QJsonValue before = i.value(QStringLiteral("before"));
        const QJsonValue sent = i.value(QStringLiteral("sent"));
        const auto result = PassItem::resultFromName(i.value(QStringLiteral("result")).toString());
        // toObject() gives an empty object for anything else, hence the test on `value` itself.
        // `before` may be null but not missing, and one bad item refuses the whole line.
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
    // Both are optional: one of the wrong type is ignored and the entry kept.
    if (const QJsonValue end = o.value(QStringLiteral("end")); end.isString())
        entry.end = end.toString();
    if (const QJsonValue code = o.value(QStringLiteral("code")); code.isDouble())
        entry.code = code.toInt();
    return entry;
}

Journal::Read Journal::read(const Filter &filter) const
{
    Read result;
    for (const QString &path : journalFiles(m_folder)) {
        QFile file(path);
        // The first file that cannot be opened ends the reading. The entries gathered so far are
        // returned unsorted, so look at `error` before using them.
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("No se puede leer %1: %2.")
                               .arg(path, filewords::openFailure(file, path));
            return result;
        }
        // Blank lines are counted as well, so the number reported matches the line in the file.
        int number = 0;
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            ++number;
            if (line.endsWith('\n'))
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            QString why;
            const std::optional<JournalEntry> entry = fromLine(line, &why);
            // This comes before the filter, so corrupt lines are reported whatever module or date
            // was asked for.
            if (!entry) {
                result.skipped << QStringLiteral("%1, línea %2: %3").arg(path).arg(number).arg(why);
                continue;
            }
            // An entry without an IMEI shows only when no IMEI is asked for.
            if (!filter.imei.isEmpty() && entry->module.imei != filter.imei)
                continue;
            // The day is the reader's, not the writer's: an entry of 23:30 at -05:00 is 06:30 of
            // the next day for a reader at +02:00, and passes a `since` of that next day.
            if (filter.since && entry->time.toLocalTime().date() < *filter.since)
                continue;
            result.entries << *entry;
        }
    }
    // A rotated file and the live one may overlap by a few lines when two programs
    // rotated at once; the order of the record is the order of time.
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const JournalEntry &a, const JournalEntry &b) { return a.time < b.time; });
    return result;
}
