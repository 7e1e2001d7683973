// Time from "Programar" to the final handshake with all twelve parameters modified,
// against the simulated module on a pseudo-terminal answering at once. Compared with
// the floor: the 100 ms first tick plus the wire time of the twelve commands and
// their echoes at 115200 baud (11,520 bytes/s).
#include "linkselector.h"
#include "principal.h"
#include "programmingparts.h"
#include "twelveparameters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

QString startSimulator(QProcess &sim, const QString &program)
{
    sim.start(program,
              {QStringLiteral("--quiet"), QStringLiteral("--period"), QStringLiteral("60000")});
    if (!sim.waitForStarted(5000))
        return {};
    for (int i = 0; i < 100 && !sim.canReadLine(); ++i)
        sim.waitForReadyRead(50);
    const QString line = QString::fromUtf8(sim.readLine()).trimmed();
    return line.startsWith(u"PTY ") ? line.mid(4) : QString();
}

bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString simPath =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ARDELO_SIM_PATH);
    const int runs = argc > 2 ? atoi(argv[2]) : 10;
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());

    QProcess sim;
    const QString pty = startSimulator(sim, simPath);
    if (pty.isEmpty()) {
        std::fprintf(stderr, "the simulated module did not start\n");
        return 1;
    }

    StartOptions options;
    options.port = pty;
    QStringList commands; // outlives the window, which says goodbye on its way out
    TFPrincipal w(options);
    LinkSelector &lc = w.linkSelector();
    QObject::connect(&lc, &LinkSelector::requestSent,
                     [&](const QString &r, bool) { commands << r; });
    // The supervisor's first tick, 100 ms in, links the module and reads it back.
    if (!waitFor([&] {
            return w.linkSelector().moduleLink().state().sessionOpen()
                   && w.linkSelector().moduleLink().activity().kind()
                          == SessionActivity::Kind::Idle;
        }))
        return 1;

    ModuleConfig &values = w.programming().config();
    QList<qint64> times;
    qint64 wireBytes = 0;
    for (int run = 0; run < runs; ++run) {
        markTwelveParameters(values, run);

        commands.clear();
        QElapsedTimer t;
        t.start();
        w.programming().writeParameters();
        if (!waitFor(
                [&] {
                    return w.linkSelector().moduleLink().activity().kind()
                           != SessionActivity::Kind::Writing;
                },
                20000))
            return 1;
        times << t.elapsed();
        if (commands.size() != 13 || commands.last() != u"\rsp+ver\r") {
            std::fprintf(stderr, "unexpected traffic: %d commands\n", int(commands.size()));
            return 1;
        }
        wireBytes = 0;
        for (int i = 0; i < 12; ++i) {
            const QString &c = commands[i];
            // The echo is "+", name, ":", value, CR: the command less "\rsp" and with ':'.
            wireBytes += c.size() + (c.size() - 3);
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double floor = 100.0 + wireBytes * 1000.0 / 11520.0;
    std::printf("runs: %d\n", runs);
    std::printf("Programar to final handshake, 12 fields: median %.0f ms (min %lld, max %lld)\n",
                median, times.first(), times.last());
    std::printf("floor (100 ms + %lld bytes at 11,520 B/s): %.0f ms\n", wireBytes, floor);
    std::printf("ratio to the floor: %.2f\n", median / floor);
    sim.write("quit\n");
    sim.waitForFinished(3000);
    return 0;
}
