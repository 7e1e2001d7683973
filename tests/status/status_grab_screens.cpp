// Saves pictures of the status screen and the console page as the simulated module
// fills them, for a look at the result: nothing clipped, the console reachable.
//   status_grab_screens [output folder]
// Run it under xvfb-run for the real X11 look, or with QT_QPA_PLATFORM=offscreen.
#include "consolecontroller.h"
#include "gauge.h"
#include "principal.h"
#include "simprocess.h"
#include "traceview.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <functional>

namespace {

void save(QWidget *widget, const QString &folder, const char *name)
{
    const QString path = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png"));
    widget->grab().save(path);
    printf("%s\n", qPrintable(path));
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void runFor(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");

    SimProcess sim;
    const QString pty =
        sim.start({QStringLiteral("--period"), QStringLiteral("10000"), QStringLiteral("--quiet")});
    if (pty.isEmpty()) {
        fprintf(stderr, "the simulated module did not start\n");
        return 1;
    }
    StartOptions options;
    options.port = pty;
    TFPrincipal window(options);
    window.show();
    if (!waitFor([&window] { return window.linkSelector().moduleLink().state().sessionOpen(); },
                 30000)) {
        fprintf(stderr, "no link to the simulated module\n");
        return 1;
    }
    sim.command("period 150");
    const PrincipalUi &u = window.ui();
    waitFor([&u] { return u.LAlim->text() != QStringLiteral("--"); }, 10000);
    runFor(2500);
    save(&window, folder, "status_screen");
    // The coverage and supply history, opened from the gauge.
    runFor(6000);
    QTest::mouseClick(u.GCobertura, Qt::LeftButton);
    runFor(300);
    save(&window, folder, "status_history");
    u.BBSortirHist->click();

    u.BBUSB->click();
    u.BUart->click();
    u.BGsm->click();
    u.EEnviarArdelo->setText(QStringLiteral("tst"));
    u.EEnviarModul->setText(QStringLiteral("AT+CSQ"));
    u.BEnviarModul->click();
    runFor(3000);
    save(&window, folder, "console_after_com");
    // The trace's own menu is a popup of its own; the find bar is on the page.
    u.REPortserie->openFind();
    u.REPortserie->findBar()->setText(QStringLiteral("uart"));
    runFor(300);
    save(&window, folder, "console_find");
    return 0;
}
