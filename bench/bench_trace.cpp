// What the module's traffic costs the program while it talks without pause: a
// realistic stream of module lines (status reports, version reply, read-back lines,
// Uart and Gsm reports, each ended by CR) goes through the serial receive path
// (LineAssembler, the reply router, the status screen) and into the real traffic
// trace, set up as on the console page and shown offscreen.
//
// CPU: 60 s worth of wire data at 115200 baud (11,520 bytes/s) is fed in 64-byte
// reads, as fast as the process can take it. The trace is brought up to date and
// the event loop run (layout, scrolling, painting) every 200 ms of wire time, as
// the trace's flush timer would. Process CPU time / wire time = the share of one
// core the program needs at full wire rate.
// Memory: heap in use (glibc mallinfo2) grown by a fresh trace per line shown.
//
// Run: ./build/bench/bench_trace
#include "fonts.h"
#include "gauge.h"
#include "lineassembler.h"
#include "linkstate.h"
#include "replyrouter.h"
#include "statusscreen.h"
#include "tracewriter.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr double WireBytesPerSecond = 11520.0; // 115200 baud, 8N1
constexpr int ReadSize = 64;                   // what one serial read typically hands over
constexpr int FlushEveryBytes = int(WireBytesPerSecond * TraceFlushIntervalMs / 1000);
constexpr double WireSeconds = 60.0;
constexpr int MemoryLines = 20000;

// One round of what the module says, as the simulated module says it: reports
// switched on, the status rotation with its events, a version reply, a read-back,
// modem answers and Uart reports.
QByteArray moduleRound()
{
    const char *lines[] = {
        "+inff:#1Telemod#2TM-900#3TM900R11A04#4356000000000017#58934070000000000017#6Movistar#",
        "+infv:#15#27#32B4F#41A3C#5192.0.2.45",
        "+infc:#1B4#25#31#40#51#60#",
        "+inft:Polling CRA enviado",
        "u>RX central: polling",
        "u>TX central: ACK",
        "+ver:ArdeloTex GPRS Ver 2.07:SIM",
        "+inff:#1Telemod#2TM-900#3TM900R11A04#4356000000000017#58934070000000000017#6Movistar#",
        "+infv:#15#26#32B4F#41A3C#5192.0.2.45",
        "+infc:#1B2#25#30#41#50#61#",
        "+inft:Conectado con CRA",
        "g>+CSQ: 25,0",
        "g>OK",
        "g>Telemod TM-900",
        "g>OK",
        "g>+CREG: 0,1",
        "g>OK",
        "+100:7",
        "+120:10001",
        "+130:2",
        "+131:192.0.2.10/5000",
        "+132:123456",
        "+133:10",
        "+140:2",
        "+141:198.51.100.20/9000",
        "+142:1234",
        "+143:30",
        "+144:1",
        "+180:1234",
        "+1xx:ok",
        "u>RX central: evento 1/3",
        "+inft:Transmision a CRA correcta",
        "+tst:ok",
        "u>Test UART correcto",
    };
    QByteArray round;
    for (const char *line : lines)
        round += QByteArray(line) + '\r';
    return round;
}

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
    QPlainTextEdit *log = new QPlainTextEdit(&window);
    QString moduleIP;
    QString modulePort = QStringLiteral("5000");
    std::unique_ptr<StatusScreen> screen;

    Page()
    {
        window.setFont(toolkitFont(Face::Tahoma, 8));
        window.resize(588, 337);
        trace->setGeometry(1, 94, 269, 240);
        trace->setLineWrapMode(QPlainTextEdit::NoWrap);
        trace->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        trace->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        log->setGeometry(272, 1, 314, 335);
        log->setReadOnly(true);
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
        screen = std::make_unique<StatusScreen>(w, moduleIP, modulePort);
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
        assembler.ComPortRxChar(QByteArrayView(wire).sliced(at, n));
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
};

// Process CPU time for WireSeconds of the stream, wired as the window wires the
// serial link; without the trace, only the receive path and the status screen.
Run measureCpu(const QByteArray &round, bool withTrace)
{
    Page page;
    LinkState link;
    Run run;
    ReplyConsumers consumers;
    consumers.Llegir_Inf = [&] { page.screen->Llegir_Inf(link.ReplyLine); };
    LineAssembler assembler(
        link,
        [&](int colour, const QString &text) {
            ++run.traceEntries;
            if (withTrace)
                Escriure_REPortserie(page.trace, colour, text);
        },
        [&](const QString &line) { routeReplyLine(link, line, consumers, LinkKind::Serial); });

    const auto wireBytes = qsizetype(WireSeconds * WireBytesPerSecond);
    const QByteArray wire = round.repeated(int(wireBytes / round.size()) + 1).left(wireBytes);
    // Fonts, glyphs and the first layout are set up once per run, not per line.
    feed(page, assembler, round);
    run.traceEntries = 0;

    const double start = cpuSeconds();
    run.fed = feed(page, assembler, wire);
    run.cpu = cpuSeconds() - start;
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray round = moduleRound();
    const int lineCount = int(round.count('\r'));

    const Run full = measureCpu(round, true);
    const Run bare = measureCpu(round, false);

    // Heap per trace line, in a fresh trace with nothing else attached.
    double perLine = 0;
    int added = 0;
    int blocks = 0;
    qsizetype shownLines = 0;
    {
        Page page;
        LinkState link;
        int lines = 0;
        LineAssembler assembler(
            link,
            [&](int colour, const QString &text) {
                ++lines;
                Escriure_REPortserie(page.trace, colour, text);
            },
            nullptr);
        feed(page, assembler, round);

        const QByteArray wire = round.repeated(MemoryLines / lineCount + 2);
        const int before = lines;
        const size_t heapBefore = heapInUse();
        feed(page, assembler, wire, [&] { return lines - before >= MemoryLines; });
        added = lines - before;
        perLine = double(qint64(heapInUse()) - qint64(heapBefore)) / added;
        blocks = page.trace->document()->blockCount();
        shownLines = page.trace->document()->toPlainText().count(u'\n') + 1;
    }

    const double wireSeconds = double(full.fed) / WireBytesPerSecond;
    const double share = 100.0 * full.cpu / wireSeconds;
    std::printf("bytes fed:        %lld in %d-byte reads, trace flushed every %d bytes\n",
                static_cast<long long>(full.fed), ReadSize, FlushEveryBytes);
    std::printf("wire time:        %.1f s at 11,520 bytes/s\n", wireSeconds);
    std::printf("trace entries:    %d\n", full.traceEntries);
    std::printf("CPU time:         %.3f s (%.3f s of it without the trace)\n", full.cpu, bare.cpu);
    std::printf("share of a core:  %.2f %%   (goal: at most 2 %%)  %s\n", share,
                share <= 2.0 ? "ok" : "OVER");
    std::printf("  without trace:  %.2f %%\n", 100.0 * bare.cpu / wireSeconds);
    std::printf(
        "trace lines:      %d added, %lld shown in %d blocks (the trace has no line limit)\n",
        added, static_cast<long long>(shownLines), blocks);
    std::printf("heap per line:    %.0f bytes   (goal: low hundreds)\n", perLine);
    return 0;
}
