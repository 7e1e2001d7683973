// The cable pulled while linked: the program's CPU over the 4 s after the far end of
// its pseudo-terminal closes. A port left open on a hung-up pty raises an error for
// every turn of the event loop; this shows whether anything still spins.
//   bench_unplug            (offscreen unless QT_QPA_PLATFORM says otherwise)
// Prints the share of one core used in those 4 s and the state the window ended in.

#include "principal.h"
#include "statuspanels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The event loop as the program runs it: waiting for events, not polling.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());

    // The module's end of the cable: it answers the version handshake, nothing else.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "bench_unplug: no pseudo-terminal\n");
        return 1;
    }
    auto *module = new QSocketNotifier(master, QSocketNotifier::Read);
    QByteArray heard;
    QObject::connect(module, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            return;
        heard.append(buffer, n);
        while (heard.contains("sp+ver\r")) {
            heard.remove(0, heard.indexOf("sp+ver\r") + 7);
            const char reply[] = "+ver:ArdeloTex GPRS Ver 2.07:SIM\r";
            if (::write(master, reply, sizeof reply - 1) < 0)
                return;
        }
    });

    StartOptions options;
    options.port = QString::fromLocal8Bit(ptsname(master));
    TFPrincipal window(options);
    window.show();
    StatusPanels *bar = window.ui().SBEstat;
    for (int waited = 0; bar->panelText(0) != QStringLiteral("CONECTADO") && waited < 15000;
         waited += 100)
        runFor(100);
    if (bar->panelText(0) != QStringLiteral("CONECTADO")) {
        std::fprintf(stderr, "bench_unplug: the window did not link\n");
        return 1;
    }
    runFor(500);

    delete module;
    ::close(master); // the cable is pulled
    const double before = cpuSeconds();
    QElapsedTimer spell;
    spell.start();
    runFor(4000);
    const double used = cpuSeconds() - before;
    const double share = 100.0 * used / (spell.elapsed() / 1000.0);
    std::printf("cpu_after_unplug_percent %.2f\n", share);
    std::printf("status \"%s\"\n", qPrintable(bar->panelText(0)));
    return 0;
}
