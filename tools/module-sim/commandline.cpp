#include "commandline.h"

#include "controlcommands.h"
#include "modulesim.h"
#include "parameterstore.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

constexpr int UsageError = 2;

QString description()
{
    return QStringLiteral(
               "A simulated Ardelo GPRS module for tests, demos and practice without hardware.\n"
               "\n"
               "By default it opens a pseudo-terminal and prints one line \"PTY <slave path>\";\n"
               "with --tcp it also listens on 127.0.0.1 and prints \"TCP 127.0.0.1:<port>\"\n"
               "(PTY first when both). Each connection (the pty, every TCP client) is a\n"
               "module of its own that starts with these options; all share the parameters\n"
               "and the operator table, so a value written over one is read over another.\n"
               "\n"
               "It answers sp+ver, sp+1xx, sp+Axx, sp+<item>=<value> (echo or errprg),\n"
               "sp+Sinf/Ninf, sp+Sgsm/Ngsm, sp+Suar/Nuar, sp+tst and mv=<AT command>.\n"
               "Any other sp+ word is answered \"+err\"; other requests are ignored.\n"
               "\n"
               "Commands read from standard input, one per line, for every live connection\n"
               "(settings, not one-shot faults, also reach later TCP clients):\n")
           + controlCommandSummary()
           + QStringLiteral(
               "It keeps running when standard input ends; quit, SIGINT or SIGTERM end it\n"
               "with exit code 0. Exit code 1: the pty or the port could not be opened;\n"
               "2: bad options.");
}

