// The journal's benchmarks' own program (bench/journal drives it):
//
//   bench_journal generate PASSES        fills the journal (in XDG_DATA_HOME) with
//                                        full-profile passes, 5,000 a night
//   bench_journal window                 the real window, then its history: the time
//                                        until the history shows its first page, and the
//                                        memory it added
//   bench_journal generate-lines PASSES FILE
//                                        the same passes as the older journal's lines
//                                        (its keys), for the first open's import
//   bench_journal probe SECONDS          a writer beside the others, timing its commits
//   bench_journal window-write PTY [N]   the real window linked to the module on PTY,
//                                        writing all twelve parameters pass after pass,
//                                        N passes or until it is killed
#include "journal.h"
#include "journaltools.h"
#include "linkselector.h"
#include "principal.h"
#include "programmingparts.h"
#include "programmingsession.h"
#include "startoptions.h"
#include "twelveparameters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Runs the event loop until done() holds or ms have passed. It polls without sleeping, and asks
// done() once more at the end, so a condition met by the last batch of events still counts as
// success.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Resident memory of this process in MB, or 0 if it can't be read. The kernel gives the figure in
// kB: "VmRSS: 204800 kB" yields 200.0.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// A full profile's pass: the twelve parameters and the 64 cells of the operator table.
JournalEntry fullPass(int module, const QDateTime &time)
{
    JournalEntry e;
    e.time = time;
    e.program = QStringLiteral("ardelo-cli");
    e.programVersion = QStringLiteral(ARDELO_VERSION);
    e.module = {QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM"),
                QStringLiteral("356%1").arg(module, 12, 10, QLatin1Char('0')),
                ModuleIdentity::Transport::Tcp,
                QStringLiteral("10.%1.%2.1:10001").arg(module / 250).arg(module % 250)};
    const QList<QPair<QString, QString>> parameters{
        {"100", "6"},      {"120", "10002"}, {"130", "1"}, {"131", "192.0.2.11/5001"},
        {"132", "654321"}, {"133", "20"},    {"140", "1"}, {"141", "198.51.100.21/9001"},
        {"142", "4321"},   {"143", "45"},    {"144", "0"}, {"180", "5678"}};
    for (const auto &[name, value] : parameters)
        e.items << PassItem{name, QStringLiteral("0"), value, ItemResult::Confirmed};
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 4; ++column)
            e.items << PassItem{QStringLiteral("A%1%2").arg(column).arg(row, 0, 16).toUpper(),
                                QString(), QStringLiteral("apn%1.example").arg(row),
                                ItemResult::Confirmed};
    e.end = QStringLiteral("programado");
    e.code = 0;
    return e;
}

int generate(int passes)
{
    Journal journal;
    constexpr int Night = 5000;
    // Rounds up so that a partly filled night counts: 12,001 passes need 3 nights.
    const int nights = (passes + Night - 1) / Night;
    // Counting back by the number of nights puts the last one on yesterday's date, so the
    // generated history lies in the past.
    const QDateTime firstNight =
        QDateTime(QDate::currentDate().addDays(-nights), QTime(22, 0)).toOffsetFromUtc(3600);
    QList<JournalEntry> batch;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < passes; ++i) {
        const int night = i / Night;
        const int module = i % Night;
        // Passes of a night start 48 ms apart, which spreads a full 5,000 over about four minutes.
        batch << fullPass(module, firstNight.addDays(night).addMSecs(qint64(module) * 48));
        // Appends go in groups of 1,000, and the second test flushes the shorter remainder: 2,500
        // passes make groups of 1,000, 1,000 and 500.
        if (batch.size() == 1000 || i + 1 == passes) {
            QString error;
            if (!journal.append(batch, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            batch.clear();
        }
    }
    std::printf("{\"passes\": %d, \"nights\": %d, \"seconds\": %.1f}\n", passes, nights,
                t.elapsed() / 1000.0);
    return 0;
}

// The older journal wrote one line a pass with its own keys ("port", "module_version",
// "end", "code", an item's "result"); the first open after an upgrade imports them.
int generateLines(int passes, const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(out.errorString()));
        return 1;
    }
    constexpr int Night = 5000;
    const int nights = (passes + Night - 1) / Night;
    const QDateTime firstNight =
        QDateTime(QDate::currentDate().addDays(-nights), QTime(22, 0)).toOffsetFromUtc(3600);
    for (int i = 0; i < passes; ++i) {
        const JournalEntry e =
            fullPass(i % Night, firstNight.addDays(i / Night).addMSecs(qint64(i % Night) * 48));
        QJsonArray items;
        for (const PassItem &item : e.items)
            items.append(QJsonObject{
                {"item", item.name},
                {"before", item.before ? QJsonValue(*item.before) : QJsonValue()},
                {"sent", item.value},
                {"result", itemresult::code(item.result)},
            });
        const QJsonObject line{
            {"time", e.time.toString(Qt::ISODateWithMs)},
            {"program", e.program},
            {"program_version", e.programVersion},
            {"transport", QStringLiteral("tcp")},
            {"port", e.module.place},
            {"module_version", e.module.version},
            {"imei", e.module.imei},
            {"items", items},
            {"end", e.end},
            {"code", *e.code},
        };
        out.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    return out.flush() ? 0 : 1;
}

