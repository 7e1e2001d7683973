// What the module's traffic costs the program while it talks without pause, for a
// whole hour: a realistic stream of module lines (status reports, version reply,
// read-back lines, Uart and Gsm reports, each ended by CR) goes through the serial
// receive path (LineAssembler, the reply router, the status screen) and into the
// real traffic trace, set up as on the console page and shown offscreen.
//
// An hour of wire data at 115200 baud (11,520 bytes/s) is fed in 64-byte reads, as
// fast as the process can take it. The trace is brought up to date and the event
// loop run (layout, scrolling, painting) every 200 ms of wire time, as the trace's
// flush timer would. Process CPU time / wire time = the share of one core the
// program needs at full wire rate. The heap in use (glibc mallinfo2) is read every
// simulated minute: once the trace holds its limit of lines it must stay flat.
// Then ten minutes more with the log file on (all threads' CPU counted), and the
// same without the trace, for comparison.
//
// Run: ./build/bench/bench_trace [minutes]   (default 60)
#include "fonts.h"
#include "gauge.h"
#include "lineassembler.h"
#include "moduletraffic.h"
#include "recordingside.h"
#include "replyrouter.h"
#include "requestchannel.h"
#include "statusscreen.h"
#include "tracecolours.h"
#include "tracelog.h"
#include "traceview.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr double WireBytesPerSecond = 11520.0; // 115200 baud, 8N1
constexpr int ReadSize = 64;                   // what one serial read typically hands over
constexpr int FlushEveryBytes = int(WireBytesPerSecond * TraceFlushIntervalMs / 1000);

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// The console page (the trace and the event log) as the window lays it out, shown
// offscreen so that it really lays out and paints; the status screen's controls sit
// on their own page, hidden behind it as while the user watches the traffic.
struct Page {
    QWidget window;
    QWidget statusPage;
    TraceView *trace = new TraceView(&window);
    LineView *log = new LineView(&window);
    ModuleStatus moduleStatus;
    std::unique_ptr<StatusScreen> screen;

    Page()
    {
        window.setFont(toolkitFont(Face::Tahoma, 8));
        window.resize(588, 337);
        trace->setGeometry(1, 94, 269, 240);
        trace->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        trace->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        log->setGeometry(272, 1, 314, 335);
        log->setLineLimit(TraceView::DefaultLineLimit); // as the window bounds it
        log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        log->setFont(toolkitFont(Face::MsSansSerif, 8));

        StatusScreenWidgets w;
        auto label = [this] { return new QLabel(&statusPage); };
        for (QLabel *&l : w.LEst)
            l = label();
        w.LLocActual = label();
        w.LGPRS = label();
        w.LIP = label();
        w.GCobertura = new Gauge(&statusPage);
        w.GCobertura->setRange(0, 9);
        w.LCob = label();
        w.LAlim = label();
        w.LEstat = label();
        for (QWidget *&p : w.pictures)
            p = label();
        w.MInformacio = log;
        moduleStatus.setGprsPort(QStringLiteral("5000"));
        screen = std::make_unique<StatusScreen>(w, moduleStatus);
        window.show();
        settle();
    }

