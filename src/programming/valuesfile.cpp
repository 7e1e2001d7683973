/*
 * Parses a CSV of parameter values per module and stops at the first fault. The first line that
 * isn't blank is the heading, which fixes the separator, the kind of key and the tag of each
 * column. Later lines are checked against it: number of fields, form of the key, repeated key,
 * then the values. Failures in parse() go through one lambda that drops the rows gathered so far,
 * so a caller gets either the whole file or an error.
 */
#include "valuesfile.h"

#include "configfile.h"
#include "fieldrules.h"
#include "moduleconfig.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace valuesfile {

// Walks the line once, with `quoted` telling whether a separator is plain text. The line
// "a,b",x""y"" shows both sides: the first field is a,b and the second is xy, as "" means a quote
// only inside quotes. Quotes may open in mid-field, and an unclosed one runs to the end of the
// line. The last field is added after the loop, so an empty line still gives one field.
QStringList csvFields(const QString &line, QChar separator)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Tested before the single quote, or the first of a pair would close the field.
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QString tooLarge(const QString &name)
{
    // The module estimate counts 40 bytes a line; both divisions round down.
    return QStringLiteral("%1 es demasiado grande: un archivo de valores tiene como máximo "
                          "%2 MB (unos %3 módulos de una línea corta); divídalo en varios.")
        .arg(name)
        .arg(configfile::MaxFileSize / (1024 * 1024))
        .arg(configfile::MaxFileSize / 40);
}

// Splits at the last colon: "a:b:80" gives host "a:b" and port 80. A missing colon, or one with
// nothing before it, is refused, and so is a host with a slash or white space.
bool isHostAndPort(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    const QString host = text.left(colon);
    return ok && port >= 1 && port <= 65535 && !host.contains(u'/')
           && !host.contains(QRegularExpression(QStringLiteral("\\s")));
}

Parsed parse(const QByteArray &content, const QString &name, bool asciiOnly,
             const std::function<QString(const QString &)> &deviceKey)
{
    Parsed parsed;
    const auto fail = [&parsed](const QString &error) {
        parsed.rows.clear();
        parsed.error = error;
        return parsed;
    };
    // Checked before the content is decoded and split, which would take several times its size in
    // memory.
    if (content.size() > configfile::MaxFileSize)
        return fail(tooLarge(name));
    // Lines are split before quotes are looked at, so a quoted field cannot hold a line break.
    const QStringList lines = QString::fromUtf8(content).split(u'\n');
    QList<int> tags;
    bool heading = true;
    // The key of each row so far, and its index: a fleet of thousands is looked up,
    // not searched.
    QHash<QString, qsizetype> keys;
    // A spreadsheet set to Spanish writes ';' between columns: the heading says which.
    QChar separator = u',';
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Blank lines are skipped but still counted, so the reported line numbers match the file.
        if (line.trimmed().isEmpty())
            continue;
        const QString where = QStringLiteral("%1, línea %2").arg(name).arg(n + 1);
        // Only the heading decides, and a comma in it wins: "port;120;130" selects ';', while
        // "port" alone keeps ','.
        if (heading && !line.contains(u',') && line.contains(u';'))
            separator = u';';
        const QStringList fields = csvFields(line, separator);
        if (heading) {
            // "port" or "imei", then tags.
            const QString first = fields.first().trimmed();
            if (first != u"port" && first != u"imei")
                return fail(
                    QStringLiteral("%1: la primera columna debe ser «port» o «imei».").arg(where));
            parsed.byImei = first == u"imei";
            for (qsizetype c = 1; c < fields.size(); ++c) {
                bool isNumber = false;
                const int tag = fields.at(c).trimmed().toInt(&isNumber);
                // The first tag sits in column 2, hence the + 2: in "port,120,130,120" the
                // repeated tag is reported for columns 2 and 4.
                if (isNumber && tags.contains(tag))
                    return fail(
                        QStringLiteral("%1: la columna %2 está repetida (columnas %3 y %4).")
                            .arg(where)
                            .arg(tag)
                            .arg(tags.indexOf(tag) + 2)
                            .arg(c + 1));
                if (!isNumber || !ModuleConfig::has(tag))
                    return fail(QStringLiteral("%1, columna %2: «%3» no es una etiqueta de "
                                               "parámetro.")
                                    .arg(where)
                                    .arg(c + 1)
                                    .arg(fields.at(c)));
                tags << tag;
            }
            heading = false;
            continue;
        }
        // Two tags demand three fields, so empty values still need their separators. The value
        // loop below relies on this when it reads fields.at(c + 1).
        if (fields.size() != tags.size() + 1)
            return fail(
                QStringLiteral("%1: se esperaban %2 columnas.").arg(where).arg(tags.size() + 1));
        Row row;
        row.line = int(n + 1);
        row.key = fields.first().trimmed();
        const QString keyWhere = where + QStringLiteral(", columna 1");
        if (row.key.isEmpty())
            return fail(QStringLiteral("%1: falta el módulo.").arg(keyWhere));
        // `key` serves only to find repeated modules; row.key keeps the text as the file has it.
        QString key = row.key;
        if (parsed.byImei) {
            // Fifteen digits, as every module says its own.
            const bool digits =
                std::all_of(row.key.begin(), row.key.end(), [](QChar c) { return c.isDigit(); });
            if (!digits || row.key.size() != 15)
                return fail(
                    QStringLiteral("%1: «%2» no es un IMEI (15 cifras).").arg(keyWhere, row.key));
        } else if (row.key.startsWith(u'/')) {
            if (deviceKey)
                key = deviceKey(row.key);
        } else if (isHostAndPort(row.key)) {
            // Host names ignore case, so "Host:80" and "host:80" count as the same module.
            key = row.key.toLower();
        } else {
            return fail(QStringLiteral("%1: «%2» no es la ruta de un puerto ni SERVIDOR:PUERTO.")
                            .arg(keyWhere, row.key));
        }
        const auto earlier = keys.constFind(key);
        if (earlier != keys.constEnd())
            return fail(QStringLiteral("%1: %2 ya tiene su línea (la %3).")
                            .arg(keyWhere, row.key)
                            .arg(parsed.rows.at(*earlier).line));
        for (qsizetype c = 0; c < tags.size(); ++c) {
            // The tag is left out of row.values altogether. A field of spaces is not empty and
            // goes on to the checks.
            if (fields.at(c + 1).isEmpty())
                continue;
            const int tag = tags.at(c);
            const QVariant value = configfile::valueFromText(tag, fields.at(c + 1));
            const QString column = QStringLiteral("%1, columna %2").arg(where).arg(tag);
            const QString error = configfile::valueError(tag, value, column, asciiOnly);
            if (!error.isEmpty())
                return fail(error);
            const QString length = FieldRules::lengthError(tag, value.toString());
            if (!length.isEmpty())
                return fail(QStringLiteral("%1: %2.").arg(column, length));
            row.values.insert(tag, value);
        }
        // The size before the append is this row's index, which the repeated-key message uses to
        // find the earlier line.
        keys.insert(key, parsed.rows.size());
        parsed.rows << row;
    }
    // Still true only when no line had content. A heading without rows is accepted and gives an
    // empty list.
    if (heading)
        return fail(QStringLiteral("%1 está vacío.").arg(name));
    return parsed;
}

} // namespace valuesfile
