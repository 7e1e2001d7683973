// ardelo-cli: reads, compares and programs modules from the command line, with the
// window's own libraries and without a display.
#include "cliargs.h"
#include "cliout.h"
#include "cliplatform.h"
#include "journal.h"
#include "modulejob.h"
#include "modulesession.h"
#include "portchoice.h"
#include "serialtransport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

int listPorts(CliOut &out)
{
    const auto ports = SerialTransport::availablePorts();
    if (ports.isEmpty()) {
        printError(QStringLiteral("No hay ningún puerto serie."));
        return 0;
    }
    for (const QSerialPortInfo &info : ports) {
        const QString ids = info.hasVendorIdentifier() && info.hasProductIdentifier()
                                ? QStringLiteral("%1:%2")
                                      .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                      .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                                : QStringLiteral("-");
        out.write(
            info.systemLocation().leftJustified(20) + u' ' + ids.leftJustified(9) + u' '
            + (PortChoice::isModulePort(info) ? QStringLiteral("módulo ArdeloTex") : QString())
            + u'\n');
    }
    return 0;
}

int showJournal(const CliArgs &args, CliOut &out)
{
    const Journal journal;
    const Journal::Read read = journal.read({args.imei, args.since});
    for (const QString &skipped : read.skipped)
        printError(
            QStringLiteral("Línea dañada del registro, no se tiene en cuenta: %1").arg(skipped));
    if (!read.error.isEmpty()) {
        printError(read.error);
        return CliArgs::BadArguments;
    }
    if (args.json) {
        QJsonArray entries;
        for (const JournalEntry &entry : read.entries)
            entries.append(QJsonDocument::fromJson(Journal::toLine(entry)).object());
        out.write(QJsonDocument(QJsonObject{{"entries", entries}}).toJson(QJsonDocument::Indented));
    } else if (args.jsonLines) {
        for (const JournalEntry &entry : read.entries)
            out.writeLine(Journal::toLine(entry));
    } else {
        out.write(journalTable(read.entries));
        if (read.entries.isEmpty())
            printError(QStringLiteral("No hay nada en el registro %1.").arg(journal.path()));
    }
    return out.failed() ? cliplatform::TerminatedExitCode : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt's own event dispatcher, not GLib's: GLib wakes its loop through a file
    // descriptor each time a socket starts or stops waiting to write, which is every
    // request, and over many modules that is much of the command line's work.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ARDELO_VERSION));
    cliplatform::prepareStandardStreams();

    CliArgs args = parseCliArgs(QCoreApplication::arguments().mid(1));
    loadCliInputs(args);
    if (!args.error.isEmpty()) {
        printError(args.error);
        printError(QStringLiteral("Pruebe «ardelo-cli --help»."));
        return CliArgs::BadArguments;
    }
    CliOut out;
    if (args.help) {
        out.write(cliUsage());
        return 0;
    }
    if (args.version) {
        out.write(QStringLiteral("ardelo-cli " ARDELO_VERSION "\n"));
        return 0;
    }
    if (args.action == CliArgs::Action::ListPorts)
        return listPorts(out);
    if (args.action == CliArgs::Action::Journal)
        return showJournal(args, out);

    std::vector<std::unique_ptr<ModuleJob>> jobs;
    QStringList names = args.ports;
    for (const CliArgs::TcpModule &module : std::as_const(args.tcp))
        names << module.name();
    Progress progress(names);
    Journal journal;
    const QString valuesName = QFileInfo(args.valuesFile).fileName();
    QHash<QString, valuesfile::Row> rowsByImei;
    if (args.valuesByImei)
        for (const valuesfile::Row &row : std::as_const(args.rows))
            rowsByImei.insert(row.key, row);
    int finished = 0;
    std::optional<int> stopCode;

    // Stops every module in order: the item under way ends, the reports go off.
    const auto stopAll = [&jobs, &stopCode](int exitCode) {
        if (stopCode)
            return;
        stopCode = exitCode;
        for (const auto &job : jobs)
            if (!job->isDone())
                job->interrupt(exitCode);
    };
    // A script that stops reading (| head) is a request to stop.
    const auto written = [&out, &stopAll] {
        if (out.failed())
            stopAll(cliplatform::TerminatedExitCode);
    };
    for (int i = 0; i < int(names.size()); ++i) {
        ModuleJob::Options options;
        if (i < args.ports.size()) {
            options.port = args.ports.at(i);
        } else {
            options.tcpHost = args.tcp.at(i - args.ports.size()).host;
            options.tcpPort = args.tcp.at(i - args.ports.size()).port;
        }
        options.mode = args.action == CliArgs::Action::Read    ? ModuleJob::Mode::Read
                       : args.action == CliArgs::Action::Write ? ModuleJob::Mode::Write
                                                               : ModuleJob::Mode::Diff;
        options.profile = args.profile;
        options.readPath = args.file;
        options.withPasswords = args.withPasswords;
        options.timeoutMs = args.timeoutMs;
        if (!args.valuesFile.isEmpty()) {
            options.valuesFile = valuesName;
            if (args.valuesByImei) {
                options.rowsByImei = rowsByImei;
            } else if (const CliArgs::ValuesRow *row = valuesRowForPort(args, names.at(i))) {
                options.row = *row;
            }
        }
        auto job = std::make_unique<ModuleJob>(options);
        ModuleJob *j = job.get();
        const QString name = names.at(i);
        QObject::connect(j, &ModuleJob::progress, &app,
                         [&progress, i](const QString &text) { progress.set(i, text); });
        if (args.jsonLines) {
            QObject::connect(j, &ModuleJob::linked, &app, [&, name](const QString &version) {
                out.writeEvent({{"event", "linked"}, {"module", name}, {"version", version}});
                written();
            });
            QObject::connect(j, &ModuleJob::identified, &app, [&, name](const QString &imei) {
                out.writeEvent({{"event", "identified"}, {"module", name}, {"imei", imei}});
                written();
            });
            QObject::connect(j, &ModuleJob::read, &app, [&, name] {
                out.writeEvent({{"event", "read"}, {"module", name}});
                written();
            });
            QObject::connect(j, &ModuleJob::itemWritten, &app, [&, name](const PassItem &item) {
                out.writeEvent({{"event", "item"},
                                {"module", name},
                                {"item", item.name},
                                {"result", PassItem::resultName(item.result)}});
                written();
            });
        }
        QObject::connect(j, &ModuleJob::finished, &app, [&, j, name] {
            const ModuleJob::Result &r = j->result();
            if (args.action == CliArgs::Action::Write) {
                QString error;
                if (!journal.append(journalEntry(r), &error) && journal.failureToReport())
                    progress.note(
                        QStringLiteral("No se puede anotar en el registro: %1").arg(error));
            }
            if (args.jsonLines) {
                QJsonObject event = moduleJson(r);
                event.insert(QStringLiteral("event"), QStringLiteral("ended"));
                out.writeEvent(event);
                written();
            }
            progress.done(++finished);
            if (finished == int(jobs.size()))
                QCoreApplication::quit();
        });
        jobs.push_back(std::move(job));
    }
    cliplatform::watchStopRequests(&app, stopAll);
    // All in one event loop: the modules are handled side by side.
    for (const auto &job : jobs)
        job->start();
    if (finished < int(jobs.size()))
        app.exec();

    int code = 0;
    for (const auto &job : jobs)
        code = qMax(code, job->result().code);
    QList<const valuesfile::Row *> unused;
    for (const valuesfile::Row &row : std::as_const(args.rows)) {
        bool used = false;
        for (const auto &job : jobs)
            used = used || job->result().rowLine == row.line;
        if (!used)
            unused << &row;
    }
    QList<ModuleJob::Result> results;
    for (const auto &job : jobs)
        results << job->result();
    printSummary(results, unused, valuesName, args.json || args.jsonLines);
    if (args.json) {
        out.write(summaryJson(results, unused, code).toJson(QJsonDocument::Indented));
    } else if (args.jsonLines) {
        QJsonObject summary = summaryJson(results, unused, code).object();
        summary.insert(QStringLiteral("event"), QStringLiteral("summary"));
        out.writeEvent(summary);
    } else if (args.action == CliArgs::Action::Diff) {
        for (const ModuleJob::Result &r : std::as_const(results))
            for (const configfile::Difference &d : r.differences)
                out.write(QStringLiteral("%1: %2: módulo «%3», archivo «%4»\n")
                              .arg(r.port, d.caption, d.moduleValue, d.fileValue));
    }
    if (out.failed() && !stopCode)
        code = qMax(code, cliplatform::TerminatedExitCode);
    return code;
}
