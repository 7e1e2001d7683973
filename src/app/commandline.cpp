#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

namespace commandline {

namespace {

struct Parser {
    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Configuración y supervisión del módulo de comunicación GPRS Ardelo."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(port);
    }

    QCommandLineParser parser;
    const QCommandLineOption port{
        QStringLiteral("port"),
        QStringLiteral("Usa este puerto serie (nombre o ruta, p. ej. un pseudo-terminal) en "
                       "lugar del guardado."),
        QStringLiteral("PATH")};
};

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
    for (int i = 1; i < argc && !asked; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        asked = isHelpOrVersion(argv[i]);
    }
    if (!asked)
        return std::nullopt;
    QCoreApplication core(argc, argv);
    Parser options;
    // Prints the help or the version and exits; prints what is wrong and exits with 1.
    options.parser.process(core);
    return 0;
}

StartOptions read(const QCoreApplication &app)
{
    Parser options;
    options.parser.process(app);
    StartOptions start;
    start.port = options.parser.value(options.port);
    return start;
}

} // namespace commandline
