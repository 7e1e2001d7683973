/*
 * Stores one JSON file per module, named after its IMEI, with the changes marked but not yet
 * written. save() builds the JSON with toJson() and swaps the file in whole; load() reads it back
 * through fromJson(), which takes a file entirely or not at all. A file that fails is renamed, so
 * the next load() finds none. list() and expire() go through load(), so they rename bad files too.
 */
#include "draftstore.h"

#include "moduleconfig.h"
#include "operatortable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr const char *Format = "ardelo-draft";
// fromJson() wants an exact match, so raising this number makes load() set aside the drafts
// already on disk.
constexpr int Version = 1;
constexpr const char *Suffix = ".json";

bool isOneLine(const QString &text)
{
    return !text.contains(u'\r') && !text.contains(u'\n');
}

// Where drafts are kept must be the user's own: the folder 0700, made if missing.
bool makeFolder(const QString &folder, QString *error)
{
    QDir dir(folder);
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("no se puede crear la carpeta %1").arg(folder);
        return false;
    }
    // Set at each call, so a folder that already existed with wider permissions is narrowed on the
    // next save.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

void setAside(const QString &path)
{
    const QString bad = path + QStringLiteral(".bad");
    // QFile::rename() does not overwrite, so an earlier .bad file has to go first; the latest one
    // is kept.
    QFile::remove(bad);
    QFile::rename(path, bad);
}

} // namespace

QString DraftStore::defaultFolder()
{
#ifdef Q_OS_WIN
    // The user's local AppData, private to that user.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/ardelo-config/drafts");
#else
    // Qt 6.4 has no state location.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value would make the folder depend on where the program was started.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/ardelo-config/drafts");
#endif
}