std::optional<int> intValue(const QCommandLineParser &parser, const QString &name, int low,
                            int high, QString &error)
{
    if (!parser.isSet(name))
        return std::nullopt;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < low || value > high) {
        error = QStringLiteral("--%1 wants a number from %2 to %3").arg(name).arg(low).arg(high);
        return std::nullopt;
    }
    return value;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the program's version."));
    parser.addOption(version);
    const auto opt = [&parser](const QString &name, const QString &text,
                               const QString &valueName = QString()) {
        parser.addOption(QCommandLineOption(name, text, valueName));
    };
    opt(QStringLiteral("tcp"),
        QStringLiteral("Also listen on 127.0.0.1:PORT (0 picks a free port)."),
        QStringLiteral("PORT"));
    opt(QStringLiteral("no-pty"), QStringLiteral("Open no pseudo-terminal (needs --tcp)."));
    opt(QStringLiteral("tcp-fleet"),
        QStringLiteral("N modules in this one process, no pty: each listens on a free port of "
                       "127.0.0.1 (one \"TCP 127.0.0.1:<port>\" line each, in order) with its "
                       "own memory and its own IMEI (356000100000000 + its index, with a valid "
                       "check digit, or --imei's first 14 digits + its index). Settings and "
                       "commands reach them all."),
        QStringLiteral("N"));
    opt(QStringLiteral("version-text"), QStringLiteral("Version text answered to sp+ver."),
        QStringLiteral("TEXT"));
    opt(QStringLiteral("period"), QStringLiteral("Milliseconds between status reports (2000)."),
        QStringLiteral("MS"));
    opt(QStringLiteral("sms-code"), QStringLiteral("The module's 4-digit SMS code at start."),
        QStringLiteral("CODE"));
    opt(QStringLiteral("silent"), QStringLiteral("Answer nothing."));
    opt(QStringLiteral("drop-echoes"), QStringLiteral("Do not echo the first N writes."),
        QStringLiteral("N"));
    opt(QStringLiteral("hang-up-on-write"),
        QStringLiteral("Store the Nth write, then close its connection (TCP) or the pty "
                       "instead of echoing it."),
        QStringLiteral("N"));
    opt(QStringLiteral("garble-echoes"),
        QStringLiteral("Echo the first N writes with a wrong value."), QStringLiteral("N"));
    opt(QStringLiteral("refuse"),
        QStringLiteral(
            "Answer errprg to every write of ITEM (a tag or a cell like A1F); repeatable."),
        QStringLiteral("ITEM"));
    opt(QStringLiteral("split"), QStringLiteral("Send every line in two writes, 30 ms apart."));
    opt(QStringLiteral("delay"), QStringLiteral("Answer every request MS milliseconds late."),
        QStringLiteral("MS"));
    opt(QStringLiteral("imei"), QStringLiteral("The IMEI the identity report gives (15 digits)."),
        QStringLiteral("IMEI"));
    opt(QStringLiteral("identity-late"),
        QStringLiteral("Leave the identity report out when reports are switched on: it comes "
                       "two report periods later."));
    opt(QStringLiteral("crlf"), QStringLiteral("End lines with CR LF instead of CR."));
    opt(QStringLiteral("seed"), QStringLiteral("Seed for the wandering values and junk bytes."),
        QStringLiteral("N"));
    opt(QStringLiteral("quiet"), QStringLiteral("No notices on standard error."));
    opt(QStringLiteral("verbose"),
        QStringLiteral("Log every request and reply line on standard error (secrets masked)."));

    const auto fail = [](const QString &message) {
        return CommandLine{std::nullopt, UsageError, message};
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help))
        return CommandLine{std::nullopt, 0, parser.helpText()};
    if (parser.isSet(version))
        return CommandLine{std::nullopt, 0, QStringLiteral("ardelo-sim " ARDELO_VERSION)};
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: ") + parser.positionalArguments().first());

    SimOptions options;
    QString error;
    if (const auto port = intValue(parser, QStringLiteral("tcp"), 0, 65535, error))
        options.tcpPort = quint16(*port);
    options.pty = !parser.isSet(QStringLiteral("no-pty"));
    if (const auto fleet = intValue(parser, QStringLiteral("tcp-fleet"), 1, 100'000, error)) {
        if (options.tcpPort)
            return fail(QStringLiteral("--tcp-fleet and --tcp do not go together"));
        options.fleet = *fleet;
        options.pty = false;
    }
    if (const auto period = intValue(parser, QStringLiteral("period"), 10, 3'600'000, error))
        options.settings.reportPeriod = std::chrono::milliseconds(*period);
    if (const auto delay = intValue(parser, QStringLiteral("delay"), 0, 3'600'000, error))
        options.settings.replyDelay = std::chrono::milliseconds(*delay);
    options.dropEchoes =
        intValue(parser, QStringLiteral("drop-echoes"), 0, 1'000'000, error).value_or(0);
    options.hangUpOnWrite =
        intValue(parser, QStringLiteral("hang-up-on-write"), 0, 1'000'000, error).value_or(0);
    options.garbleEchoes =
        intValue(parser, QStringLiteral("garble-echoes"), 0, 1'000'000, error).value_or(0);
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        const uint seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            error = QStringLiteral("--seed wants a number");
        options.seed = seed;
    }
    if (!error.isEmpty())
        return fail(error);

    if (!options.pty && !options.tcpPort && !options.fleet)
        return fail(QStringLiteral("--no-pty leaves nothing to talk on: add --tcp PORT"));
    if (parser.isSet(QStringLiteral("version-text")))
        options.settings.versionText = parser.value(QStringLiteral("version-text"));
    if (parser.isSet(QStringLiteral("sms-code"))) {
        options.smsCode = parser.value(QStringLiteral("sms-code"));
        if (!ParameterStore::accepts(ParameterStore::SmsCodeTag, options.smsCode))
            return fail(QStringLiteral("--sms-code wants exactly 4 digits"));
    }
    for (const QString &item : parser.values(QStringLiteral("refuse"))) {
        if (!ModuleSim::isItemName(item))
            return fail(QStringLiteral("--refuse: no parameter or operator cell is named ") + item);
        options.settings.refused.insert(item);
    }
    options.settings.silent = parser.isSet(QStringLiteral("silent"));
    options.settings.splitLines = parser.isSet(QStringLiteral("split"));
    options.settings.crlf = parser.isSet(QStringLiteral("crlf"));
    options.settings.identityLate = parser.isSet(QStringLiteral("identity-late"));
    if (parser.isSet(QStringLiteral("imei"))) {
        options.settings.imei = parser.value(QStringLiteral("imei"));
        static const QRegularExpression digits(QStringLiteral("^[0-9]{15}$"));
        if (!digits.match(options.settings.imei).hasMatch())
            return fail(QStringLiteral("--imei wants 15 digits"));
    }
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    if (options.quiet && options.verbose)
        return fail(QStringLiteral("--quiet and --verbose do not go together"));
    return CommandLine{options, 0, {}};
}