    // What the event loop does while the module is heard: deferred layout, the
    // scroll to the end, painting.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

// Hands `wire` to the receive path in serial-read sized pieces, bringing the trace
// up to date every TraceFlushIntervalMs of wire time, until `enough` says so.
qsizetype feed(Page &page, LineAssembler &assembler, const QByteArray &wire,
               const std::function<bool()> &enough = {})
{
    qsizetype at = 0;
    qsizetype sinceFlush = 0;
    while (at < wire.size() && !(enough && enough())) {
        const qsizetype n = qMin<qsizetype>(ReadSize, wire.size() - at);
        assembler.bytesArrived(QByteArrayView(wire).sliced(at, n));
        at += n;
        if ((sinceFlush += n) >= FlushEveryBytes) {
            flushTrace(page.trace);
            Page::settle();
            sinceFlush = 0;
        }
    }
    flushTrace(page.trace);
    Page::settle();
    return at;
}

struct Run {
    qsizetype fed = 0;
    double cpu = 0;
    int traceEntries = 0;
    QList<size_t> heapPerMinute; // after each simulated minute
    qint64 logBytes = 0;
};

// `minutes` of the stream, wired as the window wires the serial link; without the
// trace only the receive path and the status screen; with `logPath` the log file
// records every trace line.
Run measure(const QByteArray &round, int minutes, bool withTrace, const QString &logPath = {})
{
    Page page;
    Run run;
    TraceLog log;
    if (!logPath.isEmpty()) {
        log.start(logPath);
        QObject::connect(page.trace, &TraceView::recorded, &log, &TraceLog::add);
    }
    RecordingSide side; // nothing is sent: the module only talks
    RequestSender sender(&side);
    RequestChannel requests(sender, SessionClock::system());
    QObject::connect(&requests, &RequestChannel::statusReport,
                     [&](const QString &line) { page.screen->Llegir_Inf(line); });
    LineAssembler assembler(
        [&](TraceKind kind, const QString &text) {
            ++run.traceEntries;
            if (withTrace)
                Escriure_REPortserie(page.trace, traceColour(kind), text);
        },
        [&](const QString &line) { requests.route(line, LinkKind::Serial, true); });

    const auto minuteBytes = qsizetype(60 * WireBytesPerSecond);
    const QByteArray wire = round.repeated(int(minuteBytes / round.size()) + 1).left(minuteBytes);
    // Fonts, glyphs and the first layout are set up once per run, not per line.
    feed(page, assembler, round);
    run.traceEntries = 0;

    const double start = cpuSeconds();
    for (int minute = 0; minute < minutes; ++minute) {
        run.fed += feed(page, assembler, wire);
        // What the log has been handed is written before the minute counts as over.
        if (!logPath.isEmpty())
            log.sync();
        run.heapPerMinute << heapInUse();
    }
    run.cpu = cpuSeconds() - start;
    if (!logPath.isEmpty()) {
        log.stop();
        run.logBytes = QFileInfo(logPath).size();
        for (int n = 1; n <= TraceLog::DefaultKeep; ++n)
            run.logBytes += QFileInfo(logPath + u'.' + QString::number(n)).size();
    }
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int minutes =
        argc > 1 ? qMax(qEnvironmentVariableIsSet("PROFILE") ? 1 : 11, atoi(argv[1])) : 60;
    const QByteArray round = moduleRound();

    const Run full = measure(round, minutes, true);
    const Run bare = measure(round, 10, false);
    QTemporaryDir folder;
    const Run logged = measure(round, 10, true, folder.filePath(QStringLiteral("trafico.log")));

    const auto share = [](const Run &run) {
        return 100.0 * run.cpu / (double(run.fed) / WireBytesPerSecond);
    };
    std::printf("wire time:        %d min at 11,520 bytes/s, %d-byte reads, trace flushed every "
                "%d bytes\n",
                minutes, ReadSize, FlushEveryBytes);
    std::printf("trace entries:    %d (%.0f a second)\n", full.traceEntries,
                full.traceEntries / (minutes * 60.0));
    std::printf("CPU per second of wire time (share of a core):\n");
    std::printf("  trace shown:    %.2f %%\n", share(full));
    std::printf("  no trace:       %.2f %%\n", share(bare));
    std::printf("  trace and log:  %.2f %%   (the log file adds %.2f %%; %lld bytes written "
                "in 10 min)\n",
                share(logged), share(logged) - share(full),
                static_cast<long long>(logged.logBytes));
    std::printf("heap in use, by simulated minute (MB):");
    for (int m = 0; m < full.heapPerMinute.size(); ++m)
        if (m % 5 == 4 || m == 0 || qEnvironmentVariableIsSet("HEAP_EVERY_MINUTE"))
            std::printf(" %d:%.1f", m + 1, full.heapPerMinute[m] / 1048576.0);
    std::printf("\n");
    const double at10 = double(full.heapPerMinute.value(9, full.heapPerMinute.first()));
    const double atEnd = double(full.heapPerMinute.last());
    const double growth = 100.0 * (atEnd - at10) / at10;
    std::printf("growth from minute 10 to minute %d: %.1f %%   (goal: under 5 %%)  %s\n", minutes,
                growth, growth < 5.0 ? "ok" : "OVER");
    // The text layouts Qt keeps for the trace's paragraphs come and go in waves of a
    // few megabytes, so two single minutes can land on different sides of a wave: the
    // highest reading of each half of the run says whether the heap still grows.
    if (full.heapPerMinute.size() >= 20) {
        const qsizetype half = (full.heapPerMinute.size() + 9) / 2;
        const auto peak = [&full](qsizetype from, qsizetype to) {
            return double(*std::max_element(full.heapPerMinute.begin() + from,
                                            full.heapPerMinute.begin() + to));
        };
        const double early = peak(9, half), late = peak(half, full.heapPerMinute.size());
        std::printf("highest heap, minutes 10-%lld: %.1f MB, minutes %lld-%d: %.1f MB: %+.1f %%\n",
                    static_cast<long long>(half), early / 1048576.0,
                    static_cast<long long>(half + 1), minutes, late / 1048576.0,
                    100.0 * (late - early) / early);
    }
    return 0;
}
