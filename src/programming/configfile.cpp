/*
 * Turns module parameters and a 16 by 4 operator table into JSON text and back, and moves them
 * between that form and a ModuleConfig. Reading runs from load through parse, which stops at the
 * first fault and returns either a profile or a Spanish message. Writing runs from fromConfig
 * through toJson to save. A profile enters the configuration through apply, while differences
 * lists what in it departs from the values the module holds. No state is kept between calls, and
 * an absent parameter or cell means "leave it alone" throughout.
 */
#include "configfile.h"

#include "filewords.h"
#include "moduleconfig.h"
#include "protocol.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

// ModuleInfo has no equality of its own, so its three fields are compared by hand; the two times
// are equal when they are the same instant, whatever offset they are written with.
bool ConfigProfile::operator==(const ConfigProfile &other) const
{
    const auto sameModule = [](const ModuleInfo &a, const ModuleInfo &b) {
        return a.version == b.version && a.imei == b.imei && a.read == b.read;
    };
    // Presence is compared first, so both optionals are filled by the time they are dereferenced.
    // Two profiles without a module part go on to the parameters.
    if (module.has_value() != other.module.has_value()
        || (module && !sameModule(*module, *other.module)))
        return false;
    return parameters == other.parameters && operators == other.operators;
}

namespace configfile {

namespace {

// A fixed four stars, so the length of a password does not show either.
const QString Masked = QStringLiteral("****");
const QString Unknown = QStringLiteral("(desconocido)");
const QString NoItem = QStringLiteral("(ninguna)");

Parsed failure(const QString &error)
{
    return {std::nullopt, error};
}

QString quoted(QStringView character)
{
    return u'«' + character.toString() + u'»';
}

// The tags in the order a write sends them.
QList<int> writeOrder()
{
    return ModuleConfig::tagsOf(ModuleConfig::Kind::Text)
           + ModuleConfig::tagsOf(ModuleConfig::Kind::List)
           + ModuleConfig::tagsOf(ModuleConfig::Kind::Radio);
}

bool isText(int tag)
{
    return ModuleConfig::kind(tag) == ModuleConfig::Kind::Text;
}

// Characters are checked before the length, so a text with both faults is reported for its
// character. An empty text passes.
QString textError(const QString &text, int limit, const QString &where, bool asciiOnly)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return QStringLiteral("%1: contiene un carácter de control.").arg(where);
        if (c > 0xFF) {
            // A character beyond U+FFFF takes two UTF-16 units; both are quoted, as half a pair
            // would not print as the character the user typed.
            const qsizetype length = QChar::isHighSurrogate(c) && i + 1 < text.size() ? 2 : 1;
            return QStringLiteral("%1: contiene %2, que no es un carácter ISO-8859-1.")
                .arg(where, quoted(QStringView(text).mid(i, length)));
        }
        if (asciiOnly && c >= 0x80)
            return QStringLiteral("%1: contiene %2, que el módulo recibiría por TCP como «?».")
                .arg(where, quoted(QStringView(text).mid(i, 1)));
    }
    // Past the loop each unit is at most 0xFF, so size() is also the number of ISO-8859-1 bytes.
    // With a limit of 20, 20 characters pass and 21 do not.
    if (text.size() > limit)
        return QStringLiteral("%1: tiene %2 caracteres; como máximo %3.")
            .arg(where)
            .arg(text.size())
            .arg(limit);
    return {};
}

// A JSON value as the profile holds it: a string for a text, an int for an item.
// Invalid when it has the wrong type.
QVariant fromJson(int tag, const QJsonValue &value)
{
    if (isText(tag))
        return value.isString() ? QVariant(value.toString()) : QVariant();
    if (!value.isDouble())
        return {};
    // JSON has one number type: 3 and 3.0 both give item 3, while 3.5 is invalid. The bound keeps
    // the conversion to int in range; a negative such as -1 passes here and is refused by
    // valueError.
    const double number = value.toDouble();
    if (number != std::floor(number) || std::fabs(number) > 1e6)
        return {};
    return int(number);
}

QJsonValue toJsonValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Int)
        return value.toInt();
    return value.toString();
}

