#include "cliargs.h"

#include "moduleconfig.h"

#include <QFileInfo>

namespace {

CliArgs failed(CliArgs args, const QString &error)
{
    args.error = error;
    return args;
}

// Two names of one device (a udev link and its ttyACM node) count once.
QString deviceKey(const QString &port)
{
    const QString canonical = QFileInfo(port).canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

} // namespace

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
                                || option == u"--timeout";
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
    if (args.ports.isEmpty())
        return failed(args, QStringLiteral("Falta el puerto del módulo (--port)."));
    if (args.action == CliArgs::Action::Read && args.ports.size() > 1)
        return failed(args, QStringLiteral("--read guarda un solo módulo: indique un solo "
                                           "--port."));
    if (args.withPasswords && args.action != CliArgs::Action::Read)
        return failed(args, QStringLiteral("--with-passwords solo sirve con --read."));
    if (!sets.isEmpty() && args.action != CliArgs::Action::Write)
        return failed(args, QStringLiteral("--set solo sirve con --write."));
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
        const QString error = configfile::valueError(tag, value, where);
        if (!error.isEmpty())
            return failed(args, error);
        args.profile.parameters.insert(tag, value);
    }
    return args;
}
