/*
 * Turns the argument list into a CommandLine: either filled SimOptions to run with, or a text to
 * print and the exit code to leave with. One list of option declarations feeds both the parser and
 * the Spanish help, so the help shows what the parser accepts. Control passes through syntax
 * errors, --help and --version, stray arguments, numeric values, and last the texts and flags.
 * Numeric errors gather in one shared string that is tested once, so a value that was given but
 * wrong isn't mistaken for one left out.
 */
#include "commandline.h"

#include "controlcommands.h"
#include "modulesim.h"
#include "parameterstore.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// Exit code for bad arguments. The help text promises this number, and 1 for a failure to start,
// so the three places must change together.
constexpr int UsageError = 2;

// Prose part of the help. The control commands come from controlCommandSummary(), whose last line
// ends in a newline, so the closing paragraph starts on a line of its own.
QString description()
{
    return QStringLiteral(
               "Un módulo GPRS Ardelo simulado, para pruebas, demostraciones y prácticas sin\n"
               "equipo.\n"
               "\n"
               "Por omisión abre un pseudo-terminal y escribe una línea «PTY <ruta>»; con\n"
               "--tcp escucha además en 127.0.0.1 y escribe «TCP 127.0.0.1:<puerto>» (PTY\n"
               "primero si hay los dos). Cada conexión (el pseudo-terminal, cada cliente TCP)\n"
               "es un módulo que empieza con estas opciones; todos comparten los parámetros\n"
               "y la tabla de operadoras: lo que se escribe por uno se lee por otro.\n"
               "\n"
               "Contesta a sp+ver, sp+1xx, sp+Axx, sp+<dato>=<valor> (eco o errprg),\n"
               "sp+Sinf/Ninf, sp+Sgsm/Ngsm, sp+Suar/Nuar, sp+tst y mv=<orden AT>. A otra\n"
               "palabra sp+ contesta «+err»; las demás peticiones no tienen respuesta.\n"
               "\n"
               "Órdenes por la entrada estándar, una por línea, para todas las conexiones\n"
               "vivas (los ajustes, no los fallos de una vez, llegan también a los clientes\n"
               "TCP que vengan después):\n")
           + controlCommandSummary()
           + QStringLiteral(
               "Sigue en marcha cuando se acaba la entrada estándar; quit, SIGINT o SIGTERM lo\n"
               "terminan con código 0. Código 1: no se puede abrir el pseudo-terminal o el\n"
               "puerto; 2: opciones incorrectas.");
}

// Qt's own help and messages are in English; whoever runs the demo reads Spanish.
QString helpText(const QList<QCommandLineOption> &options)
{
    // Column where the descriptions start. With the limit of 79 characters below, a description
    // line holds up to 53, or one longer word.
    constexpr int DescriptionAt = 26;
    QString text = QStringLiteral("Uso: ardelo-sim [opciones]\n") + description()
                   + QStringLiteral("\n\nOpciones:\n");
    for (const QCommandLineOption &option : options) {
        QStringList names;
        // One-letter names take a single dash, longer ones two: "-h, --help".
        for (const QString &name : option.names())
            names << (name.size() == 1 ? u'-' + name : QStringLiteral("--") + name);
        QString shown = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            shown += u' ' + option.valueName();
        // Within 80 columns, the description's lines under one another.
        QString line = QStringLiteral("  ") + shown;
        // A head that reaches the column would run into its description, so it gets a line to
        // itself and the description starts on the next one. "  --tcp PUERTO" is 14 characters
        // long and is padded to 26 instead.
        if (line.size() >= DescriptionAt) {
            text += line + u'\n';
            line = QString(DescriptionAt, u' ');
        } else {
            line = line.leftJustified(DescriptionAt);
        }
        // True while the current line holds no word yet. It leaves out the joining space, and it
        // keeps a word too long for the width from being wrapped again, which would print a line
        // of blanks.
        bool first = true;
        for (const QString &word : option.description().split(u' ')) {
            if (!first && line.size() + 1 + word.size() > 79) {
                text += line + u'\n';
                line = QString(DescriptionAt, u' ');
                first = true;
            }
            line += (first ? QString() : QStringLiteral(" ")) + word;
            first = false;
        }
        text += line + u'\n';
    }
    return text;
}

