// ardelo-cli: reads, compares and programs modules from the command line, with the
// window's own libraries and without a display.
#include "cliargs.h"
#include "modulejob.h"
#include "modulesession.h"
#include "serialtransport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <QSocketNotifier>

#include <csignal>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Ctrl+C reaches the event loop through a socket pair: the handler only writes a byte.
int interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(interruptPipe[0], &byte, 1);
}

// The terminal's encoding is not asked: the messages go out in UTF-8.
void print(const QString &text, FILE *to)
{
    std::fputs(text.toUtf8().constData(), to);
}

void printError(const QString &text)
{
    print(text + u'\n', stderr);
}

int listPorts()
{
    const auto ports = SerialTransport::availablePorts();
    if (ports.isEmpty()) {
        print(QStringLiteral("No hay ningún puerto serie.\n"), stdout);
        return 0;
    }
    for (const QSerialPortInfo &info : ports) {
        const QString ids = info.hasVendorIdentifier() && info.hasProductIdentifier()
                                ? QStringLiteral("%1:%2")
                                      .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                      .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                                : QStringLiteral("-");
        print(info.systemLocation().leftJustified(20) + u' ' + ids.leftJustified(9) + u' '
                  + (ModuleSession::isModulePort(info) ? QStringLiteral("módulo ArdeloTex")
                                                       : QString())
                  + u'\n',
              stdout);
    }
    return 0;
}

// One progress line per module on standard error: redrawn in place on a terminal,
// plain lines otherwise.
class Progress {
public:
    explicit Progress(const QStringList &ports) : m_ports(ports), m_lines(ports.size())
    {
        m_terminal = isatty(STDERR_FILENO);
        winsize size{};
        // A terminal that does not say its size is taken as the usual 24 rows.
        const bool sized =
            m_terminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0;
        const int rows = sized ? size.ws_row : 24;
        m_combined = ports.size() > qMax(1, rows - 1);
    }

    void set(int module, const QString &text)
    {
        m_lines[module] = text;
        if (!m_terminal) {
            printError(m_ports.at(module) + QStringLiteral(": ") + text);
            return;
        }
        draw();
    }

    void done(int finished)
    {
        m_finished = finished;
        if (m_terminal)
            draw();
    }

private:
    void draw()
    {
        QString out;
        if (m_drawn > 0)
            out += QStringLiteral("\033[%1A").arg(m_drawn);
        if (m_combined) {
            out += QStringLiteral("\r\033[K%1 de %2 módulos terminados\n")
                       .arg(m_finished)
                       .arg(m_ports.size());
            m_drawn = 1;
        } else {
            for (qsizetype i = 0; i < m_ports.size(); ++i)
                out += QStringLiteral("\r\033[K%1: %2\n").arg(m_ports.at(i), m_lines.at(i));
            m_drawn = int(m_ports.size());
        }
        print(out, stderr);
    }

    QStringList m_ports;
    QStringList m_lines;
    bool m_terminal = false;
    bool m_combined = false;
    int m_drawn = 0;
    int m_finished = 0;
};

QString summaryTable(const std::vector<std::unique_ptr<ModuleJob>> &jobs)
{
    QList<QStringList> rows{
        {"puerto", "IMEI", "versión", "escritos", "rechazados", "sin respuesta", "resultado"}};
    for (const auto &job : jobs) {
        const ModuleJob::Result &r = job->result();
        rows << QStringList{r.port,
                            r.imei.isEmpty() ? QStringLiteral("-") : r.imei,
                            r.version.isEmpty() ? QStringLiteral("-") : r.version,
                            QString::number(r.written),
                            QString::number(r.refused),
                            QString::number(r.unanswered),
                            r.outcome};
    }
    QList<int> widths(rows.first().size(), 0);
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = qMax(widths[c], int(row.at(c).size()));
    QString out;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (qsizetype c = 0; c < row.size(); ++c)
            cells << (c + 1 < row.size() ? row.at(c).leftJustified(widths[c]) : row.at(c));
        out += cells.join(QStringLiteral("  ")) + u'\n';
    }
    return out;
}

QByteArray summaryJson(const std::vector<std::unique_ptr<ModuleJob>> &jobs)
{
    QJsonArray modules;
    for (const auto &job : jobs) {
        const ModuleJob::Result &r = job->result();
        QJsonArray differences;
        for (const configfile::Difference &d : r.differences)
            differences.append(QJsonObject{
                {"field", d.caption}, {"module", d.moduleValue}, {"file", d.fileValue}});
        modules.append(QJsonObject{{"port", r.port},
                                   {"imei", r.imei},
                                   {"version", r.version},
                                   {"written", r.written},
                                   {"refused", r.refused},
                                   {"unanswered", r.unanswered},
                                   {"result", r.outcome},
                                   {"code", r.code},
                                   {"differences", differences}});
    }
    return QJsonDocument(QJsonObject{{"modules", modules}}).toJson(QJsonDocument::Indented);
}