// Another writer beside the others: a committed pass every 20 ms for `seconds`, each
// timed from the call to its commit; the longest and the median.
int probe(int seconds)
{
    Journal journal;
    QList<qint64> waits;
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < seconds * 1000) {
        // Module 99999 lies outside the 0 to 4999 that generate() uses, and the program name below
        // also sets these passes apart.
        JournalEntry head = fullPass(99999, QDateTime::currentDateTime());
        head.program = QStringLiteral("probe");
        // Started after the entry is built, so the wait covers just the journal's begin and end
        // calls.
        QElapsedTimer t;
        t.start();
        QString error;
        const std::optional<Journal::PassId> pass = journal.beginPass(head, &error);
        if (!pass || !journal.endPass(*pass, head.module, {}, {}, std::nullopt, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // Kept in microseconds; the division by 1000 when printing turns them into milliseconds.
        waits << t.nsecsElapsed() / 1000;
        QThread::msleep(20);
    }
    // Sorting puts the longest wait last and the median in the middle; for an even count that is
    // the upper of the two middle values, such as the third of four.
    std::sort(waits.begin(), waits.end());
    std::printf("{\"commits\": %d, \"median_ms\": %.2f, \"longest_ms\": %.1f}\n", int(waits.size()),
                waits.at(waits.size() / 2) / 1000.0, waits.last() / 1000.0);
    return 0;
}

int window(QApplication &app)
{
    TFPrincipal w{StartOptions{}};
    w.show();
    waitFor([&] { return w.isVisible(); }, 5000);
    // Lets start-up work queued by showing the window run first, so that it doesn't count towards
    // the history's time or memory.
    for (int i = 0; i < 20; ++i)
        app.processEvents();
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    w.journalTools().showHistory();
    JournalDialog *dialog = nullptr;
    const bool shown = waitFor(
        [&] {
            // Looked up again on every poll, because the dialog may not exist yet when the wait
            // begins. The pointer is kept for the row count printed below.
            dialog = w.findChild<JournalDialog *>();
            return dialog && dialog->isVisible() && dialog->table()->model()->rowCount() > 0;
        },
        60000);
    // One more round of events before the clock is read, so work already queued when the first
    // rows arrive is part of the time.
    app.processEvents();
    const qint64 ms = t.elapsed();
    std::printf("{\"shown\": %s, \"ms\": %lld, \"rows\": %d, \"rss_before_mb\": %.1f, "
                "\"rss_after_mb\": %.1f}\n",
                shown ? "true" : "false", ms, dialog ? dialog->table()->model()->rowCount() : 0,
                before, residentMb());
    return shown ? 0 : 1;
}

// Until the window on `pty` is linked and idle.
bool linkedAndIdle(TFPrincipal &w)
{
    return waitFor(
        [&] {
            return w.linkSelector().moduleLink().state().sessionOpen()
                   && w.linkSelector().moduleLink().activity().kind()
                          == SessionActivity::Kind::Idle;
        },
        10000);
}

int windowWrite(const QString &pty, int passes)
{
    StartOptions options;
    options.port = pty;
    TFPrincipal w(options);
    QObject::connect(&w.journalTools(), &JournalTools::failed,
                     [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    if (!linkedAndIdle(w))
        return 1;
    ModuleConfig &values = w.programming().config();
    for (int pass = 0; passes == 0 || pass < passes; ++pass) {
        markTwelveParameters(values, pass);
        w.programming().writeParameters();
        std::printf("pass %d\n", pass);
        std::fflush(stdout);
        if (!waitFor(
                [&] {
                    return w.linkSelector().moduleLink().activity().kind()
                           != SessionActivity::Kind::Writing;
                },
                60000))
            return 1;
    }
    return 0;
}

// One write pass of the twelve parameters, timing the gaps between two turns of the
// window's event loop (a 5 ms timer's late fires) from the first item on: what a
// click or a repaint would wait while the history is held by another program.
int windowGaps(const QString &pty)
{
    StartOptions options;
    options.port = pty;
    TFPrincipal w(options);
    QString failure;
    QObject::connect(&w.journalTools(), &JournalTools::failed,
                     [&failure](const QString &text) { failure = text; });
    if (!linkedAndIdle(w))
        return 1;
    markTwelveParameters(w.programming().config(), 0);
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0)
            longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    beat.start();
    w.programming().writeParameters();
    std::printf("writing\n");
    std::fflush(stdout);
    const bool ended = waitFor(
        [&] {
            return w.linkSelector().moduleLink().activity().kind()
                   != SessionActivity::Kind::Writing;
        },
        60000);
    std::printf("{\"ended\": %s, \"longest_gap_ms\": %lld, \"seconds\": %.1f, "
                "\"history_failed\": %s}\n",
                ended ? "true" : "false", longest, clock.elapsed() / 1000.0,
                failure.isEmpty() ? "false" : "true");
    return ended ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == u"generate" && args.size() == 2)
        return generate(args.at(1).toInt());
    if (mode == u"generate-lines" && args.size() == 3)
        return generateLines(args.at(1).toInt(), args.at(2));
    if (mode == u"window")
        return window(app);
    if (mode == u"probe" && args.size() == 2)
        return probe(args.at(1).toInt());
    if (mode == u"window-write" && (args.size() == 2 || args.size() == 3))
        return windowWrite(args.at(1), args.value(2).toInt());
    if (mode == u"window-gaps" && args.size() == 2)
        return windowGaps(args.at(1));
    std::fprintf(
        stderr,
        "usage: bench_journal generate PASSES | generate-lines PASSES FILE | window | probe SECONDS | window-write PTY [N] | "
        "window-gaps PTY\n");
    return 3;
}