// One scalar as JSON text: "\"a\\\"b\"", "3", "null".
QByteArray scalar(const QJsonValue &value)
{
    QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QString shown(int tag, const QVariant &value)
{
    // An empty password is shown as empty rather than masked, so a reader can tell that none is
    // set.
    if (isText(tag))
        return ModuleConfig::isPassword(tag) && !value.toString().isEmpty() ? Masked
                                                                            : value.toString();
    const int index = value.toInt();
    return index < 0 ? NoItem : ModuleConfig::itemText(tag, index);
}

QString shownCell(int column, const QString &text)
{
    return column == 3 && !text.isEmpty() ? Masked : text;
}

// Takes the value held from the module, not the one being edited, in the same types a profile
// uses: a string for a text, an int for an item.
QVariant shownValueOf(const ModuleConfig &config, int tag)
{
    return isText(tag) ? QVariant(config.heldText(tag)) : QVariant(config.heldIndex(tag));
}

} // namespace

QString valueError(int tag, const QVariant &value, const QString &where, bool asciiOnly)
{
    // Comes first because the lookups below need a tag that exists.
    if (!ModuleConfig::has(tag))
        return QStringLiteral("%1: no hay ningún parámetro %2.").arg(where).arg(tag);
    if (isText(tag)) {
        // The invalid QVariant that fromJson gives for a wrong type ends here, or at the int check
        // below, and gets its message from it.
        if (value.typeId() != QMetaType::QString)
            return QStringLiteral("%1: se esperaba un texto.").arg(where);
        return textError(value.toString(), ModuleConfig::lengthLimit(tag), where, asciiOnly);
    }
    // Indexes count from 0: a list of 5 items accepts 0 to 4.
    const int last = ModuleConfig::itemCount(tag) - 1;
    if (value.typeId() != QMetaType::Int)
        return QStringLiteral("%1: se esperaba el número de una opción, de 0 a %2.")
            .arg(where)
            .arg(last);
    if (value.toInt() < 0 || value.toInt() > last)
        return QStringLiteral("%1: no hay ninguna opción %2; van de 0 a %3.")
            .arg(where)
            .arg(value.toInt())
            .arg(last);
    return {};
}

QString cellError(const QString &text, const QString &where, bool asciiOnly)
{
    return textError(text, CellLengthLimit, where, asciiOnly);
}

QVariant valueFromText(int tag, const QString &text)
{
    // An unknown tag gets its text back rather than an invalid value, so that valueError can then
    // report the tag itself.
    if (!ModuleConfig::has(tag) || isText(tag))
        return text;
    int index = 0;
    // Comparing with the trimmed text refuses " 3" and "3 ". The range is not checked here; that
    // is left to valueError.
    if (!readDecimal(text, index) || text.trimmed() != text)
        return {};
    return index;
}

