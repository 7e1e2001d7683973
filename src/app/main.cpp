#include "earlygreeting.h"
#include "principal.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ardelo-config"));
    // The window's colours carry meaning (red fields, red and lime link panels);
    // Fusion paints every palette colour it is given, native styles do not.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Configuración y supervisión del módulo de comunicación GPRS Ardelo."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Usa este puerto serie (nombre o ruta, p. ej. un pseudo-terminal) en lugar del guardado."),
        QStringLiteral("PATH"));
    parser.addOption(portOption);
    parser.process(app);

    StartOptions options;
    options.port = parser.value(portOption);
    options.greetedPort = greetModuleEarly(options.port);
    TFPrincipal window(options);
    window.show();
    return app.exec();
}
