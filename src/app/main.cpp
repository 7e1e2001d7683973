#include "commandline.h"
#include "earlygreeting.h"
#include "principal.h"
#include "qtspanish.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-config"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ARDELO_VERSION));
    if (const auto exitCode = commandline::answerWithoutDisplay(argc, argv))
        return *exitCode;

    QApplication app(argc, argv);
    // The window's colours carry meaning (red fields, red and lime link panels);
    // Fusion paints every palette colour it is given, native styles do not.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installQtSpanish(app);

    StartOptions options = commandline::read(app);
    options.greetedPort = greetModuleEarly(options.port);
    TFPrincipal window(options);
    window.show();
    return app.exec();
}