Parsed parse(const QByteArray &json)
{
    QJsonParseError syntax{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &syntax);
    if (syntax.error != QJsonParseError::NoError) {
        const qsizetype line = json.left(syntax.offset).count('\n') + 1;
        return failure(QStringLiteral("El archivo no es JSON válido en la línea %1: %2.")
                           .arg(line)
                           .arg(filewords::jsonSyntax(syntax.error)));
    }
    if (!document.isObject())
        return failure(QStringLiteral("El archivo no es un archivo de configuración de Ardelo."));
    const QJsonObject root = document.object();
    const QStringList known{"format", "version", "module", "parameters", "operators"};
    // Unknown keys are refused rather than skipped, so a misspelt "paramters" is reported instead
    // of silently changing nothing.
    for (const QString &key : root.keys())
        if (!known.contains(key))
            return failure(QStringLiteral("%1: clave desconocida.").arg(key));
    if (root.value(u"format") != QLatin1String(Format))
        return failure(
            QStringLiteral("format: no es un archivo de configuración de Ardelo (se esperaba "
                           "\"%1\").")
                .arg(QLatin1String(Format)));
    // A missing version is undefined and a quoted "1" is a string; neither equals the number, so
    // both are refused.
    if (root.value(u"version") != Version)
        return failure(
            QStringLiteral("version: versión del archivo no admitida (esta versión lee la %1).")
                .arg(Version));

    ConfigProfile profile;
    if (root.contains(u"module")) {
        const QJsonValue module = root.value(u"module");
        if (!module.isObject())
            return failure(QStringLiteral("module: se esperaba un objeto."));
        // All three keys are optional; one that is left out keeps its default, an empty text or an
        // invalid time.
        ConfigProfile::ModuleInfo info;
        const QJsonObject object = module.toObject();
        for (const QString &key : object.keys()) {
            const QJsonValue value = object.value(key);
            const QString where = QStringLiteral("module.") + key;
            if (!QStringList{"version", "imei", "read"}.contains(key))
                return failure(QStringLiteral("%1: clave desconocida.").arg(where));
            if (!value.isString())
                return failure(QStringLiteral("%1: se esperaba un texto.").arg(where));
            if (key == u"version")
                info.version = value.toString();
            else if (key == u"imei")
                info.imei = value.toString();
            else if (!(info.read = QDateTime::fromString(value.toString(), Qt::ISODateWithMs))
                          .isValid())
                return failure(QStringLiteral("%1: se esperaba una fecha ISO 8601.").arg(where));
        }
        profile.module = info;
    }

    if (root.contains(u"parameters")) {
        const QJsonValue parameters = root.value(u"parameters");
        if (!parameters.isObject())
            return failure(QStringLiteral("parameters: se esperaba un objeto."));
        const QJsonObject object = parameters.toObject();
        for (const QString &key : object.keys()) {
            const QString where = QStringLiteral("parameters.") + key;
            bool isNumber = false;
            const int tag = key.toInt(&isNumber);
            // The key must be spelt exactly as the number is printed. "0141" also converts to 141
            // but is refused, so two keys cannot name the same tag.
            if (!isNumber || key != QString::number(tag) || !ModuleConfig::has(tag))
                return failure(QStringLiteral("%1: parámetro desconocido.").arg(where));
            const QJsonValue entry = object.value(key);
            if (!entry.isObject())
                return failure(QStringLiteral("%1: se esperaba un objeto.").arg(where));
            const QJsonObject fields = entry.toObject();
            // "field" is accepted but its content is not looked at: the tag alone decides which
            // parameter is meant, and the name is there for people reading the file.
            for (const QString &name : fields.keys())
                if (name != u"field" && name != u"value")
                    return failure(QStringLiteral("%1.%2: clave desconocida.").arg(where, name));
            if (!fields.contains(u"value"))
                return failure(QStringLiteral("%1: falta \"value\".").arg(where));
            const QString valueWhere = where + QStringLiteral(".value");
            const QJsonValue json = fields.value(u"value");
            const QVariant value = fromJson(tag, json);
            // asciiOnly keeps its default of false: a file may hold characters such as "ñ",
            // whatever link it is later sent over.
            const QString error = valueError(tag, value, valueWhere);
            if (!error.isEmpty())
                return failure(error);
            profile.parameters.insert(tag, value);
        }
    }

    if (root.contains(u"operators")) {
        const QJsonValue operators = root.value(u"operators");
        const QString shape =
            QStringLiteral("operators: la tabla de operadoras debe tener 16 filas de 4 valores.");
        // The table must be complete in shape even when few cells matter; null fills the places to
        // be left alone.
        if (!operators.isArray() || operators.toArray().size() != 16)
            return failure(shape);
        ConfigProfile::Operators table;
        const QJsonArray rows = operators.toArray();
        for (int r = 0; r < 16; ++r) {
            const QJsonValue row = rows.at(r);
            if (!row.isArray() || row.toArray().size() != 4)
                return failure(
                    QStringLiteral("operators[%1]: se esperaban 4 valores (operador, APN, "
                                   "usuario, password).")
                        .arg(r));
            for (int c = 0; c < 4; ++c) {
                const QJsonValue cell = row.toArray().at(c);
                const QString where = QStringLiteral("operators[%1][%2]").arg(r).arg(c);
                // null leaves the cell absent, whereas "" is stored as a present, empty text that
                // apply will write over the module's.
                if (cell.isNull())
                    continue;
                if (!cell.isString())
                    return failure(QStringLiteral("%1: se esperaba un texto o null.").arg(where));
                const QString error = cellError(cell.toString(), where);
                if (!error.isEmpty())
                    return failure(error);
                table[size_t(r)][size_t(c)] = cell.toString();
            }
        }
        profile.operators = table;
    }
    return {profile, {}};
}

