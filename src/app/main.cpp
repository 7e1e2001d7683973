#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Módulo de comunicación GPRS para TEXECOM PREMIER"));
    window.show();
    return app.exec();
}
