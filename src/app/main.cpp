#include "commandline.h"
#include "earlygreeting.h"
#include "principal.h"

#include <QApplication>
#include <QStyleFactory>
#include <QElapsedTimer>
#include <QTimer>
#include <QFontDatabase>
#include <cstdio>
static QElapsedTimer T; static void mark(const char*w){std::fprintf(stderr,"T %s %lld\n",w,(long long)T.elapsed());}

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-config"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ARDELO_VERSION));
    if (const auto exitCode = commandline::answerWithoutDisplay(argc, argv))
        return *exitCode;

    T.start();
    QApplication app(argc, argv);
    mark("app");
    // The window's colours carry meaning (red fields, red and lime link panels);
    // Fusion paints every palette colour it is given, native styles do not.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    mark("style");
    if (qEnvironmentVariableIsSet("ARDELO_FONTDB")) { (void)QFontDatabase::families(); mark("fontdb"); }
    StartOptions options = commandline::read(app);
    options.greetedPort = greetModuleEarly(options.port);
    mark("greet");
    TFPrincipal window(options);
    mark("built");
    window.show();
    mark("shown");
    QTimer::singleShot(0,[]{mark("loop");});
    return app.exec();
}