// Returns nothing in two cases: the option is absent, or its value is no number within low..high.
// Only the second sets error, so callers must look at error before reading an empty result as "not
// given". An error already there is kept until a later bad value overwrites it, so the last one is
// reported. "--tcp 70000" gives "--tcp pide un número de 0 a 65535".
std::optional<int> intValue(const QCommandLineParser &parser, const QString &name, int low,
                            int high, QString &error)
{
    if (!parser.isSet(name))
        return std::nullopt;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < low || value > high) {
        error = QStringLiteral("--%1 pide un número de %2 a %3").arg(name).arg(low).arg(high);
        return std::nullopt;
    }
    return value;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Muestra esta ayuda."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Muestra la versión del programa."));
    // Shared by the parser and helpText(); the order of the declarations is the order in the help.
    QList<QCommandLineOption> all{help, version};
    // An empty valueName declares a plain flag; with a name, the option needs a value and the help
    // shows that name after it.
    const auto opt = [&all](const QString &name, const QString &text,
                            const QString &valueName = QString()) {
        all << QCommandLineOption(name, text, valueName);
    };
    opt(QStringLiteral("tcp"),
        QStringLiteral("Escucha además en 127.0.0.1:PUERTO (0 toma uno libre)."),
        QStringLiteral("PUERTO"));
    opt(QStringLiteral("no-pty"),
        QStringLiteral("No abre ningún pseudo-terminal (necesita --tcp)."));
    opt(QStringLiteral("tcp-fleet"),
        QStringLiteral("N módulos en este proceso, sin pseudo-terminal: cada uno escucha en un "
                       "puerto libre de 127.0.0.1 (una línea «TCP 127.0.0.1:<puerto>» cada uno, "
                       "en orden) con su propia memoria y su propio IMEI (los 14 primeros "
                       "dígitos de --imei, o 35600010000000, más su número de orden, con su "
                       "dígito de control). Los ajustes y las órdenes llegan a todos."),
        QStringLiteral("N"));
    opt(QStringLiteral("version-text"),
        QStringLiteral("Texto de versión con que contesta a sp+ver."), QStringLiteral("TEXTO"));
    opt(QStringLiteral("period"), QStringLiteral("Milisegundos entre informes de estado (2000)."),
        QStringLiteral("MS"));
    opt(QStringLiteral("sms-code"),
        QStringLiteral("El código SMS de 4 cifras del módulo al empezar."),
        QStringLiteral("CÓDIGO"));
    opt(QStringLiteral("silent"), QStringLiteral("No contesta nada."));
    opt(QStringLiteral("drop-echoes"),
        QStringLiteral("No devuelve el eco de las N primeras escrituras."), QStringLiteral("N"));
    opt(QStringLiteral("hang-up-on-write"),
        QStringLiteral("Guarda la escritura N y en lugar de su eco cierra su conexión (TCP) o "
                       "el pseudo-terminal."),
        QStringLiteral("N"));
    opt(QStringLiteral("garble-echoes"),
        QStringLiteral("Devuelve el eco de las N primeras escrituras con otro valor."),
        QStringLiteral("N"));
    opt(QStringLiteral("refuse"),
        QStringLiteral("Contesta errprg a toda escritura de DATO (una etiqueta o una celda como "
                       "A1F); se puede repetir."),
        QStringLiteral("DATO"));
    opt(QStringLiteral("split"), QStringLiteral("Envía cada línea en dos trozos, a 30 ms."));
    opt(QStringLiteral("delay"), QStringLiteral("Contesta cada petición MS milisegundos tarde."),
        QStringLiteral("MS"));
    opt(QStringLiteral("imei"),
        QStringLiteral("El IMEI que da el informe de identidad (15 cifras)."),
        QStringLiteral("IMEI"));
    opt(QStringLiteral("identity-late"),
        QStringLiteral("Sin el informe de identidad al encender los informes: llega dos "
                       "periodos más tarde."));
    opt(QStringLiteral("crlf"), QStringLiteral("Termina las líneas con CR LF en lugar de CR."));
    opt(QStringLiteral("seed"),
        QStringLiteral("Semilla de los valores que varían y de los bytes al azar."),
        QStringLiteral("N"));
    opt(QStringLiteral("quiet"), QStringLiteral("Sin avisos por la salida de errores."));
    opt(QStringLiteral("verbose"),
        QStringLiteral("Escribe cada petición y cada respuesta por la salida de errores (sin "
                       "los secretos)."));

    parser.addOptions(all);
    const auto fail = [](const QString &message) {
        return CommandLine{std::nullopt, UsageError, message};
    };
    // parse() only reports failure, whereas process() would print Qt's own message and end the
    // program itself.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return fail(
                QStringLiteral("opción desconocida: %1%2 (ardelo-sim --help dice cuáles hay)")
                    .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                         unknown.first()));
        // Otherwise an option that takes a value came last, without it.
        return fail(QStringLiteral("falta el valor tras %1").arg(arguments.last()));
    }
    // Help and version come before the checks on values, so "--help --tcp abc" still prints the
    // help. An unknown option has already been refused by then.
    if (parser.isSet(help))
        return CommandLine{std::nullopt, 0, helpText(all)};
    if (parser.isSet(version))
        return CommandLine{std::nullopt, 0, QStringLiteral("ardelo-sim " ARDELO_VERSION)};
    // The simulator takes options only. A word after a flag, as in "--silent on", ends up here.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("argumento de más: ") + parser.positionalArguments().first());

    SimOptions options;
    QString error;
    // The range makes the cast to 16 bits lossless. Port 0 still fills the optional, which is how
    // "any free port" differs from "no TCP".
    if (const auto port = intValue(parser, QStringLiteral("tcp"), 0, 65535, error))
        options.tcpPort = quint16(*port);
    options.pty = !parser.isSet(QStringLiteral("no-pty"));
    // At least 1, because a fleet of 0 in SimOptions stands for no fleet.
    if (const auto fleet = intValue(parser, QStringLiteral("tcp-fleet"), 1, 100'000, error)) {
        // Tests the parsed port, not isSet(): a bad --tcp leaves it empty and is reported by the
        // error check further down.
        if (options.tcpPort)
            return fail(QStringLiteral("--tcp-fleet y --tcp no van juntos"));
        options.fleet = *fleet;
        // A fleet has no pseudo-terminal, whether or not --no-pty was given.
        options.pty = false;
    }
    // Same limits as the "period" control command: from 10 ms to an hour.
    if (const auto period = intValue(parser, QStringLiteral("period"), 10, 3'600'000, error))
        options.settings.reportPeriod = std::chrono::milliseconds(*period);
    if (const auto delay = intValue(parser, QStringLiteral("delay"), 0, 3'600'000, error))
        options.settings.replyDelay = std::chrono::milliseconds(*delay);
    // 0 means no fault. An invalid value also yields 0 here, but error is then set and the
    // function returns before the options are used.
    options.dropEchoes =
        intValue(parser, QStringLiteral("drop-echoes"), 0, 1'000'000, error).value_or(0);
    options.hangUpOnWrite =
        intValue(parser, QStringLiteral("hang-up-on-write"), 0, 1'000'000, error).value_or(0);
    options.garbleEchoes =
        intValue(parser, QStringLiteral("garble-echoes"), 0, 1'000'000, error).value_or(0);
    // Read apart from intValue() because a seed may use the full unsigned range, up to 4294967295,
    // which an int can't hold.
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        const uint seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            error = QStringLiteral("--seed pide un número");
        options.seed = seed;
    }
    // Must stay ahead of the next check. With "--no-pty --tcp 70000" the port is empty, and the
    // user would be told to add --tcp instead of hearing that the number is out of range.
    if (!error.isEmpty())
        return fail(error);

    // Without a pseudo-terminal, a port or a fleet, nobody could connect to the simulator.
    if (!options.pty && !options.tcpPort && !options.fleet)
        return fail(QStringLiteral("con --no-pty no queda por dónde hablar: añada --tcp PUERTO"));
    if (parser.isSet(QStringLiteral("version-text")))
        options.settings.versionText = parser.value(QStringLiteral("version-text"));
    // Checked only when given, since an empty smsCode leaves the module its own default. The
    // parameter store's rule for that tag decides what is valid.
    if (parser.isSet(QStringLiteral("sms-code"))) {
        options.smsCode = parser.value(QStringLiteral("sms-code"));
        if (!ParameterStore::accepts(ParameterStore::SmsCodeTag, options.smsCode))
            return fail(QStringLiteral("--sms-code pide 4 cifras justas"));
    }
    // values() returns each occurrence, so --refuse can be repeated. The name check is the one the
    // "refuse" command uses; without it a mistyped name would be stored and match no write.
    for (const QString &item : parser.values(QStringLiteral("refuse"))) {
        if (!ModuleSim::isItemName(item))
            return fail(QStringLiteral("--refuse: no hay parámetro ni celda de operadora llamado ")
                        + item);
        options.settings.refused.insert(item);
    }
    // These flags set lasting faults. The similar "mute" has no option here and is reached through
    // the control commands.
    options.settings.silent = parser.isSet(QStringLiteral("silent"));
    options.settings.splitLines = parser.isSet(QStringLiteral("split"));
    options.settings.crlf = parser.isSet(QStringLiteral("crlf"));
    options.settings.identityLate = parser.isSet(QStringLiteral("identity-late"));
    // Only the length and the digits are checked, not the control digit. Without the option imei
    // stays empty, and ModuleSim::setSettings() then leaves the identity as it is.
    if (parser.isSet(QStringLiteral("imei"))) {
        options.settings.imei = parser.value(QStringLiteral("imei"));
        static const QRegularExpression digits(QStringLiteral("^[0-9]{15}$"));
        if (!digits.match(options.settings.imei).hasMatch())
            return fail(QStringLiteral("--imei pide 15 cifras"));
    }
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    // Both concern the error output and contradict each other, so the pair is refused rather than
    // letting one win.
    if (options.quiet && options.verbose)
        return fail(QStringLiteral("--quiet y --verbose no van juntos"));
    // The only return that fills options; main() takes their presence as the signal to run.
    return CommandLine{options, 0, {}};
}
