/*
 * Parses one line of text into a ControlCommand and carries it out on a running module or on
 * stored settings. A single table gives the word, the kind, the argument shape and the usage text,
 * and it serves the parser, the error messages and the help list alike. Parsing finds the row by
 * its word, then checks the arguments according to the shape. The two applyControlCommand()
 * functions trust those checks and don't repeat them, so commands built by other means must keep
 * the same limits.
 */
#include "controlcommands.h"

#include "modulesim.h"

#include <QRegularExpression>

#include <array>

namespace {

using Kind = ControlCommand::Kind;

// The shape of what follows the word. Count and Millis both read one number and differ in the
// upper limit; Item must name a parameter or operator cell, and Text takes the rest of the line.
enum class Argument { None, OnOff, Count, Millis, Item, Text, JunkArgs };

struct Form {
    const char *word;
    Kind kind;
    Argument argument;
    // Syntax, then at least two spaces, then the explanation. The parser cuts at the first double
    // space to build its "uso:" message, so the syntax part itself must have single spaces only.
    const char *usage;
};

constexpr int MaxCount = 1'000'000;
constexpr int MaxMillis = 3'600'000;
// A period of 0 would make the report timer fire without pause.
constexpr int MinPeriod = 10;

// The size must match the number of rows. Too many rows don't compile; too few leave empty
// entries, which would print as blank lines in the help. The row order is the order of the help.
constexpr std::array<Form, 18> Forms{{
    {"silent", Kind::Silent, Argument::OnOff, "silent on|off   no contesta nada ni envía informes"},
    {"mute", Kind::Mute, Argument::OnOff,
     "mute on|off     obedece las peticiones sin contestar; los informes siguen"},
    {"drop", Kind::Drop, Argument::Count,
     "drop N          no devuelve el eco de las N escrituras siguientes"},
    {"garble", Kind::Garble, Argument::Count,
     "garble N        devuelve el eco de las N siguientes con otro valor"},
    {"refuse", Kind::Refuse, Argument::Item,
     "refuse DATO     contesta errprg a toda escritura de DATO (120, A1F)"},
    {"accept", Kind::Accept, Argument::Item, "accept DATO     deshace refuse"},
    {"split", Kind::Split, Argument::OnOff,
     "split on|off    envía cada línea en dos trozos, a 30 ms"},
    {"delay", Kind::Delay, Argument::Millis,
     "delay MS        contesta cada petición MS milisegundos tarde"},
    {"crlf", Kind::CrLf, Argument::OnOff,
     "crlf on|off     termina las líneas con CR LF en lugar de CR"},
    {"long", Kind::Long, Argument::Count,
     "long N          envía una línea de N caracteres que empieza por '+'"},
    {"junk", Kind::Junk, Argument::JunkArgs,
     "junk N [cr]     envía N bytes al azar, sin CR (o con un CR detrás)"},
    {"reports", Kind::Reports, Argument::OnOff,
     "reports on|off  informes de estado, como sp+Sinf / sp+Ninf"},
    {"gsm", Kind::Gsm, Argument::OnOff, "gsm on|off      líneas g>, como sp+Sgsm / sp+Ngsm"},
    {"uart", Kind::Uart, Argument::OnOff, "uart on|off     líneas u>, como sp+Suar / sp+Nuar"},
    {"period", Kind::Period, Argument::Millis, "period MS       tiempo entre informes de estado"},
    {"version", Kind::Version, Argument::Text,
     "version TEXTO   el texto de versión que contesta a sp+ver"},
    {"quit", Kind::Quit, Argument::None, "quit            termina el simulador"},
    {"help", Kind::Help, Argument::None, "help            esta lista"},
}};

// Gives nothing for text that isn't a whole number or lies outside low..high, both ends included.
std::optional<int> number(QStringView text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

QString controlCommandSummary()
{
    QString summary;
    for (const Form &form : Forms)
        summary += QStringLiteral("  ") + QString::fromUtf8(form.usage) + u'\n';
    return summary;
}

// Three results are possible: a command; an error text; or neither, for a blank line, which the
// caller can ignore.
ControlParse parseControlCommand(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const qsizetype gap = trimmed.indexOf(space);
    const QStringView word = gap < 0 ? trimmed : trimmed.left(gap);
    // Kept as typed for Text arguments. "version 1.2  beta" gives a rest of "1.2  beta" with both
    // spaces, while args holds the two words apart.
    const QStringView rest = gap < 0 ? QStringView() : trimmed.mid(gap).trimmed();
    const QStringList args = rest.toString().split(space, Qt::SkipEmptyParts);

    for (const Form &form : Forms) {
        // The comparison is exact, so "Silent on" is an unknown command.
        if (word != QLatin1StringView(form.word))
            continue;
        ControlCommand command;
        command.kind = form.kind;
        // For the "drop" row this leaves "uso: drop N".
        const QString usage = QStringLiteral("uso: ")
                              + QString::fromUtf8(form.usage).section(QStringLiteral("  "), 0, 0);
        const auto refuse = [&]() { return ControlParse{std::nullopt, usage}; };
        switch (form.argument) {
        case Argument::None:
            if (!args.isEmpty())
                return refuse();
            break;
        case Argument::OnOff:
            if (args.size() != 1 || (args[0] != u"on" && args[0] != u"off"))
                return refuse();
            command.on = args[0] == u"on";
            break;
        case Argument::Count:
        case Argument::Millis: {
            // Only "period" has a lower limit above 0: "period 5" is refused, but "delay 0" is
            // accepted and removes the delay.
            const bool period = form.kind == Kind::Period;
            const auto value = args.size() == 1
                                   ? number(args[0], period ? MinPeriod : 0,
                                            form.argument == Argument::Count ? MaxCount : MaxMillis)
                                   : std::nullopt;
            if (!value)
                return refuse();
            command.number = *value;
            break;
        }
        case Argument::JunkArgs: {
            // The test for emptiness comes first because args[0] must not be read from an empty
            // list. "junk 20 cr" gives number 20 with on set; another second word, or a third one,
            // is refused.
            const auto value = args.isEmpty() ? std::nullopt : number(args[0], 0, MaxCount);
            if (!value || args.size() > 2 || (args.size() == 2 && args[1] != u"cr"))
                return refuse();
            command.number = *value;
            command.on = args.size() == 2;
            break;
        }
        case Argument::Item:
            // A mistyped name is refused here, since the set of refused names would take it
            // without effect.
            if (args.size() != 1 || !ModuleSim::isItemName(args[0]))
                return refuse();
            command.text = args[0];
            break;
        case Argument::Text:
            if (rest.isEmpty())
                return refuse();
            command.text = rest.toString();
            break;
        }
        return {command, {}};
    }
    return {std::nullopt, QStringLiteral("orden desconocida «%1» (pruebe: help)").arg(word)};
}

void applyControlCommand(const ControlCommand &command, ModuleSim &module)
{
    // Computed for whichever kind comes; only Delay and Period use it.
    const std::chrono::milliseconds millis{command.number};
    switch (command.kind) {
    case Kind::Silent:
        module.setSilent(command.on);
        break;
    case Kind::Mute:
        module.setMute(command.on);
        break;
    case Kind::Drop:
        module.dropEchoes(command.number);
        break;
    case Kind::Garble:
        module.garbleEchoes(command.number);
        break;
    case Kind::Refuse:
        module.refuse(command.text);
        break;
    case Kind::Accept:
        module.accept(command.text);
        break;
    case Kind::Split:
        module.setSplitLines(command.on);
        break;
    case Kind::Delay:
        module.setReplyDelay(millis);
        break;
    case Kind::CrLf:
        module.setCrLf(command.on);
        break;
    case Kind::Long:
        module.sendLongLine(command.number);
        break;
    case Kind::Junk:
        module.sendJunk(command.number, command.on);
        break;
    case Kind::Reports:
        module.setReportsOn(command.on);
        break;
    case Kind::Gsm:
        module.setGsmReportsOn(command.on);
        break;
    case Kind::Uart:
        module.setUartReportsOn(command.on);
        break;
    case Kind::Period:
        module.setReportPeriod(millis);
        break;
    case Kind::Version:
        module.setVersionText(command.text);
        break;
    // Listed by name instead of under a default, so that a compiler which checks switches can warn
    // when a new Kind is missing here.
    case Kind::Quit:
    case Kind::Help:
        break;
    }
}

// Must agree with the overload above on each lasting setting, or modules created later would
// behave differently from those already running.
void applyControlCommand(const ControlCommand &command, SimSettings &settings)
{
    const std::chrono::milliseconds millis{command.number};
    switch (command.kind) {
    case Kind::Silent:
        settings.silent = command.on;
        break;
    case Kind::Mute:
        settings.mute = command.on;
        break;
    case Kind::Refuse:
        settings.refused.insert(command.text);
        break;
    case Kind::Accept:
        settings.refused.remove(command.text);
        break;
    case Kind::Split:
        settings.splitLines = command.on;
        break;
    case Kind::Delay:
        settings.replyDelay = millis;
        break;
    case Kind::CrLf:
        settings.crlf = command.on;
        break;
    case Kind::Period:
        settings.reportPeriod = millis;
        break;
    case Kind::Version:
        settings.versionText = command.text;
        break;
    // Drop, Garble, Long, Junk, the three report switches, Quit and Help end here and change
    // nothing. A new lasting command needs its own case, as nothing would point out its absence.
    default:
        break;
    }
}
