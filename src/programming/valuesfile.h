#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

// The values file: a CSV whose first column names the module ("port": a device path
// or HOST:PORT; or "imei") and whose other columns are parameter tags. Each row is
// what one module gets over the profile's values; an empty field leaves the
// profile's. Read whole or refused whole, with the line and column of the fault.
namespace valuesfile {

struct Row {
    QString key; // a device path, HOST:PORT, or an IMEI
    QMap<int, QVariant> values;
    int line = 0;
};

struct Parsed {
    bool byImei = false;
    QList<Row> rows;
    QString error; // empty when the file is good
};

// `name` names the file in the messages. `deviceKey` gives one key to two names of
// one device (a udev link and its node); without it the names are compared as they
// are. `asciiOnly`: the values go over TCP, which carries nothing beyond ASCII.
Parsed parse(const QByteArray &content, const QString &name, bool asciiOnly = false,
             const std::function<QString(const QString &)> &deviceKey = {});

// One line's fields: separated by commas (or `separator`); a field in double quotes
// may hold the separator, and "" in it stands for one quote.
QStringList csvFields(const QString &line, QChar separator = u',');

// What is said of a values file larger than the program reads: the limit.
QString tooLarge(const QString &name);

// A module over the Internet as the file and --tcp write it: HOST:PORT, the port
// from 1 to 65535.
bool isHostAndPort(const QString &text);

} // namespace valuesfile
