#include "cliargs.h"

#include "moduleconfig.h"

#include "modulesession.h"
#include "serialtransport.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace {

CliArgs failed(CliArgs args, const QString &error)
{
    args.error = error;
    return args;
}

// One line of a values file: fields separated by commas, a field in double quotes
// may hold commas, and "" in it stands for one quote.
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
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
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// Reads the values file into `args`; an error text when it is bad.
QString readValues(CliArgs &args, bool asciiOnly)
{
    QFile file(args.valuesFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("No se puede abrir %1: %2.").arg(args.valuesFile, file.errorString());
    if (file.size() > configfile::MaxFileSize)
        return QStringLiteral("%1 es demasiado grande.").arg(args.valuesFile);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const QString name = QFileInfo(args.valuesFile).fileName();
    QList<int> tags;
    QStringList keys;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = csvFields(line);
        const QString where = QStringLiteral("%1, línea %2").arg(name).arg(n + 1);
        if (tags.isEmpty() && keys.isEmpty() && args.rows.isEmpty()) {
            // The heading: "port" or "imei", then tags.
            const QString first = fields.first().trimmed();
            if (first != u"port" && first != u"imei")
                return QStringLiteral("%1: la primera columna debe ser «port» o «imei».")
                    .arg(where);
            args.valuesByImei = first == u"imei";
            for (qsizetype c = 1; c < fields.size(); ++c) {
                bool isNumber = false;
                const int tag = fields.at(c).trimmed().toInt(&isNumber);
                if (!isNumber || !ModuleConfig::has(tag) || tags.contains(tag))
                    return QStringLiteral("%1: «%2» no es una etiqueta de parámetro.")
                        .arg(where, fields.at(c));
                tags << tag;
            }
            keys << first;
            continue;
        }
        if (fields.size() != tags.size() + 1)
            return QStringLiteral("%1: se esperaban %2 columnas.").arg(where).arg(tags.size() + 1);
        CliArgs::ValuesRow row;
        row.line = int(n + 1);
        row.key = fields.first().trimmed();
        if (row.key.isEmpty())
            return QStringLiteral("%1: falta el módulo en la primera columna.").arg(where);
        const QString key = args.valuesByImei ? row.key : deviceKey(row.key);
        if (keys.contains(key))
            return QStringLiteral("%1: %2 ya tiene su línea.").arg(where, row.key);
        keys << key;
        for (qsizetype c = 0; c < tags.size(); ++c) {
            // An empty field leaves the value the file or --set gives.
            if (fields.at(c + 1).isEmpty())
                continue;
            const int tag = tags.at(c);
            const QVariant value = configfile::valueFromText(tag, fields.at(c + 1));
            const QString error = configfile::valueError(
                tag, value, QStringLiteral("%1, columna %2").arg(where).arg(tag), asciiOnly);
            if (!error.isEmpty())
                return error;
            row.values.insert(tag, value);
        }
        args.rows << row;
    }
    if (keys.isEmpty())
        return QStringLiteral("%1 está vacío.").arg(name);
    return {};
}

// The first value of the profile that a module over TCP would not receive as it is.
QString tcpError(const ConfigProfile &profile)
{
    for (auto it = profile.parameters.begin(); it != profile.parameters.end(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            continue;
        const QString error = configfile::valueError(
            it.key(), it.value(), QStringLiteral("parameters.%1.value").arg(it.key()), true);
        if (!error.isEmpty())
            return error;
    }
    if (profile.operators)
        for (size_t r = 0; r < profile.operators->size(); ++r)
            for (size_t c = 0; c < 4; ++c)
                if (const ConfigProfile::Cell &cell = (*profile.operators)[r][c]) {
                    const QString error = configfile::cellError(
                        *cell, QStringLiteral("operators[%1][%2]").arg(r).arg(c), true);
                    if (!error.isEmpty())
                        return error;
                }
    return {};
}

} // namespace

