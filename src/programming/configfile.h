#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

class ModuleConfig;

// What a configuration file (.ardelo.json) holds: some or all of the parameters,
// and perhaps the operator table, that a module was found with or is to be given.
// docs/configuration-file.md describes the format.
struct ConfigProfile {
    struct ModuleInfo {
        QString version;
        QString imei;
        QDateTime read;
    };
    // Present when the file came from a module.
    std::optional<ModuleInfo> module;
    // By tag: a QString for a text, an int item index for a list or the radio group.
    // An absent tag leaves the module's value alone.
    QMap<int, QVariant> parameters;
    // [entry 0..15][column 0..3]; an absent cell leaves the module's alone.
    using Cell = std::optional<QString>;
    using Operators = std::array<std::array<Cell, 4>, 16>;
    std::optional<Operators> operators;

    bool operator==(const ConfigProfile &other) const;
};

namespace configfile {

inline constexpr char Format[] = "ardelo-config";
inline constexpr int Version = 1;
inline constexpr char Extension[] = ".ardelo.json";
// The longest text a grid cell may hold in a file (the grid itself sets none).
inline constexpr int CellLengthLimit = 64;
// Larger than any file this program writes by far; a bigger one is not read.
inline constexpr qint64 MaxFileSize = 1024 * 1024;

// Why a value cannot be given to the module, or an empty text when it can. `where`
// names the value in the message ("parameters.131.value", "--set 131"). Over TCP
// the module receives every character from U+0080 as '?', so `asciiOnly` refuses
// them.
QString valueError(int tag, const QVariant &value, const QString &where, bool asciiOnly = false);
QString cellError(const QString &text, const QString &where, bool asciiOnly = false);

// A value typed as text (--set, a values file): a list's item index in decimal, or
// the text itself. Invalid when the text is no item index of a list.
QVariant valueFromText(int tag, const QString &text);

struct Parsed {
    std::optional<ConfigProfile> profile;
    QString error; // in Spanish, naming what is wrong and where
};
Parsed parse(const QByteArray &json);
Parsed load(const QString &path);

QByteArray toJson(const ConfigProfile &profile);
// Written whole or not at all, readable by its owner only. False with `error` set
// when it could not be.
bool save(const QString &path, const ConfigProfile &profile, QString *error);

// What the window shows, as a file holds it: every parameter with a value (a
// refused one has none), the whole table when a complete list was read. Passwords
// (the SMS code and the grid's last column) only when asked for.
ConfigProfile fromConfig(const ModuleConfig &config, bool withPasswords);

// Puts the profile's values into the configuration. Each parameter given becomes
// modified when it differs from what the module holds, clean when it does not; a
// refused parameter is left alone, and its tag returned. Cells are set as given,
// and the grid's own rule marks those that differ from the module's.
QList<int> apply(ModuleConfig &config, const ConfigProfile &profile);

struct Difference {
    QString item;        // its name on the wire: the tag ("141"), or the cell ("A13")
    QString caption;     // as the window names the field or cell
    QString moduleValue; // as the window shows it; passwords as "****"
    QString fileValue;
};
// The profile's values that differ from what the module holds. A parameter whose
// module value is unknown counts as different; so does a cell before a complete list
// was read.
QList<Difference> differences(const ModuleConfig &config, const ConfigProfile &profile);

} // namespace configfile
