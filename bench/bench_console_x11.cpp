// The console page on a real X server: the window linked to a module on a
// pseudo-terminal, the console page raised with "COM", and the module's traffic
// (bench_trace's round) written to the terminal's module end at 11,520 bytes/s for
// 60 s. Reports the program's own CPU share (its user plus system time, all its
// threads, not the X server's and not the module's, which is a child process).
//
// Run under an X server: bench/console_x11 (it starts xvfb-run itself).
#include "moduletraffic.h"
#include "principal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QMap>
#include <QPaintEvent>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr double WireBytesPerSecond = 11520.0;
// BENCH_SECONDS shortens the measurement (for profiling).
const int Seconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0
                        ? qEnvironmentVariableIntValue("BENCH_SECONDS")
                        : 60;

double ownCpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec)
           + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Each thread's CPU ticks so far (user + system), by its name and id.
QMap<QString, qint64> threadTicks()
{
    QMap<QString, qint64> ticks;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        const QString name = QString::fromUtf8(line.mid(open + 1, close - open - 1)) + u' ' + tid;
        ticks[name] = fields[11].toLongLong() + fields[12].toLongLong(); // utime, stime
    }
    return ticks;
}

// The module: answers the handshake and the read-back, then, once told to start
// (SIGUSR1), writes the traffic at the wire rate until killed.
volatile sig_atomic_t streaming = 0;

[[noreturn]] void runModule(int master)
{
    signal(SIGUSR1, [](int) { streaming = 1; });
    const QByteArray round = moduleRound();
    const auto chunk = qsizetype(WireBytesPerSecond / 100); // every 10 ms
    qsizetype at = 0;
    std::string heard;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 2) > 0 && (p.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                _exit(0);
            heard.append(buffer, size_t(n));
            for (size_t cr; (cr = heard.find('\r', 1)) != std::string::npos;) {
                const std::string request = heard.substr(0, cr + 1);
                heard.erase(0, cr + 1);
                const char *reply = nullptr;
                if (request.find("sp+ver") != std::string::npos)
                    reply = "+ver:ArdeloTex GPRS Ver 2.07:SIM\r";
                else if (request.find("sp+1xx") != std::string::npos)
                    reply = "+1xx:ok\r";
                if (reply && write(master, reply, strlen(reply)) < 0)
                    _exit(0);
            }
        }
        if (!streaming)
            continue;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        while (now.tv_sec > next.tv_sec
               || (now.tv_sec == next.tv_sec && now.tv_nsec >= next.tv_nsec)) {
            QByteArray piece;
            while (piece.size() < chunk) {
                const qsizetype n = qMin(chunk - piece.size(), round.size() - at);
                piece += round.mid(at, n);
                at = (at + n) % round.size();
            }
            if (write(master, piece.constData(), size_t(piece.size())) < 0)
                _exit(0);
            next.tv_nsec += 10'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
        }
    }
}

// Counts the paint events each widget gets while it is on (PAINT_COUNTS set).
class PaintCounter : public QObject {
public:
    bool on = false;
    QMap<QString, int> counts;
    QMap<QString, qint64> pixels;
    QMap<QString, QString> lastRegion;
    QMap<QString, int> timers;
    int updates = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (on && event->type() == QEvent::UpdateRequest)
            ++updates; // one pass of painting and sending to the screen
        if (on && event->type() == QEvent::Timer) {
            QString name = watched->objectName().isEmpty()
                               ? QString::fromLatin1(watched->metaObject()->className())
                               : watched->objectName();
            if (watched->parent())
                name += QStringLiteral(" in ")
                        + (watched->parent()->objectName().isEmpty()
                               ? QString::fromLatin1(watched->parent()->metaObject()->className())
                               : watched->parent()->objectName());
            ++timers[name];
        }
        if (on && event->type() == QEvent::Paint) {
            QString name;
            for (QObject *o = watched; o; o = o->parent()) {
                QString part = o->objectName();
                if (part.isEmpty())
                    part = QString::fromLatin1(o->metaObject()->className());
                name += (name.isEmpty() ? QString() : QStringLiteral(" in ")) + part;
                if (!o->objectName().isEmpty() && !part.startsWith(u"qt_"))
                    break;
            }
            ++counts[name];
            QString rects;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region()) {
                pixels[name] += qint64(r.width()) * r.height();
                rects += QStringLiteral(" %1,%2 %3x%4")
                             .arg(r.x())
                             .arg(r.y())
                             .arg(r.width())
                             .arg(r.height());
            }
            lastRegion[name] = rects;
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    const QString port = QString::fromLocal8Bit(ttyname(slave));
    // --feed: only the module, for another program to read: prints the terminal's
    // path, streams from SIGUSR1 on, and ends when killed.
    if (argc > 1 && qstrcmp(argv[1], "--feed") == 0) {
        std::printf("%s\n", qPrintable(port));
        std::fflush(stdout);
        runModule(master); // the slave stays open here, so the terminal never hangs up
    }
    const pid_t module = fork();
    if (module == 0) {
        close(slave);
        runModule(master);
    }
    close(master);

