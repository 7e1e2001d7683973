#include "principal.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The window's colours carry meaning (red fields, red and lime link panels);
    // Fusion paints every palette colour it is given, native styles do not.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    TFPrincipal window;
    window.show();
    return app.exec();
}
