/*
 * Turns the arguments into start options, or prints an answer and ends the process. Two entry
 * points share one parser: the first scans the raw argument array and builds a core application
 * only if it finds a help or version word, the second runs on the application that already exists.
 * The first has to be called before that application is created, since Qt allows one application
 * object at a time. Bad arguments exit with 1, help and version with 0.
 */
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace commandline {

namespace {

// Qt's own help and messages are in English; the program's users read Spanish.
struct Parser {
    // Column where descriptions start: an indent of 2 plus names padded to 16. "--port <RUTA>"
    // takes 13 of those, so three spaces follow it.
    static constexpr int DescriptionAt = 18;

    // The options are declared below the parser, so they are added in the body, when all the
    // members have been built.
    Parser() { parser.addOptions({help, version, port}); }

    QString helpText() const
    {
        QString text =
            QStringLiteral("Uso: ardelo-config [opciones]\n"
                           "Configuración y supervisión del módulo de comunicación GPRS Ardelo.\n\n"
                           "Opciones:\n");
        for (const QCommandLineOption *option : {&help, &version, &port}) {
            // Two names at most: "-?" and "--help-all" are taken, not shown.
            QStringList names;
            for (const QString &name : option->names().mid(0, 2))
                names << (name.size() == 1 ? u'-' + name : QStringLiteral("--") + name);
            QString shown = names.join(QStringLiteral(", "));
            if (!option->valueName().isEmpty())
                shown += QStringLiteral(" <%1>").arg(option->valueName());
            // Within 80 columns, the description's lines under one another.
            QString line = QStringLiteral("  ") + shown.leftJustified(DescriptionAt - 2);
            for (const QString &word : option->description().split(u' ')) {
                // A line longer than the column already holds a word; without that test an
                // overlong first word would leave an empty line above it. A line of 70 takes a
                // word of 8 (70 + 1 + 8 = 79), while one of 9 wraps.
                if (line.size() > DescriptionAt && line.size() + 1 + word.size() > 79) {
                    text += line + u'\n';
                    line = QString(DescriptionAt, u' ');
                }
                line += (line.size() > DescriptionAt ? QStringLiteral(" ") : QString()) + word;
            }
            text += line + u'\n';
        }
        return text;
    }

    // Prints the help, the version or what is wrong with the arguments, and ends the
    // program; returns when the window is to start.
    void process(const QStringList &arguments)
    {
        // parse() only reports failure, where the parser's process() would print Qt's own message
        // and exit. Errors come first, so "--help --foo" exits with 1 and shows no help.
        if (!parser.parse(arguments)) {
            const QStringList unknown = parser.unknownOptionNames();
            const QString why = unknown.isEmpty()
                                    ? QStringLiteral("falta la ruta del puerto tras --port")
                                    : QStringLiteral("opción desconocida: %1%2")
                                          .arg(unknown.first().size() == 1 ? QStringLiteral("-")
                                                                           : QStringLiteral("--"),
                                               unknown.first());
            std::fputs(QStringLiteral("ardelo-config: %1 (ardelo-config --help dice cuáles "
                                      "hay).\n")
                           .arg(why)
                           .toLocal8Bit()
                           .constData(),
                       stderr);
            std::exit(1);
        }
        // Tested before the version, so "-v -h" prints the help.
        if (parser.isSet(help)) {
            std::fputs(helpText().toLocal8Bit().constData(), stdout);
            std::exit(0);
        }
        if (parser.isSet(version)) {
            std::fputs("ardelo-config " ARDELO_VERSION "\n", stdout);
            std::exit(0);
        }
    }

    QCommandLineParser parser;
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?"),
                                   QStringLiteral("help-all")},
                                  QStringLiteral("Muestra esta ayuda.")};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Muestra la versión.")};
    const QCommandLineOption port{
        QStringLiteral("port"),
        QStringLiteral("Usa este puerto serie (nombre o ruta, p. ej. un pseudo-terminal) en "
                       "lugar del guardado."),
        QStringLiteral("RUTA")};
};

// Compares whole words, before any parser exists, so the list must follow the names given to the
// two options above. Joined letters such as "-hv" do not match and are left to the full parser.
bool isHelpOrVersion(const char *argument)
{
    for (const char *word : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
        if (std::strcmp(argument, word) == 0)
            return true;
    }
    return false;
}

} // namespace

std::optional<int> answerWithoutDisplay(int &argc, char **argv)
{
    bool asked = false;
    // Starts at 1 to skip the program's name, and stops at "--", after which words are no longer
    // options.
    for (int i = 1; i < argc && !asked; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        asked = isHelpOrVersion(argv[i]);
    }
    if (!asked)
        return std::nullopt;
    // Qt keeps a reference to argc, which is why this function takes it by reference.
    QCoreApplication core(argc, argv);
    Parser options;
    options.process(QCoreApplication::arguments());
    return 0;
}

StartOptions read(const QCoreApplication &app)
{
    Parser options;
    options.process(app.arguments());
    StartOptions start;
    // Empty when the option was not given; if it is repeated, the last value counts.
    start.port = options.parser.value(options.port);
    return start;
}

} // namespace commandline