// Once every module still going has been read (and has said its IMEI), each gets its
// line of the values file. A line that matches no module, or a module without a line,
// stops them all before anything is written.
void releaseHeldJobs(const std::vector<std::unique_ptr<ModuleJob>> &jobs, const CliArgs &args)
{
    for (const auto &job : jobs)
        if (!job->isDone() && !job->isHeld())
            return;
    const QString file = QFileInfo(args.valuesFile).fileName();
    QString problem;
    QList<const CliArgs::ValuesRow *> used;
    for (const auto &job : jobs) {
        if (job->isDone())
            continue;
        const ModuleJob::Result &r = job->result();
        const CliArgs::ValuesRow *row = valuesRowFor(args, r.port, r.imei);
        if (!row)
            problem =
                QStringLiteral("%1: no tiene línea para %2 (IMEI %3)").arg(file, r.port, r.imei);
        used << row;
    }
    for (const CliArgs::ValuesRow &row : args.rows)
        if (problem.isEmpty() && !used.contains(&row))
            problem = QStringLiteral("%1, línea %2: ningún módulo es %3")
                          .arg(file)
                          .arg(row.line)
                          .arg(row.key);
    for (const auto &job : jobs) {
        if (job->isDone())
            continue;
        if (!problem.isEmpty()) {
            job->abandon(CliArgs::BadArguments, problem);
            continue;
        }
        job->proceed(valuesRowFor(args, job->result().port, job->result().imei)->values);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ARDELO_VERSION));

    const CliArgs args = parseCliArgs(QCoreApplication::arguments().mid(1));
    if (!args.error.isEmpty()) {
        printError(args.error);
        printError(QStringLiteral("Pruebe «ardelo-cli --help»."));
        return CliArgs::BadArguments;
    }
    if (args.help) {
        print(cliUsage(), stdout);
        return 0;
    }
    if (args.version) {
        std::printf("ardelo-cli %s\n", ARDELO_VERSION);
        return 0;
    }
    if (args.action == CliArgs::Action::ListPorts)
        return listPorts();

    std::vector<std::unique_ptr<ModuleJob>> jobs;
    QStringList names = args.ports;
    for (const CliArgs::TcpModule &module : args.tcp)
        names << module.name();
    Progress progress(names);
    int finished = 0;
    for (int i = 0; i < int(names.size()); ++i) {
        ModuleJob::Options options;
        if (i < args.ports.size()) {
            options.port = args.ports.at(i);
        } else {
            options.tcpHost = args.tcp.at(i - args.ports.size()).host;
            options.tcpPort = args.tcp.at(i - args.ports.size()).port;
        }
        options.holdBeforeWriting = !args.rows.isEmpty();
        options.mode = args.action == CliArgs::Action::Read    ? ModuleJob::Mode::Read
                       : args.action == CliArgs::Action::Write ? ModuleJob::Mode::Write
                                                               : ModuleJob::Mode::Diff;
        options.profile = args.profile;
        options.readPath = args.file;
        options.withPasswords = args.withPasswords;
        options.timeoutMs = args.timeoutMs;
        auto job = std::make_unique<ModuleJob>(options);
        QObject::connect(job.get(), &ModuleJob::progress, &app,
                         [&progress, i](const QString &text) { progress.set(i, text); });
        QObject::connect(job.get(), &ModuleJob::finished, &app, [&] {
            progress.done(++finished);
            if (finished == int(jobs.size()))
                QCoreApplication::quit();
        });
        QObject::connect(job.get(), &ModuleJob::held, &app,
                         [&jobs, &args] { releaseHeldJobs(jobs, args); });
        jobs.push_back(std::move(job));
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, interruptPipe) == 0) {
        auto *notifier = new QSocketNotifier(interruptPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&jobs, notifier] {
            char byte = 0;
            [[maybe_unused]] const ssize_t n = ::read(interruptPipe[1], &byte, 1);
            notifier->setEnabled(false); // a second Ctrl+C ends at once, as ever
            std::signal(SIGINT, SIG_DFL);
            for (const auto &job : jobs)
                if (!job->isDone())
                    job->interrupt();
        });
        std::signal(SIGINT, onInterrupt);
    }
    // All in one event loop: the modules are handled side by side.
    for (const auto &job : jobs)
        job->start();
    if (finished < int(jobs.size()))
        app.exec();

    int code = 0;
    for (const auto &job : jobs)
        code = qMax(code, job->result().code);
    if (args.action == CliArgs::Action::Diff)
        for (const auto &job : jobs)
            for (const configfile::Difference &d : job->result().differences)
                print(QStringLiteral("%1: %2: módulo «%3», archivo «%4»\n")
                          .arg(job->result().port, d.caption, d.moduleValue, d.fileValue),
                      stdout);
    if (args.json) {
        print(summaryTable(jobs), stderr);
        std::fputs(summaryJson(jobs).constData(), stdout);
    } else {
        print(u'\n' + summaryTable(jobs), stderr);
    }
    return code;
}
