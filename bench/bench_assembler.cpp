// Throughput of the serial line assembler and the reply router on a realistic mix
// of module traffic. At 115200 baud the wire carries at most 11,520 bytes/s.
#include "lineassembler.h"
#include "recordingside.h"
#include "replyrouter.h"
#include "requestchannel.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

// The whole mix is built once, before timing starts, and it ends with CR, so one round's last line
// is closed before the next round's first bytes follow it.
QByteArray trafficMix()
{
    QByteArray t;
    t += "+ver:ArdeloTex GPRS Ver 2.07:SIM\r";
    t += "+inff:#1SIMCOM_Ltd#2SIMCOM_SIM800C#3Revision:1418B05SIM800C24#4866104020123456"
         "#589340712345678901234#6Movistar#\r";
    t += "+infv:#15#27#30D2A#41F3B#510.140.22.7\r";
    t += "+infc:#1B4#25#31#40#51#60#\r";
    t += "+inft:Conectado con CRA\r\n";
    t += "u>uart 38400 8N1 ok\r";
    t += "g>+CSQ: 17,0\r";
    for (const char *p : {"+100:7\r", "+120:10001\r", "+130:2\r", "+131:192.0.2.10/5000\r",
                          "+132:123456\r", "+133:10\r", "+140:2\r", "+141:198.51.100.20/9000\r",
                          "+142:1234\r", "+143:30\r", "+144:1\r", "+180:1234\r", "+1xx:ok\r"})
        t += p;
    // Sixteen entries of four columns make 64 lines of 17 bytes, 1,088 in all. The column comes
    // first and the entry is one upper-case hex digit: entry 10, column 3 gives +A3A.
    for (int entry = 0; entry < 16; ++entry)
        for (int col = 0; col < 4; ++col)
            t += QByteArray("+A") + char('0' + col) + QByteArray::number(entry, 16).toUpper()
                 + ":movistar.es\r";
    t += "+Axx:ok\r";
    // Both names have already appeared above: 120 comes back with the same value, A31 with wap
    // instead of movistar.es.
    t += "+120:10001\r+A31:wap\r";
    return t;
}

void BM_AssembleAndRoute(benchmark::State &bs)
{
    const QByteArray traffic = trafficMix();
    const int chunk = static_cast<int>(bs.range(0));
    RecordingSide side; // nothing is sent: the module only talks
    RequestSender sender(&side);
    RequestChannel requests(sender, SessionClock::system());
    // Both signal handlers add to this sum, which is handed to DoNotOptimize after the loop so
    // that the work behind it counts as used.
    long consumed = 0;
    QObject::connect(&requests, &RequestChannel::statusReport,
                     [&](const QString &line) { consumed += line.size(); });
    QObject::connect(&requests, &RequestChannel::replyDelivered, [&] { ++consumed; });
    long traced = 0;
    LineAssembler assembler(
        [&](TraceKind kind, const QString &text) { traced += int(kind) + text.size(); },
        [&](const QString &line) { requests.route(line, LinkKind::Serial, true); });

    // Runs on across iterations, so three rounds in a row cover the three cases.
    int turn = 0;
    for (auto _ : bs) {
        // Vary what is under way as a session does: read-back, operator list, writes.
        switch (turn++ % 3) {
        case 0:
            requests.readBack();
            break;
        case 1:
            requests.readOperators();
            break;
        case 2:
            requests.writeItem(QStringLiteral("120"), QStringLiteral("10001"));
            break;
        }
        // The last piece is cut to what is left, as sliced must not reach past the end.
        for (qsizetype at = 0; at < traffic.size(); at += chunk)
            assembler.bytesArrived(
                QByteArrayView(traffic).sliced(at, qMin<qsizetype>(chunk, traffic.size() - at)));
    }
    benchmark::DoNotOptimize(consumed);
    benchmark::DoNotOptimize(traced);
    bs.SetBytesProcessed(static_cast<int64_t>(bs.iterations()) * traffic.size());
    // Bytes over 11,520 are seconds of wire time, and kIsRate divides them by the measured time:
    // 1,152,000 bytes in 0.5 s give 100 / 0.5 = 200 times the wire.
    bs.counters["x_wire_rate"] =
        benchmark::Counter(static_cast<double>(bs.iterations()) * traffic.size() / 11520.0,
                           benchmark::Counter::kIsRate);
}

} // namespace

// Read sizes in bytes: 1 calls the assembler for every byte, while 4096 exceeds the mix and passes
// it whole.
BENCHMARK(BM_AssembleAndRoute)->Arg(1)->Arg(16)->Arg(64)->Arg(4096);
BENCHMARK_MAIN();