Parsed load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("No se puede abrir %1: %2.")
                           .arg(path, filewords::openFailure(file, path)));
    if (file.size() > MaxFileSize)
        return failure(QStringLiteral("%1 es demasiado grande para ser un archivo de "
                                      "configuración.")
                           .arg(path));
    const QByteArray json = file.read(MaxFileSize + 1);
    // A failed read may return an empty array, which parse would report as bad JSON; checking the
    // error first gives the real cause.
    if (file.error() != QFileDevice::NoError)
        return failure(QStringLiteral("No se puede leer %1: %2.")
                           .arg(path, filewords::openFailure(file, path)));
    // parse does not know the path, so the file name is put before its message here. The failures
    // above already contain the path.
    Parsed parsed = parse(json);
    if (!parsed.profile)
        parsed.error = QFileInfo(path).fileName() + QStringLiteral(": ") + parsed.error;
    return parsed;
}

// The text is built by hand because QJsonObject would sort its keys; this way parameters come out
// in write order and each table row stays on one line.
QByteArray toJson(const ConfigProfile &profile)
{
    QByteArray out = "{\n    \"format\": " + scalar(QLatin1String(Format))
                     + ",\n    \"version\": " + QByteArray::number(Version);
    if (profile.module) {
        const ConfigProfile::ModuleInfo &m = *profile.module;
        // The offset is fixed so that it is written out, as in 10:00:00+02:00. A plain local time
        // would be written without one and mean another instant when read in another zone.
        const QDateTime read = m.read.toOffsetFromUtc(m.read.offsetFromUtc());
        out += ",\n    \"module\": {\n        \"version\": " + scalar(m.version)
               + ",\n        \"imei\": " + scalar(m.imei);
        // A file may leave the time out; an empty one could not be read back.
        if (read.isValid())
            out += ",\n        \"read\": " + scalar(read.toString(Qt::ISODate));
        out += "\n    }";
    }
    out += ",\n    \"parameters\": {";
    bool first = true;
    for (int tag : writeOrder()) {
        if (!profile.parameters.contains(tag))
            continue;
        out += first ? "\n" : ",\n";
        first = false;
        out += "        \"" + QByteArray::number(tag)
               + "\": {\"field\": " + scalar(ModuleConfig::fieldName(tag))
               + ", \"value\": " + scalar(toJsonValue(profile.parameters.value(tag))) + '}';
    }
    // With no parameters the object closes as {} on the same line; otherwise the brace goes on its
    // own line.
    out += first ? "}" : "\n    }";
    if (profile.operators) {
        out += ",\n    \"operators\": [";
        for (size_t r = 0; r < profile.operators->size(); ++r) {
            out += r == 0 ? "\n        [" : ",\n        [";
            for (size_t c = 0; c < 4; ++c) {
                const ConfigProfile::Cell &cell = (*profile.operators)[r][c];
                out += (c ? ", " : "") + (cell ? scalar(*cell) : QByteArray("null"));
            }
            out += ']';
        }
        out += "\n    ]";
    }
    out += "\n}\n";
    return out;
}

bool save(const QString &path, const ConfigProfile &profile, QString *error)
{
    // QSaveFile writes to a temporary file that replaces the target on commit. Each early return
    // below skips the commit, so an existing file at the path stays as it was.
    QSaveFile file(path);
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("No se puede guardar %1: %2.").arg(path, reason);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(filewords::writeFailure(file, path));
    const QByteArray json = toJson(profile);
    if (file.write(json) != json.size())
        return failed(filewords::writeFailure(file, path));
    // The file may hold passwords: nobody else reads it. QSaveFile alone would give
    // the new file the usual permissions, readable by everyone.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(filewords::writeFailure(file, path));
    if (!file.commit())
        return failed(filewords::writeFailure(file, path));
    return true;
}

