/*
 * Turns the command line into a CliArgs in two stages. parseCliArgs looks only at the arguments:
 * it checks each option's form and which options go together, and stops at the first error.
 * loadCliInputs then runs on that result, reads the profile and the values file, merges the --set
 * values over them, and settles the list of modules. Both report failure through args.error, and
 * the second stage does nothing when the first has set it. valuesRowForPort later finds the row of
 * the values file that belongs to a module.
 */
#include "cliargs.h"

#include "fieldrules.h"
#include "filewords.h"
#include "journal.h"
#include "moduleconfig.h"
#include "portchoice.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

namespace {

// Works on its own copy of args, so a check can end the parse with one return, and whatever was
// read before the error, such as json, is still in the result.
CliArgs failed(CliArgs args, const QString &error)
{
    args.error = error;
    return args;
}

// The options, in the order the help lists them. -h is the only short name.
struct OptionSpec {
    // The long name without its dashes; optionNamed compares it exactly, upper and lower case
    // being different.
    const char *name;
    bool takesValue;
};
// Drives both the parser's set-up in parseCliArgs and the error texts in parseError, so the two
// agree on which options take a value.
constexpr OptionSpec Options[] = {
    {"list-ports", false},  {"read", true},
    {"write", true},        {"diff", true},
    {"journal", false},     {"journal-import", true},
    {"port", true},         {"all", false},
    {"tcp", true},          {"values", true},
    {"set", true},          {"with-passwords", false},
    {"timeout", true},      {"jobs", true},
    {"journal-db", true},   {"journal-optional", false},
    {"journal-wait", true}, {"json", false},
    {"json-lines", false},  {"imei", true},
    {"since", true},        {"detail", false},
    {"help", false},        {"version", false},
};

const OptionSpec *optionNamed(QStringView name)
{
    for (const OptionSpec &spec : Options)
        if (name == QLatin1StringView(spec.name))
            return &spec;
    return nullptr;
}

QString dashed(const QString &name)
{
    // "h" becomes "-h" and a longer name such as "foo" becomes "--foo".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// What QCommandLineParser refused, said in our words: it says it in English only.
QString parseError(const QCommandLineParser &parser, const QStringList &arguments)
{
    // The causes are tried in turn: an unknown name, a value given to a plain flag, a value
    // missing at the end. The general text at the bottom covers whatever fits none of them.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("Opción desconocida: %1").arg(dashed(unknown.first()));
    for (const QString &argument : arguments) {
        // After a bare "--" the parser treats the rest as positional arguments, so nothing beyond
        // it can be a misused option.
        if (argument == u"--")
            break;
        const qsizetype equals = argument.indexOf(u'=');
        if (!argument.startsWith(u"--") || equals < 0)
            continue;
        // For "--all=x" the equals sign is at index 5, so mid(2, 3) gives "all"; that option takes
        // no value, and the message quotes "--all".
        const OptionSpec *spec = optionNamed(QStringView(argument).mid(2, equals - 2));
        if (spec && !spec->takesValue)
            return QStringLiteral("%1 no lleva valor.").arg(argument.left(equals));
    }
    // The parser takes the next argument as an option's value, whatever it is: only
    // the last one can lack it.
    if (!arguments.isEmpty()) {
        const QString &last = arguments.last();
        const OptionSpec *spec =
            last.startsWith(u"--") ? optionNamed(QStringView(last).mid(2)) : nullptr;
        if (spec && spec->takesValue)
            return QStringLiteral("A %1 le falta su valor.").arg(last);
    }
    return QStringLiteral("Argumentos no válidos.");
}

// The first value of the profile that a module over TCP would not receive as it is.
QString tcpError(const ConfigProfile &profile)
{
    for (auto it = profile.parameters.begin(); it != profile.parameters.end(); ++it) {
        // The TCP limit concerns characters, so only values held as text are checked.
        if (it.value().typeId() != QMetaType::QString)
            continue;
        // The final true asks for the TCP rule. The path, for example parameters.12.value, tells
        // the user which entry of the profile is at fault.
        const QString error = configfile::valueError(
            it.key(), it.value(), QStringLiteral("parameters.%1.value").arg(it.key()), true);
        if (!error.isEmpty())
            return error;
    }
    // A profile may come without an operator list, and a cell may be empty; both are passed over.
    // Row and column are counted from 0 in the message, so the first cell is operators[0][0].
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

// A --set or a row value a module over TCP would not receive as it is.
QString tcpRowError(const CliArgs::ValuesRow &row, const QString &file)
{
    // Stops at the first bad value and names the file, line and column, so the user can find it in
    // the table.
    for (auto it = row.values.begin(); it != row.values.end(); ++it) {
        const QString error = configfile::valueError(
            it.key(), it.value(),
            QStringLiteral("%1, línea %2, columna %3").arg(file).arg(row.line).arg(it.key()), true);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

} // namespace

const CliArgs::ValuesRow *valuesRowForPort(const CliArgs &args, const QString &port)
{
    // Rows keyed by IMEI cannot be chosen from a port name.
    if (args.valuesByImei)
        return nullptr;
    // A leading slash marks a device path; any other name is taken as HOST:PORT. Host names are
    // compared without regard to case, while paths are compared by deviceKey, so a link and the
    // node it points to find the same row.
    const bool tcp = !port.startsWith(u'/');
    for (const CliArgs::ValuesRow &row : args.rows) {
        if (tcp ? row.key.compare(port, Qt::CaseInsensitive) == 0
                : PortChoice::deviceKey(row.key) == PortChoice::deviceKey(port))
            return &row;
    }
    return nullptr;
}

// The text is one literal and is not built from Options, so a change to that table leaves the help
// as it was.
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
        "  --journal               el historial de programación: lo que se ha\n"
        "                          programado a cada módulo\n"
        "  --journal-import ARCHIVO  pasa al historial (el de este equipo o el de\n"
        "                          --journal-db) otro historial: el journal.sqlite de\n"
        "                          otra estación o un journal.jsonl antiguo; todo o\n"
        "                          nada, y lo ya pasado no se repite\n"
        "\n"
        "Módulos:\n"
        "  --port PUERTO           el puerto del módulo; se puede repetir: los módulos\n"
        "                          se atienden a la vez\n"
        "  --all                   todos los módulos conectados por USB\n"
        "  --tcp SERVIDOR:PUERTO   un módulo por Internet; se puede repetir\n"
        "\n"
        "Opciones:\n"
        "  --values ARCHIVO.csv    con --write: los valores de cada módulo; la primera\n"
        "                          columna es «port» o «imei», las demás etiquetas.\n"
        "                          Un archivo por «port» (rutas de puerto o\n"
        "                          SERVIDOR:PUERTO) es la lista de módulos: no lleva\n"
        "                          --port ni --tcp\n"
        "  --set ETIQUETA=VALOR    con --write: da ese valor al parámetro en todos los\n"
        "                          módulos (una lista toma el número de la opción)\n"
        "  --with-passwords        con --read: guarda también las contraseñas\n"
        "  --timeout S             segundos de espera de cada respuesta del módulo (10)\n"
        "  --jobs N                módulos enlazados a la vez; los demás esperan su\n"
        "                          turno en orden (por omisión, los que permite el\n"
        "                          límite de archivos abiertos, hasta 1000)\n"
        "  --json                  el resultado en un documento JSON por la salida\n"
        "                          estándar\n"
        "  --json-lines            un objeto JSON por línea y por suceso, al momento\n"
        "  --journal-db DIRECCIÓN  el historial en PostgreSQL (postgresql://usuario@\n"
        "                          servidor:puerto/base) en lugar del archivo de este\n"
        "                          equipo; la contraseña, en ~/.pgpass o PGPASSWORD.\n"
        "                          Por omisión, «Registro/BaseDeDatos» de Ardelo.conf\n"
        "  --journal-optional      con --write: si el historial no se puede escribir,\n"
        "                          sigue programando sin él (lo dice el resumen); sin\n"
        "                          esta opción, no se envía nada que no quede anotado\n"
        "  --imei IMEI             con --journal: solo ese módulo\n"
        "  --since AAAA-MM-DD      con --journal: desde ese día\n"
        "  --detail                con --journal: cada dato, con su valor anterior y el\n"
        "                          enviado (también con --imei)\n"
        "  -h, --help, --version\n"
        "\n"
        "Códigos de salida:\n"
        "  0    todo coincide\n"
        "  1    datos rechazados, sin respuesta o distintos, o un módulo sin su línea\n"
        "       en el archivo de valores\n"
        "  2    un puerto que no se abre, un módulo sin respuesta o la conexión perdida\n"
        "  3    argumentos o archivos incorrectos (antes de abrir ningún puerto)\n"
        "  129  detenido por SIGHUP\n"
        "  130  interrumpido con Ctrl+C (SIGINT)\n"
        "  143  detenido por SIGTERM o al cerrarse la salida estándar\n"
        "Al detenerse, cada módulo termina el dato en curso y se le apagan los\n"
        "informes; una segunda señal termina en el acto.\n");
}

// Opens no file and looks for no port; that is left to loadCliInputs. The order of the checks
// matters: each action returns as soon as its own options are dealt with, so later checks can
// assume the remaining actions.
CliArgs parseCliArgs(const QStringList &arguments)
{
    CliArgs args;
    QCommandLineParser parser;
    // Makes "-port" mean the same as "--port"; by default the parser would split it into the
    // letters p, o, r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec &spec : Options) {
        QStringList names{QString::fromLatin1(spec.name)};
        // Both names belong to one option, so isSet("help") is also true for -h.
        if (names.first() == u"help")
            names.prepend(QStringLiteral("h"));
        // A non-empty value name is what makes the parser expect a value. The "x" itself is only a
        // marker, since the help text comes from cliUsage.
        parser.addOption(QCommandLineOption(names, QString(),
                                            spec.takesValue ? QStringLiteral("x") : QString()));
    }
    // The first argument is taken as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("ardelo-cli")} + arguments))
        return failed(args, parseError(parser, arguments));
    if (!parser.positionalArguments().isEmpty())
        return failed(
            args,
            QStringLiteral("Sobra el argumento «%1».").arg(parser.positionalArguments().first()));
    const auto isSet = [&parser](const char *name) {
        return parser.isSet(QString::fromLatin1(name));
    };
    // When an option is repeated, the parser's value() gives the last one; options that may be
    // repeated are read with values() instead.
    const auto value = [&parser](const char *name) {
        return parser.value(QString::fromLatin1(name));
    };
    // Help and version win over a missing action or a bad combination, but not over an argument
    // the parser has already refused.
    args.help = isSet("help");
    args.version = isSet("version");
    if (args.help || args.version)
        return args;

    int actions = 0;
    for (const auto &[name, action] :
         {std::pair{"list-ports", CliArgs::Action::ListPorts},
          std::pair{"read", CliArgs::Action::Read}, std::pair{"write", CliArgs::Action::Write},
          std::pair{"diff", CliArgs::Action::Diff}, std::pair{"journal", CliArgs::Action::Journal},
          std::pair{"journal-import", CliArgs::Action::ImportJournal}}) {
        const QString option = QString::fromLatin1(name);
        // A flag has no values, so isSet counts it once, however often it is given. An action with
        // a file counts each use: "--read a --read b" gives 2 and is refused below, where
        // otherwise the first file would be dropped silently.
        const qsizetype times =
            qMax<qsizetype>(parser.isSet(option) ? 1 : 0, parser.values(option).size());
        if (times == 0)
            continue;
        actions += int(times);
        args.action = action;
        if (action == CliArgs::Action::Read || action == CliArgs::Action::Write
            || action == CliArgs::Action::Diff || action == CliArgs::Action::ImportJournal)
            args.file = parser.value(option);
    }
    if (actions > 1)
        return failed(args, QStringLiteral("Solo se puede pedir una acción."));
    if (args.action == CliArgs::Action::None)
        return failed(args, QStringLiteral("Falta la acción: --list-ports, --read, --write, "
                                           "--diff, --journal o --journal-import."));
    // Read ahead of the remaining checks, so that a result returned with one of their errors still
    // says which output form was asked for.
    args.json = isSet("json");
    args.jsonLines = isSet("json-lines");
    if (args.json && args.jsonLines)
        return failed(args, QStringLiteral("--json y --json-lines no van juntos: elija uno."));
    if (args.action == CliArgs::Action::ListPorts)
        return args;

    // Two names of one device are told apart once the files are looked at.
    for (const QString &port : parser.values(QStringLiteral("port")))
        if (!args.ports.contains(port))
            args.ports << port;
    for (const QString &text : parser.values(QStringLiteral("tcp"))) {
        if (!valuesfile::isHostAndPort(text))
            return failed(args, QStringLiteral("--tcp: «%1» no es SERVIDOR:PUERTO.").arg(text));
        // Splits at the last colon, as "host:5000" into "host" and 5000. isHostAndPort must have
        // accepted the text first, because toUInt would turn a bad port into 0 without a word.
        const qsizetype colon = text.lastIndexOf(u':');
        const CliArgs::TcpModule module{text.left(colon), quint16(text.mid(colon + 1).toUInt())};
        bool known = false;
        // "Host:5000" and "host:5000" are one module; the first spelling is kept.
        for (const CliArgs::TcpModule &m : std::as_const(args.tcp))
            known = known || m.name().compare(module.name(), Qt::CaseInsensitive) == 0;
        if (!known)
            args.tcp << module;
    }
    args.all = isSet("all");
    args.valuesFile = value("values");
    args.sets = parser.values(QStringLiteral("set"));
    args.withPasswords = isSet("with-passwords");
    // Without the option, timeoutMs keeps its initial value. The upper limit of 3600 is allowed
    // and 0 is not; "2.5" becomes 2500 milliseconds.
    if (isSet("timeout")) {
        bool ok = false;
        const double seconds = value("timeout").toDouble(&ok);
        if (!ok || seconds <= 0 || seconds > 3600)
            return failed(args, QStringLiteral("--timeout: «%1» no es un número de "
                                               "segundos entre 0 y 3600.")
                                    .arg(value("timeout")));
        args.timeoutMs = int(seconds * 1000);
    }
    if (isSet("jobs")) {
        bool ok = false;
        const int jobs = value("jobs").toInt(&ok);
        // Since at least 1 is required, args.jobs tests true once the option is given, which the
        // two journal actions below use to refuse it.
        if (!ok || jobs < 1 || jobs > CliArgs::MaxJobs)
            return failed(args, QStringLiteral("--jobs: «%1» no es un número de módulos a la vez "
                                               "entre 1 y %2.")
                                    .arg(value("jobs"))
                                    .arg(CliArgs::MaxJobs));
        args.jobs = jobs;
    }
    if (isSet("journal-db")) {
        QString why;
        const std::optional<QString> address =
            Journal::checkDatabaseAddress(value("journal-db"), &why);
        // An empty result means the address was refused, with the reason in why. What is stored is
        // the address the check returned, not the text as typed.
        if (!address)
            return failed(args, QStringLiteral("--journal-db: %1.").arg(why));
        args.journalDatabase = *address;
    }
    // Unlike --timeout this has a lower limit of 0.1 seconds; "0.5" becomes 500 milliseconds.
    if (isSet("journal-wait")) {
        bool ok = false;
        const double seconds = value("journal-wait").toDouble(&ok);
        if (!ok || seconds < 0.1 || seconds > 3600)
            return failed(args, QStringLiteral("--journal-wait: «%1» no es un número de segundos "
                                               "entre 0,1 y 3600.")
                                    .arg(value("journal-wait")));
        args.journalWaitMs = int(seconds * 1000);
    }
    args.journalOptional = isSet("journal-optional");
    if (args.journalOptional && args.action != CliArgs::Action::Write)
        return failed(args, QStringLiteral("--journal-optional solo sirve con --write."));
    // True when the arguments themselves ask for modules. A values file is not counted, as it has
    // not been read yet and may or may not name ports.
    const bool modules = !args.ports.isEmpty() || !args.tcp.isEmpty() || args.all;

    // The options --imei, --since and --detail are asked of the parser, since they are copied into
    // args only for --journal, further down.
    if (args.action == CliArgs::Action::ImportJournal) {
        if (modules || !args.valuesFile.isEmpty() || !args.sets.isEmpty() || args.withPasswords
            || args.jobs || args.json || args.jsonLines || isSet("imei") || isSet("since")
            || isSet("detail"))
            return failed(args, QStringLiteral("--journal-import no habla con ningún módulo: solo "
                                               "admite --journal-db y --journal-wait."));
        return args;
    }
    // Both JSON forms are let through here, unlike for the import.
    if (args.action == CliArgs::Action::Journal) {
        if (modules || !args.valuesFile.isEmpty() || !args.sets.isEmpty() || args.withPasswords
            || args.jobs)
            return failed(args, QStringLiteral("--journal no habla con ningún módulo: solo "
                                               "admite --imei, --since, --detail, --journal-db "
                                               "y --json."));
        if (isSet("imei")) {
            args.imei = value("imei");
            // Fifteen digits, as every module says its own and a values file keys it.
            if (args.imei.size() != 15
                || std::any_of(args.imei.begin(), args.imei.end(),
                               [](QChar c) { return c < u'0' || c > u'9'; }))
                return failed(
                    args, QStringLiteral("--imei: «%1» no es un IMEI (15 cifras).").arg(args.imei));
        }
        args.detail = isSet("detail");
        if (isSet("since")) {
            const QString text = value("since");
            // The date must exist as well as fit the pattern: 30 February gives an invalid QDate
            // and is refused.
            const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                return failed(
                    args, QStringLiteral("--since: «%1» no es una fecha AAAA-MM-DD.").arg(text));
            args.since = date;
        }
        return args;
    }
    // Only read, write and diff get this far, because the other actions have returned.
    if (isSet("imei") || isSet("since") || isSet("detail"))
        return failed(args,
                      QStringLiteral("--imei, --since y --detail solo sirven con --journal."));
    // A write with a values file may go on without a module, as the file itself can name the
    // ports. loadCliInputs asks again once it has read the file.
    if (!modules && (args.action != CliArgs::Action::Write || args.valuesFile.isEmpty()))
        return failed(args, QStringLiteral("Falta el módulo (--port, --tcp, --all, o un archivo "
                                           "--values con los puertos)."));
    if (args.withPasswords && args.action != CliArgs::Action::Read)
        return failed(args, QStringLiteral("--with-passwords solo sirve con --read."));
    if (!args.sets.isEmpty() && args.action != CliArgs::Action::Write)
        return failed(args, QStringLiteral("--set solo sirve con --write."));
    if (!args.valuesFile.isEmpty() && args.action != CliArgs::Action::Write)
        return failed(args, QStringLiteral("--values solo sirve con --write."));
    for (const QString &set : std::as_const(args.sets)) {
        // Splits at the first equals sign, so any later one stays in the value: "12=a=b" gives 12
        // and "a=b".
        const qsizetype equals = set.indexOf(u'=');
        bool isNumber = false;
        const int tag = set.left(equals).toInt(&isNumber);
        // The test for a missing equals sign is needed: left(-1) returns the whole text, so a bare
        // "12" would pass as a number.
        if (equals < 0 || !isNumber || !ModuleConfig::has(tag))
            return failed(args, QStringLiteral("--set %1: se esperaba ETIQUETA=VALOR con una "
                                               "etiqueta de parámetro.")
                                    .arg(set));
        const QVariant parsed = configfile::valueFromText(tag, set.mid(equals + 1));
        // The TCP rule applies here only if --tcp was given. Modules that a values file adds over
        // TCP are not known yet; loadCliInputs checks the merged profile for them.
        const QString error = configfile::valueError(
            tag, parsed, QStringLiteral("--set %1").arg(tag), !args.tcp.isEmpty());
        if (!error.isEmpty())
            return failed(args, error);
        // The window's own rule for the field, in its words.
        const QString length = FieldRules::lengthError(tag, parsed.toString());
        if (!length.isEmpty())
            return failed(args, QStringLiteral("--set %1: %2.").arg(tag).arg(length));
        // Inserting replaces, so when a tag is set twice the last value counts. The profile holds
        // only these values until loadCliInputs puts the file's beneath them.
        args.profile.parameters.insert(tag, parsed);
    }
    return args;
}

// Expects the result of parseCliArgs and completes it in place. Files come first and the search
// for connected modules last, so a mistake in a file is reported whatever is plugged in.
void loadCliInputs(CliArgs &args)
{
    if (!args.error.isEmpty() || args.help || args.version
        || args.action == CliArgs::Action::ListPorts || args.action == CliArgs::Action::Journal
        || args.action == CliArgs::Action::ImportJournal)
        return;
    // Sets only the text; errorCode keeps its value except where findAll changes it.
    const auto fail = [&args](const QString &error) { args.error = error; };
    // One device reached by two names (a udev link and its node) counts once.
    QStringList seen;
    // Empties args.ports and refills it in the same order, keeping the name the user typed first
    // for each device.
    const QStringList named = std::exchange(args.ports, {});
    for (const QString &port : named) {
        const QString key = PortChoice::deviceKey(port);
        if (!seen.contains(key)) {
            seen << key;
            args.ports << port;
        }
    }
    // The modules plugged in, looked for once every other input is known good: no
    // module there is no fault of the arguments.
    const auto findAll = [&] {
        if (!args.all)
            return true;
        const QStringList found = PortChoice::modulePorts();
        if (found.isEmpty()) {
            fail(QStringLiteral("--all: no hay ningún módulo conectado."));
            // Gives this failure a code of its own, so that it can be told from a wrong argument.
            args.errorCode = CliArgs::NoModuleConnected;
            return false;
        }
        // Modules named with --port keep their place at the front, and the search adds only those
        // not yet listed.
        for (const QString &port : found)
            if (!seen.contains(PortChoice::deviceKey(port))) {
                seen << PortChoice::deviceKey(port);
                args.ports << port;
            }
        return true;
    };
    // The file of a read is not loaded, since it is where the result goes. The search runs before
    // the count because --all may find several modules: two found make the size 2, which is
    // refused.
    if (args.action == CliArgs::Action::Read) {
        if (!findAll())
            return;
        if (args.ports.size() + args.tcp.size() > 1)
            fail(args.tcp.isEmpty()
                     ? QStringLiteral("--read guarda un solo módulo: indique un solo --port.")
                     : QStringLiteral("--read guarda un solo módulo: indique un solo --port o "
                                      "un solo --tcp."));
        return;
    }

    // The --set values are put aside because loading the file replaces the whole profile. Laid
    // over it afterwards, they win: with 5=a set and a file holding 5=b and 6=c, the profile ends
    // with 5=a and 6=c.
    const QMap<int, QVariant> sets = args.profile.parameters;
    const configfile::Parsed parsed = configfile::load(args.file);
    if (!parsed.profile)
        return fail(parsed.error);
    args.profile = *parsed.profile;
    for (auto it = sets.begin(); it != sets.end(); ++it)
        args.profile.parameters.insert(it.key(), it.value());

    if (!args.valuesFile.isEmpty()) {
        const QString name = QFileInfo(args.valuesFile).fileName();
        QFile file(args.valuesFile);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("No se puede abrir %1: %2.")
                            .arg(args.valuesFile, filewords::openFailure(file, args.valuesFile)));
        // Tested before readAll, so an oversized file is not drawn into memory.
        if (file.size() > configfile::MaxFileSize)
            return fail(valuesfile::tooLarge(name));
        // The TCP flag reflects --tcp alone. A file that brings its own TCP modules is parsed
        // without that rule, and its rows are checked one by one below.
        const valuesfile::Parsed values =
            valuesfile::parse(file.readAll(), name, !args.tcp.isEmpty(), PortChoice::deviceKey);
        if (!values.error.isEmpty())
            return fail(values.error);
        args.valuesByImei = values.byImei;
        args.rows = values.rows;
        // A file keyed by port is itself a list of modules, so --tcp is refused, and --port too
        // unless --all is given. With --all the rows do not add modules; they stay in args.rows
        // for valuesRowForPort to match.
        if (!args.valuesByImei) {
            if (!args.ports.isEmpty() && !args.all)
                return fail(QStringLiteral("%1 ya nombra los módulos por su puerto: quite --port "
                                           "y --tcp.")
                                .arg(name));
            if (!args.tcp.isEmpty())
                return fail(QStringLiteral("%1 ya nombra los módulos por su puerto: quite --port "
                                           "y --tcp.")
                                .arg(name));
            if (!args.all) {
                // The file is the fleet: every row's module, USB and TCP mixed.
                args.fleet = true;
                for (const CliArgs::ValuesRow &row : std::as_const(args.rows)) {
                    if (row.key.startsWith(u'/')) {
                        // Not entered in seen, which matters only to findAll, and that adds
                        // nothing without --all.
                        args.ports << row.key;
                        continue;
                    }
                    // Only rows that go over TCP are held to its rule; a row for a device path has
                    // already moved on, so the same text may be accepted there.
                    const QString error = tcpRowError(row, name);
                    if (!error.isEmpty())
                        return fail(error + QStringLiteral(" (por TCP)"));
                    // The same split at the last colon as for --tcp.
                    const qsizetype colon = row.key.lastIndexOf(u':');
                    args.tcp << CliArgs::TcpModule{row.key.left(colon),
                                                   quint16(row.key.mid(colon + 1).toUInt())};
                }
            }
        }
    }
    // Over TCP the module would receive every character from U+0080 as '?'.
    if (!args.tcp.isEmpty()) {
        const QString error = tcpError(args.profile);
        if (!error.isEmpty())
            return fail(error + QStringLiteral(" (por TCP)"));
    }
    if (!findAll())
        return;
    // Reached, for example, by a write whose values file is keyed by IMEI: it supplies values but
    // names no port, so the modules must come from the arguments.
    if (args.ports.isEmpty() && args.tcp.isEmpty())
        return fail(QStringLiteral("Falta el módulo (--port, --tcp, --all, o un archivo "
                                   "--values con los puertos)."));
}