    // A settings store of its own, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    // --floor: instead of the program, a window that only reads the port, at every
    // chunk as a terminal does, and drops what it reads: what the module's traffic
    // costs such a program here, in wake-ups.
    const bool floor = argc > 1 && qstrcmp(argv[1], "--floor") == 0;
    std::unique_ptr<TFPrincipal> window;
    QWidget blank;
    QSerialPort reader(port);
    if (floor) {
        blank.resize(800, 600);
        blank.show();
        reader.setBaudRate(QSerialPort::Baud115200);
        if (!reader.open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(port));
            return 1;
        }
        QObject::connect(&reader, &QSerialPort::readyRead, [&reader] { reader.readAll(); });
    } else {
        StartOptions options;
        options.port = port;
        window = std::make_unique<TFPrincipal>(options);
        window->show();
    }
    close(slave); // the reader has its own descriptor now

    PaintCounter paints;
    if (qEnvironmentVariableIsSet("PAINT_COUNTS"))
        app.installEventFilter(&paints);
    QElapsedTimer clock;
    clock.start();
    double cpuAtStart = 0;
    QMap<QString, qint64> threadsAtStart;
    int phase = 0; // 0 linking, 1 settling, 2 measuring
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    QObject::connect(&step, &QTimer::timeout, [&] {
        const bool linked = floor
                            || (window->linkSelector().moduleLink().state().sessionOpen()
                                && window->linkSelector().moduleLink().activity().kind()
                                       == SessionActivity::Kind::Idle);
        if (phase == 0 && linked) {
            if (window)
                window->ui().BBUSB->click(); // "COM": the console page in front
            kill(module, SIGUSR1);
            phase = 1;
            clock.restart();
        } else if (phase == 0 && clock.elapsed() > 15000) {
            std::fprintf(stderr, "the window did not link to the module\n");
            app.exit(1);
        } else if (phase == 1 && clock.elapsed() > 3000) {
            phase = 2;
            cpuAtStart = ownCpuSeconds();
            threadsAtStart = threadTicks();
            paints.on = true;
            clock.restart();
            // One wake-up at the end: the measured process is woken by its module only.
            step.start(Seconds * 1000);
        } else if (phase == 2 && clock.elapsed() >= Seconds * 1000) {
            const double cpu = ownCpuSeconds() - cpuAtStart;
            const double wall = clock.elapsed() / 1000.0;
            if (floor) {
                std::printf("a window that only reads the port: %.2f %% of a core\n",
                            100.0 * cpu / wall);
                app.exit(0);
                return;
            }
            std::printf("console page shown on %s, %d s of module traffic at 11,520 B/s\n",
                        qPrintable(QGuiApplication::platformName()), Seconds);
            std::printf("program CPU: %.2f s user+system in %.1f s: %.2f %% of a core   "
                        "(goal: at most 1.5 %%)  %s\n",
                        cpu, wall, 100.0 * cpu / wall, 100.0 * cpu / wall <= 1.5 ? "ok" : "OVER");
            const QMap<QString, qint64> threadsAtEnd = threadTicks();
            const double hz = double(sysconf(_SC_CLK_TCK));
            for (auto it = threadsAtEnd.cbegin(); it != threadsAtEnd.cend(); ++it) {
                const qint64 used = it.value() - threadsAtStart.value(it.key());
                if (used > 0)
                    std::printf("  thread %-24s %.2f %%\n", qPrintable(it.key()),
                                100.0 * double(used) / hz / wall);
            }
            for (auto it = paints.counts.cbegin(); it != paints.counts.cend(); ++it)
                if (it.value() >= Seconds)
                    std::printf("  %6.1f paints/s %8.0f px/s  %s\n", it.value() / wall,
                                paints.pixels.value(it.key()) / wall, qPrintable(it.key()));
            if (paints.updates > 0)
                std::printf("  %6.1f window updates/s\n", paints.updates / wall);
            for (auto it = paints.timers.cbegin(); it != paints.timers.cend(); ++it)
                std::printf("  %6.1f timer events/s  %s\n", it.value() / wall,
                            qPrintable(it.key()));
            if (qEnvironmentVariableIntValue("PAINT_COUNTS") > 1)
                for (auto it = paints.lastRegion.cbegin(); it != paints.lastRegion.cend(); ++it)
                    std::printf("  last %s:%s\n", qPrintable(it.key()), qPrintable(it.value()));
            app.exit(0);
        }
    });
    step.start(100);
    const int result = app.exec();
    kill(module, SIGKILL);
    waitpid(module, nullptr, 0);
    return result;
}