// The module part is left absent: identity and time of reading do not come from the configuration,
// so a caller that wants them fills them in.
ConfigProfile fromConfig(const ModuleConfig &config, bool withPasswords)
{
    ConfigProfile profile;
    for (int tag : writeOrder()) {
        if (config.isRejected(tag) || (ModuleConfig::isPassword(tag) && !withPasswords))
            continue;
        // An empty text is recorded too, and clears the field when applied. A list or radio group
        // with no item chosen has a negative index and is left out, since valueError would refuse
        // it.
        if (isText(tag))
            profile.parameters.insert(tag, config.text(tag));
        else if (config.index(tag) >= 0)
            profile.parameters.insert(tag, config.index(tag));
    }
    const OperatorTableModel &grid = config.operators();
    // Without a complete list the table is left out entirely, as blank cells could not be told
    // from unread ones.
    if (grid.listRead()) {
        ConfigProfile::Operators table;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 4; ++c)
                if (c != 3 || withPasswords)
                    table[size_t(r)][size_t(c)] = grid.cell(c, r + 1);
        profile.operators = table;
    }
    return profile;
}

// Values are taken as they are, with no call to valueError, so a profile not made by parse needs
// that check beforehand.
QList<int> apply(ModuleConfig &config, const ConfigProfile &profile)
{
    QList<int> refused;
    for (int tag : writeOrder()) {
        if (!profile.parameters.contains(tag))
            continue;
        if (config.isRejected(tag)) {
            refused << tag;
            continue;
        }
        const QVariant value = profile.parameters.value(tag);
        if (isText(tag))
            config.setText(tag, value.toString());
        else
            config.setIndex(tag, value.toInt());
        // Both conditions count: a parameter whose module value is unknown is marked even if the
        // window already showed the same value, because only a write makes sure the module has it.
        const bool held = config.isHeld(tag)
                          && (isText(tag) ? config.text(tag) == config.heldText(tag)
                                          : config.index(tag) == config.heldIndex(tag));
        if (held)
            config.setClean(tag);
        else
            config.mark(tag);
    }
    if (profile.operators) {
        OperatorTableModel &grid = config.operators();
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 4; ++c)
                if (const ConfigProfile::Cell &cell = (*profile.operators)[size_t(r)][size_t(c)])
                    grid.setCell(c, r + 1, *cell);
    }
    return refused;
}

// Compares with what the module holds, not with edits pending in the window, and changes nothing,
// so it can be called before apply to preview it.
QList<Difference> differences(const ModuleConfig &config, const ConfigProfile &profile)
{
    QList<Difference> found;
    for (int tag : writeOrder()) {
        if (!profile.parameters.contains(tag))
            continue;
        const QVariant file = profile.parameters.value(tag);
        if (!config.isHeld(tag)) {
            found.append({protocol::parameterName(tag), ModuleConfig::caption(tag), Unknown,
                          shown(tag, file)});
            continue;
        }
        const QVariant module = shownValueOf(config, tag);
        // Compared on the real values before masking: two different passwords are listed although
        // both sides read "****".
        const bool same =
            isText(tag) ? module.toString() == file.toString() : module.toInt() == file.toInt();
        if (!same)
            found.append({protocol::parameterName(tag), ModuleConfig::caption(tag),
                          shown(tag, module), shown(tag, file)});
    }
    if (profile.operators) {
        const OperatorTableModel &grid = config.operators();
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 4; ++c) {
                const ConfigProfile::Cell &cell = (*profile.operators)[size_t(r)][size_t(c)];
                if (!cell)
                    continue;
                const QString module = grid.snapshot(c, r + 1);
                // Before a complete list the snapshot proves nothing, so even an equal cell is
                // listed, with the module's side shown as unknown.
                if (grid.listRead() && module == *cell)
                    continue;
                found.append({protocol::operatorCellName(c, r + 1), operatorCellCaption(c, r + 1),
                              grid.listRead() ? shownCell(c, module) : Unknown,
                              shownCell(c, *cell)});
            }
        }
    }
    return found;
}

} // namespace configfile