// Digits alone keep separators and dots out of the file name pathFor() builds. QChar::isDigit()
// would also let digits of other scripts through.
bool DraftStore::isImei(const QString &imei)
{
    return !imei.isEmpty() && imei.size() <= 20
           && std::all_of(imei.begin(), imei.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Checks nothing itself: load(), save() and remove() call isImei() first. Folder /d and IMEI 123
// give /d/123.json.
QString DraftStore::pathFor(const QString &imei) const
{
    return m_folder + u'/' + imei + QLatin1String(Suffix);
}

QByteArray DraftStore::toJson(const Draft &draft)
{
    // Texts and indexes share one object keyed by tag; fromJson() tells them apart by
    // ModuleConfig::kind().
    QJsonObject parameters;
    for (auto it = draft.texts.begin(); it != draft.texts.end(); ++it)
        parameters.insert(QString::number(it.key()), it.value());
    for (auto it = draft.indexes.begin(); it != draft.indexes.end(); ++it)
        parameters.insert(QString::number(it.key()), it.value());
    QJsonObject cells;
    for (auto it = draft.cells.begin(); it != draft.cells.end(); ++it)
        cells.insert(it.key(), it.value());
    // No version key when the module gave none, as in a configuration file.
    QJsonObject module{{QStringLiteral("imei"), draft.imei}};
    if (!draft.version.isEmpty())
        module.insert(QStringLiteral("version"), draft.version);
    const QJsonObject root{
        {QStringLiteral("format"), QLatin1String(Format)},
        {QStringLiteral("version"), Version},
        {QStringLiteral("module"), module},
        {QStringLiteral("saved"), draft.saved.toString(Qt::ISODate)},
        {QStringLiteral("parameters"), parameters},
        {QStringLiteral("cells"), cells},
        {QStringLiteral("passwordsNotKept"), QJsonArray::fromStringList(draft.passwordsNotKept)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool DraftStore::fromJson(const QByteArray &json, Draft &draft)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(Format)
        || root.value(QStringLiteral("version")).toInt(-1) != Version)
        return false;
    // Filled apart and moved into `draft` at the end, so a refusal half-way leaves the caller's
    // draft untouched.
    Draft read;
    const QJsonObject module = root.value(QStringLiteral("module")).toObject();
    read.imei = module.value(QStringLiteral("imei")).toString();
    read.version = module.value(QStringLiteral("version")).toString();
    read.saved = QDateTime::fromString(root.value(QStringLiteral("saved")).toString(), Qt::ISODate);
    if (!isImei(read.imei) || !read.saved.isValid())
        return false;

    const QJsonObject parameters = root.value(QStringLiteral("parameters")).toObject();
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        bool isNumber = false;
        const int tag = it.key().toInt(&isNumber);
        // The key must be spelled as toJson() spells it: "0130" reads as 130 but prints back as
        // "130", so it is refused and two keys cannot stand for one tag.
        if (!isNumber || !ModuleConfig::has(tag) || QString::number(tag) != it.key()
            || ModuleConfig::isPassword(tag))
            return false;
        if (ModuleConfig::kind(tag) == ModuleConfig::Kind::Text) {
            if (!it.value().isString() || !isOneLine(it.value().toString()))
                return false;
            read.texts.insert(tag, it.value().toString());
        } else {
            // toInt(-1) also gives -1 for a fraction, so 2.5 fails the range test. With three
            // items, 0 to 2 pass.
            const int index = it.value().toInt(-1);
            if (!it.value().isDouble() || index < 0 || index >= ModuleConfig::itemCount(tag))
                return false;
            read.indexes.insert(tag, index);
        }
    }
    const QJsonObject cells = root.value(QStringLiteral("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        int column = 0;
        int row = 0;
        if (!operatorCellOf(it.key(), column, row) || !it.value().isString()
            || !isOneLine(it.value().toString()))
            return false;
        read.cells.insert(it.key(), it.value().toString());
    }
    const QJsonValue passwords = root.value(QStringLiteral("passwordsNotKept"));
    if (!passwords.isUndefined() && !passwords.isArray())
        return false;
    for (const QJsonValue &name : passwords.toArray()) {
        if (!name.isString())
            return false;
        read.passwordsNotKept << name.toString();
    }
    draft = std::move(read);
    return true;
}

DraftStore::Found DraftStore::load(const QString &imei, Draft &draft) const
{
    if (!isImei(imei))
        return Found::None;
    const QString path = pathFor(imei);
    QFile file(path);
    if (!file.exists())
        return Found::None;
    // A draft is a few kilobytes; anything much larger is not one of ours.
    Draft read;
    // The size is tested before anything is read into memory. The IMEI inside must match the
    // file's name, so a draft copied under another module's name is set aside.
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly)
        || !fromJson(file.readAll(), read) || read.imei != imei) {
        // Closed first, because Windows does not rename an open file.
        file.close();
        setAside(path);
        return Found::SetAside;
    }
    draft = std::move(read);
    return Found::Draft;
}

bool DraftStore::save(const Draft &draft, QString *error) const
{
    if (!isImei(draft.imei)) {
        if (error)
            *error = QStringLiteral("el módulo no ha dado su IMEI");
        return false;
    }
    // A draft holding just passwordsNotKept is not empty: it is written, so the user can still be
    // asked for them.
    if (draft.isEmpty()) {
        remove(draft.imei);
        return true;
    }
    if (!makeFolder(m_folder, error))
        return false;
    // The data goes to a temporary file that commit() renames over the old one, so a failure
    // before that leaves the former draft in place. The permissions are narrowed before commit(),
    // not after.
    QSaveFile file(pathFor(draft.imei));
    const QByteArray json = toJson(draft);
    // QSaveFile alone leaves the new file readable by everyone.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void DraftStore::remove(const QString &imei) const
{
    if (isImei(imei))
        QFile::remove(pathFor(imei));
}

QList<Draft> DraftStore::list() const
{
    QList<Draft> drafts;
    const QStringList names =
        QDir(m_folder).entryList({QStringLiteral("*") + QLatin1String(Suffix)}, QDir::Files);
    for (const QString &name : names) {
        Draft draft;
        // Without its suffix the name is the IMEI: 123.json gives 123. For a name that is not an
        // IMEI, load() returns None and leaves the file alone.
        if (load(name.chopped(int(qstrlen(Suffix))), draft) == Found::Draft)
            drafts << draft;
    }
    std::sort(drafts.begin(), drafts.end(),
              [](const Draft &a, const Draft &b) { return a.saved > b.saved; });
    return drafts;
}

int DraftStore::expire(const QDateTime &now) const
{
    int removed = 0;
    // daysTo() counts midnights crossed, not spans of 24 hours: with KeepDays at 30, a draft 30
    // days old stays and one of 31 goes.
    for (const Draft &draft : list())
        if (draft.saved.daysTo(now) > KeepDays) {
            remove(draft.imei);
            ++removed;
        }
    return removed;
}