QString deviceKey(const QString &port)
{
    const QString canonical = QFileInfo(port).canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

QStringList modulePorts()
{
    QStringList ports;
    QStringList keys;
    for (const QSerialPortInfo &info : SerialTransport::availablePorts()) {
        if (!ModuleSession::isModulePort(info))
            continue;
        const QString key = deviceKey(info.systemLocation());
        if (keys.contains(key))
            continue;
        keys << key;
        ports << info.systemLocation();
    }
    return ports;
}

const CliArgs::ValuesRow *valuesRowFor(const CliArgs &args, const QString &port,
                                       const QString &imei)
{
    for (const CliArgs::ValuesRow &row : args.rows) {
        if (args.valuesByImei ? (!imei.isEmpty() && row.key == imei)
                              : deviceKey(row.key) == deviceKey(port))
            return &row;
    }
    return nullptr;
}

QString cliUsage()
{
    return QStringLiteral(
        "Uso: ardelo-cli ACCIÓN [opciones]\n"
        "\n"
        "Acciones:\n"
        "  --list-ports            lista los puertos serie y dice cuáles son módulos\n"
        "  --read ARCHIVO          lee la programación y la lista de operadoras y las\n"
        "                          guarda en ARCHIVO (.ardelo.json); un solo módulo\n"
        "  --write ARCHIVO         programa lo que difiere de ARCHIVO y lo comprueba\n"
        "  --diff ARCHIVO          compara el módulo con ARCHIVO sin cambiar nada\n"
        "\n"
        "Opciones:\n"
        "  --port PUERTO           el puerto del módulo; se puede repetir: los módulos\n"
        "                          se atienden a la vez\n"
        "  --all                   todos los módulos conectados por USB\n"
        "  --tcp SERVIDOR:PUERTO   un módulo por Internet; se puede repetir\n"
        "  --values ARCHIVO.csv    con --write: los valores de cada módulo; la primera\n"
        "                          columna es «port» o «imei», las demás etiquetas\n"
        "  --set ETIQUETA=VALOR    con --write: da ese valor al parámetro en todos los\n"
        "                          módulos (una lista toma el número de la opción)\n"
        "  --with-passwords        con --read: guarda también las contraseñas\n"
        "  --timeout S             segundos de espera de la respuesta de versión y de\n"
        "                          cada respuesta (10)\n"
        "  --json                  el resumen también en JSON por la salida estándar\n"
        "  --help, --version\n"
        "\n"
        "Códigos de salida: 0 todo coincide; 1 datos rechazados, sin respuesta o\n"
        "distintos; 2 un puerto que no se abre, sin respuesta o conexión perdida;\n"
        "3 argumentos o archivo incorrectos (antes de abrir ningún puerto).\n");
}

CliArgs parseCliArgs(const QStringList &arguments)
{
    CliArgs args;
    QStringList sets;
    QStringList seen;
    const auto setAction = [&args](CliArgs::Action action) {
        if (args.action != CliArgs::Action::None && args.action != action)
            return false;
        args.action = action;
        return true;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        const bool takesValue = option == u"--port" || option == u"--read" || option == u"--write"
                                || option == u"--diff" || option == u"--set"
                                || option == u"--timeout" || option == u"--tcp"
                                || option == u"--values";
        QString value;
        if (takesValue) {
            if (i + 1 >= arguments.size())
                return failed(args, QStringLiteral("A %1 le falta su valor.").arg(option));
            value = arguments.at(++i);
        }
        if (option == u"--help" || option == u"-h") {
            args.help = true;
        } else if (option == u"--version") {
            args.version = true;
        } else if (option == u"--list-ports") {
            if (!setAction(CliArgs::Action::ListPorts))
                return failed(args, QStringLiteral("Solo se puede pedir una acción."));
        } else if (option == u"--read" || option == u"--write" || option == u"--diff") {
            const CliArgs::Action action = option == u"--read"    ? CliArgs::Action::Read
                                           : option == u"--write" ? CliArgs::Action::Write
                                                                  : CliArgs::Action::Diff;
            if (!setAction(action) || !args.file.isEmpty())
                return failed(args, QStringLiteral("Solo se puede pedir una acción."));
            args.file = value;
        } else if (option == u"--port") {
            const QString key = deviceKey(value);
            if (!seen.contains(key)) {
                seen << key;
                args.ports << value;
            }
        } else if (option == u"--set") {
            sets << value;
        } else if (option == u"--all") {
            args.all = true;
        } else if (option == u"--values") {
            args.valuesFile = value;
        } else if (option == u"--tcp") {
            const qsizetype colon = value.lastIndexOf(u':');
            bool ok = false;
            const uint port = colon > 0 ? value.mid(colon + 1).toUInt(&ok) : 0;
            if (!ok || port == 0 || port > 65535)
                return failed(args,
                              QStringLiteral("--tcp: «%1» no es SERVIDOR:PUERTO.").arg(value));
            CliArgs::TcpModule module{value.left(colon), quint16(port)};
            bool known = false;
            for (const CliArgs::TcpModule &m : std::as_const(args.tcp))
                known = known || m.name() == module.name();
            if (!known)
                args.tcp << module;
        } else if (option == u"--with-passwords") {
            args.withPasswords = true;
        } else if (option == u"--json") {
            args.json = true;
        } else if (option == u"--timeout") {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            if (!ok || seconds <= 0 || seconds > 3600)
                return failed(args, QStringLiteral("--timeout: «%1» no es un número de "
                                                   "segundos entre 0 y 3600.")
                                        .arg(value));
            args.timeoutMs = int(seconds * 1000);
        } else {
            return failed(args, QStringLiteral("Opción desconocida: %1").arg(option));
        }
    }
    if (args.help || args.version)
        return args;
    if (args.action == CliArgs::Action::None)
        return failed(args, QStringLiteral("Falta la acción: --list-ports, --read, --write o "
                                           "--diff."));
    if (args.action == CliArgs::Action::ListPorts)
        return args;
    if (args.all) {
        for (const QString &port : modulePorts()) {
            const QString key = deviceKey(port);
            if (!seen.contains(key)) {
                seen << key;
                args.ports << port;
            }
        }
    }
    if (args.ports.isEmpty() && args.tcp.isEmpty())
        return failed(args, args.all ? QStringLiteral("--all: no hay ningún módulo conectado.")
                                     : QStringLiteral("Falta el módulo (--port o --tcp)."));
    if (args.action == CliArgs::Action::Read && args.ports.size() + args.tcp.size() > 1)
        return failed(args, QStringLiteral("--read guarda un solo módulo: indique un solo "
                                           "--port."));
    if (args.withPasswords && args.action != CliArgs::Action::Read)
        return failed(args, QStringLiteral("--with-passwords solo sirve con --read."));
    if (!sets.isEmpty() && args.action != CliArgs::Action::Write)
        return failed(args, QStringLiteral("--set solo sirve con --write."));
    if (!args.valuesFile.isEmpty() && args.action != CliArgs::Action::Write)
        return failed(args, QStringLiteral("--values solo sirve con --write."));
    if (args.action == CliArgs::Action::Read)
        return args;

    const configfile::Parsed parsed = configfile::load(args.file);
    if (!parsed.profile)
        return failed(args, parsed.error);
    args.profile = *parsed.profile;
    for (const QString &set : sets) {
        const qsizetype equals = set.indexOf(u'=');
        bool isNumber = false;
        const int tag = set.left(equals).toInt(&isNumber);
        const QString where = QStringLiteral("--set %1").arg(set.left(equals));
        if (equals < 0 || !isNumber || !ModuleConfig::has(tag))
            return failed(args, QStringLiteral("--set %1: se esperaba ETIQUETA=VALOR con una "
                                               "etiqueta de parámetro.")
                                    .arg(set));
        const QVariant value = configfile::valueFromText(tag, set.mid(equals + 1));
        const QString error = configfile::valueError(tag, value, where, !args.tcp.isEmpty());
        if (!error.isEmpty())
            return failed(args, error);
        args.profile.parameters.insert(tag, value);
    }
    // Over TCP the module would receive every character from U+0080 as '?'.
    if (!args.tcp.isEmpty()) {
        const QString error = tcpError(args.profile);
        if (!error.isEmpty())
            return failed(args, error + QStringLiteral(" (por TCP)"));
    }
    if (!args.valuesFile.isEmpty()) {
        const QString error = readValues(args, !args.tcp.isEmpty());
        if (!error.isEmpty())
            return failed(args, error);
        // Rows by port are matched now, before any port is opened; rows by IMEI once
        // every module has said its IMEI, before anything is written.
        if (!args.valuesByImei) {
            for (const CliArgs::ValuesRow &row : std::as_const(args.rows)) {
                bool found = false;
                for (const QString &port : std::as_const(args.ports))
                    found = found || deviceKey(port) == deviceKey(row.key);
                for (const CliArgs::TcpModule &m : std::as_const(args.tcp))
                    found = found || m.name() == row.key;
                if (!found)
                    return failed(args, QStringLiteral("%1, línea %2: ningún módulo es %3.")
                                            .arg(QFileInfo(args.valuesFile).fileName())
                                            .arg(row.line)
                                            .arg(row.key));
            }
            QStringList modules = args.ports;
            for (const CliArgs::TcpModule &m : std::as_const(args.tcp))
                modules << m.name();
            // Every module its own line: one left out would get the file's account
            // number, the very value that must differ between modules.
            for (const QString &module : std::as_const(modules))
                if (!valuesRowFor(args, module, {}))
                    return failed(args, QStringLiteral("%1: no tiene línea para %2.")
                                            .arg(QFileInfo(args.valuesFile).fileName(), module));
        }
    }
    return args;
}
