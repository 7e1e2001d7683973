// ardelo-cli: reads, compares and programs modules from the command line, with the
// window's own libraries and without a display.
#include "cliargs.h"
#include "cliout.h"
#include "cliplatform.h"
#include "jobqueue.h"
#include "journal.h"
#include "journalqueue.h"
#include "moduleconfig.h"
#include "modulejob.h"
#include "portchoice.h"
#include "protocol.h"
#include "serialtransport.h"
#include "settingsstore.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSerialPortInfo>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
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
    out.write(QStringLiteral("puerto").leftJustified(20) + u' '
              + QStringLiteral("USB").leftJustified(9) + QStringLiteral(" módulo\n"));
    bool anyModule = false;
    for (const QSerialPortInfo &info : ports) {
        const bool module = PortChoice::isModulePort(info);
        anyModule = anyModule || module;
        const QString ids = info.hasVendorIdentifier() && info.hasProductIdentifier()
                                ? QStringLiteral("%1:%2")
                                      .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                      .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                                : QStringLiteral("-");
        out.write(info.systemLocation().leftJustified(20) + u' ' + ids.leftJustified(9) + u' '
                  + (module ? QStringLiteral("módulo ArdeloTex") : QStringLiteral("-")) + u'\n');
    }
    if (!anyModule)
        printError(QStringLiteral("Ninguno de estos puertos es de un módulo ArdeloTex: ¿está "
                                  "conectado por USB y con su controlador?"));
    return 0;
}

// The journal the run uses: --journal-db, else the settings' address, else this
// machine's file.
QString journalDatabase(const CliArgs &args)
{
    if (!args.journalDatabase.isEmpty())
        return args.journalDatabase;
    return savedJournalDatabase(openSettingsStore().get());
}

// The older journal's import as the first open goes, redrawn on a terminal (from
// the journal's thread when the run writes).
std::atomic<bool> importDrawn{false};

void showImport(int passes)
{
    if (!cliplatform::standardErrorTerminal().isTerminal)
        return;
    importDrawn = true;
    std::fprintf(stderr, "\rPasando el historial antiguo a la base de datos: %d pasadas…", passes);
}

void endImportLine()
{
    if (importDrawn.exchange(false))
        std::fputs("\r\033[K", stderr);
}

// The bound of every wait on the journal: --journal-wait, else the settings', else
// the journal's own.
int journalWait(const CliArgs &args)
{
    if (args.journalWaitMs > 0)
        return args.journalWaitMs;
    const int seconds = savedJournalWaitSeconds(openSettingsStore().get());
    return seconds > 0 ? seconds * 1000 : Journal::DefaultWaitMs;
}

void sayImportSkipped(const QStringList &skipped)
{
    for (const QString &line : skipped)
        printError(QStringLiteral("Línea dañada del historial antiguo, no se ha pasado al "
                                  "historial: %1")
                       .arg(line));
}

// What matched nothing: the filter, and whether the journal holds other passes.
QString nothingFound(const CliArgs &args, Journal &journal)
{
    QStringList filters;
    if (!args.imei.isEmpty())
        filters << QStringLiteral("del IMEI %1").arg(args.imei);
    if (args.since)
        filters << QStringLiteral("desde el %1").arg(args.since->toString(Qt::ISODate));
    if (filters.isEmpty())
        return QStringLiteral("No hay nada en el historial de programación %1.")
            .arg(journal.path());
    return QStringLiteral("No hay nada %1 en el historial de programación %2%3.")
        .arg(filters.join(QStringLiteral(" ")), journal.path(),
             journal.isEmpty() ? QString() : QStringLiteral(", que tiene otras pasadas"));
}

int showJournal(const CliArgs &args, CliOut &out)
{
    Journal journal(Journal::defaultFolder(), journalDatabase(args), Journal::Access::Read);
    journal.setWaitBound(journalWait(args));
    journal.setImportProgress(showImport);
    const auto lineEnded = qScopeGuard(endImportLine);
    QString error;
    bool any = false;
    // The summary needs only how each item ended; --detail, --imei and the JSON, all.
    const bool summary = !args.detail && args.imei.isEmpty() && !args.json && !args.jsonLines;
    const Journal::Filter filter{args.imei, args.since, summary};
    if (args.jsonLines) {
        // Streamed: one pass at a time, whatever the journal's size.
        const bool ok = journal.forEach(
            filter,
            [&](const JournalEntry &entry) {
                any = true;
                out.writeLine(Journal::toLine(entry, itemCaption));
                return !out.failed();
            },
            &error);
        sayImportSkipped(journal.importSkipped());
        if (!ok) {
            printError(error);
            return CliArgs::BadArguments;
        }
        return out.failed() ? cliplatform::TerminatedExitCode : 0;
    }
    Journal::Read read = journal.read(filter);
    sayImportSkipped(journal.importSkipped());
    if (!read.error.isEmpty()) {
        printError(read.error);
        return CliArgs::BadArguments;
    }
    any = !read.entries.isEmpty();
    if (args.json) {
        QJsonArray passes;
        for (const JournalEntry &entry : std::as_const(read.entries))
            passes.append(Journal::toJson(entry, itemCaption));
        out.write(QJsonDocument(QJsonObject{{"format", Journal::JsonFormat}, {"passes", passes}})
                      .toJson(QJsonDocument::Indented));
    } else if (any) {
        const cliplatform::Terminal terminal = cliplatform::standardOutputTerminal();
        out.write(args.detail || !args.imei.isEmpty()
                      ? journalDetail(read.entries)
                      : journalTable(read.entries, terminal.isTerminal ? terminal.columns : 0));
    } else {
        printError(nothingFound(args, journal));
    }
    return out.failed() ? cliplatform::TerminatedExitCode : 0;
}

// Another station's history (or an older journal file) into this run's journal.
int importJournal(const CliArgs &args)
{
    Journal journal(Journal::defaultFolder(), journalDatabase(args));
    journal.setWaitBound(journalWait(args));
    const bool terminal = cliplatform::standardErrorTerminal().isTerminal;
    QString error;
    const std::optional<Journal::Imported> imported = journal.importHistory(
        args.file,
        [terminal](int read) {
            if (terminal)
                std::fprintf(stderr, "\rPasando al historial: %d pasadas leídas…", read);
        },
        &error);
    if (terminal)
        std::fputs("\r\033[K", stderr);
    sayImportSkipped(journal.importSkipped());
    if (!imported) {
        printError(error);
        printError(QStringLiteral("No se ha pasado nada al historial %1.").arg(journal.path()));
        return ModuleJob::LinkFailed;
    }
    sayImportSkipped(imported->skipped);
    const QString count = imported->passes == 1
                              ? QStringLiteral("1 pasada nueva")
                              : QStringLiteral("%1 pasadas nuevas").arg(imported->passes);
    printError(QStringLiteral("Historial %1: %2 de %3%4.")
                   .arg(journal.path(), count, args.file,
                        imported->already == 0
                            ? QString()
                            : QStringLiteral(" (%1 ya estaban)").arg(imported->already)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Never GLib's event dispatcher: GLib wakes its loop through a file descriptor
    // each time a socket starts or stops waiting to write, which is every request,
    // and over many modules that is much of the command line's work. On Linux one of
    // our own on epoll; elsewhere Qt's own.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    if (QAbstractEventDispatcher *dispatcher = cliplatform::makeEventDispatcher())
        QCoreApplication::setEventDispatcher(dispatcher);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ARDELO_VERSION));
    cliplatform::prepareStandardStreams();

    CliArgs args = parseCliArgs(QCoreApplication::arguments().mid(1));
    if (!args.error.isEmpty()) {
        printError(args.error);
        printError(QStringLiteral("Pruebe «ardelo-cli --help»."));
        return CliArgs::BadArguments;
    }
    // A file's fault or no module plugged in: the help would not help.
    loadCliInputs(args);
    if (!args.error.isEmpty()) {
        printError(args.error);
        return args.errorCode;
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
    if (args.action == CliArgs::Action::ImportJournal)
        return importJournal(args);

    // The modules in the order they were named; a fleet file's in its lines' order.
    struct Target {
        QString port;
        CliArgs::TcpModule tcp;
        QString name;
        int line = 0;
    };
    std::vector<Target> targets;
    for (const QString &port : std::as_const(args.ports))
        targets.push_back({port, {}, port});
    for (const CliArgs::TcpModule &module : std::as_const(args.tcp))
        targets.push_back({{}, module, module.name()});
    if (args.fleet) {
        for (Target &target : targets)
            if (const CliArgs::ValuesRow *row = valuesRowForPort(args, target.name))
                target.line = row->line;
        std::stable_sort(targets.begin(), targets.end(),
                         [](const Target &a, const Target &b) { return a.line < b.line; });
    }
    const int count = int(targets.size());
    QStringList names;
    for (const Target &target : targets)
        names << target.name;

    const int openFileLimit = cliplatform::raiseOpenFileLimit();
    const int fitting = defaultJobs(openFileLimit);
    int atOnce = fitting;
    if (args.jobs > 0) {
        // Past the default's cap it is memory, not descriptors, that bounds the choice.
        const int most = fitting == MaxDefaultJobs ? args.jobs : qMin(args.jobs, fitting);
        if (most < args.jobs)
            printError(QStringLiteral("--jobs %1: el sistema deja abrir %2 archivos a la vez; %3.")
                           .arg(args.jobs)
                           .arg(openFileLimit)
                           .arg(most == 1
                                    ? QStringLiteral("se enlaza un módulo cada vez")
                                    : QStringLiteral("se enlazan %1 módulos a la vez").arg(most)));
        atOnce = most;
    }

    Progress progress(names);
    // Ctrl+C, SIGTERM and SIGHUP: what they stop depends on where the run is.
    std::function<void(int)> onStop = [](int) {};
    cliplatform::watchStopRequests(&app, [&onStop](int exitCode) { onStop(exitCode); });
    std::optional<int> stopCode;
    // Opened before any module: with no record possible, nothing is sent, unless the
    // user said to go on without one. The journal has a thread of its own: this loop
    // never waits on the database, and a signal is answered meanwhile.
    std::unique_ptr<JournalQueue> journal;
    QString journalFailure;
    QDateTime journalFailedAt;
    if (args.action == CliArgs::Action::Write) {
        journal = std::make_unique<JournalQueue>(Journal::defaultFolder(), journalDatabase(args),
                                                 journalWait(args));
        bool opened = false;
        QString why;
        QEventLoop opening;
        QObject::connect(journal.get(), &JournalQueue::opened, &opening,
                         [&](bool ok, const QString &said) {
                             opened = ok;
                             why = said;
                             opening.quit();
                         });
        onStop = [&](int exitCode) {
            stopCode = exitCode;
            opening.quit();
        };
        journal->setImportProgress(showImport);
        journal->open();
        opening.exec();
        endImportLine();
        onStop = [](int) {};
        if (stopCode) {
            journal->close(std::chrono::milliseconds(300));
            return *stopCode;
        }
        sayImportSkipped(journal->importSkipped());
        if (!opened) {
            printError(why);
            if (!args.journalOptional) {
                printError(QStringLiteral("No se programa nada sin historial: corrija esto o use "
                                          "--journal-optional."));
                return ModuleJob::LinkFailed;
            }
            journalFailure = why;
            journalFailedAt = QDateTime::currentDateTime();
            journal.reset();
        }
    }
    const QString valuesName = QFileInfo(args.valuesFile).fileName();
    QHash<QString, valuesfile::Row> rowsByImei;
    if (args.valuesByImei)
        for (const valuesfile::Row &row : std::as_const(args.rows))
            rowsByImei.insert(row.key, row);
    // What each module's run left; a module under way is also in `live`, and only
    // while it is: memory follows the modules linked at once, not the fleet.
    QList<ModuleJob::Result> results(count);
    std::vector<ModuleJob *> live(size_t(count), nullptr);

    const auto optionsFor = [&](int i) {
        const Target &target = targets.at(size_t(i));
        ModuleJob::Options options;
        options.port = target.port;
        options.tcpHost = target.tcp.host;
        options.tcpPort = target.tcp.port;
        options.mode = args.action == CliArgs::Action::Read    ? ModuleJob::Mode::Read
                       : args.action == CliArgs::Action::Write ? ModuleJob::Mode::Write
                                                               : ModuleJob::Mode::Diff;
        options.profile = args.profile;
        options.readPath = args.file;
        options.withPasswords = args.withPasswords;
        options.timeoutMs = args.timeoutMs;
        options.journal = journal.get();
        options.journalOptional = args.journalOptional;
        if (!args.valuesFile.isEmpty()) {
            options.valuesFile = valuesName;
            if (args.valuesByImei) {
                options.rowsByImei = rowsByImei;
            } else if (const CliArgs::ValuesRow *row = valuesRowForPort(args, target.name)) {
                options.row = *row;
            }
        }
        return options;
    };

    std::unique_ptr<JobQueue> queue;
    constexpr int ReleaseEvery = 100;
    int endedSinceRelease = 0;
    // A script that stops reading (| head) is a request to stop.
    std::function<void(int)> stopAll;
    const auto written = [&out, &stopAll] {
        if (out.failed())
            stopAll(cliplatform::TerminatedExitCode);
    };
    // A module's end, whether it ran or never started: its journal line, its event.
    const auto recordEnd = [&](int i, ModuleJob::Result result, bool started) {
        // A module that ran recorded itself as it went; one never started is recorded
        // here, with nothing sent.
        if (!started && journal)
            journal->append(journalEntry(result));
        if (args.jsonLines) {
            out.writeEvent(eventJson("ended", result.port, moduleJson(result)));
            written();
        }
        // The items are in the journal now; the summary needs only their counts.
        result.items = {};
        results[i] = std::move(result);
    };
    const auto startModule = [&](int i) {
        auto *job = new ModuleJob(optionsFor(i));
        live[size_t(i)] = job;
        const QString name = names.at(i);
        QObject::connect(job, &ModuleJob::progress, &app,
                         [&progress, i](const QString &text) { progress.set(i, text); });
        if (args.jsonLines) {
            QObject::connect(job, &ModuleJob::linked, &app, [&, name](const QString &version) {
                out.writeEvent(eventJson("linked", name, {{"version", version}}));
                written();
            });
            QObject::connect(job, &ModuleJob::identified, &app, [&, name](const QString &imei) {
                out.writeEvent(eventJson("identified", name, {{"imei", imei}}));
                written();
            });
            QObject::connect(job, &ModuleJob::read, &app, [&, name] {
                out.writeEvent(eventJson("read", name));
                written();
            });
            QObject::connect(job, &ModuleJob::itemWritten, &app, [&, name](const PassItem &item) {
                const QString field = itemCaption(item.name);
                out.writeEvent(
                    eventJson("item", name,
                              {{"item", item.name},
                               {"field", field.isEmpty() ? QJsonValue() : QJsonValue(field)},
                               {"status", itemresult::code(item.result)}}));
                written();
            });
        }
        QObject::connect(job, &ModuleJob::finished, &app, [&, job, i] {
            live[size_t(i)] = nullptr;
            const bool failed = job->result().code != 0;
            recordEnd(i, job->result(), true);
            // Not from inside its own signal.
            job->deleteLater();
            // What the modules ended before this one freed; now and then, as it walks
            // the heap.
            if (++endedSinceRelease == ReleaseEvery) {
                endedSinceRelease = 0;
                cliplatform::releaseFreedMemory();
            }
            progress.ended(failed, queue->underWay() - 1, queue->waiting());
            queue->ended(i);
            if (queue->allEnded())
                QCoreApplication::quit();
        });

        progress.queue(queue->underWay(), queue->waiting());
        job->start();
    };
    queue = std::make_unique<JobQueue>(count, atOnce, startModule);

    // Stops every module in order: the item under way ends, the reports go off; the
    // modules still waiting are recorded as never started.
    stopAll = [&](int exitCode) {
        if (stopCode)
            return;
        stopCode = exitCode;
        for (const int i : queue->stop()) {
            recordEnd(i, ModuleJob::notStarted(optionsFor(i), exitCode), false);
            progress.ended(true, queue->underWay(), 0);
        }
        for (ModuleJob *job : live)
            if (job && !job->isDone())
                job->interrupt(exitCode);
        if (queue->allEnded())
            QCoreApplication::quit();
    };
    // The journal cannot be written: said once; nothing more goes out unrecorded, so
    // every module stops as on a signal (with --journal-optional the run goes on).
    const auto journalFailed = [&](const QString &why) {
        if (!journalFailure.isEmpty())
            return;
        journalFailure = why;
        journalFailedAt = QDateTime::currentDateTime();
        progress.note(QStringLiteral("No se puede anotar en el historial: %1").arg(why));
        if (!args.journalOptional)
            stopAll(ModuleJob::LinkFailed);
    };
    if (journal)
        QObject::connect(journal.get(), &JournalQueue::failed, &app, journalFailed);
    // A wait on the database holds nothing up: the modules stop at once whatever the
    // journal is doing, and what they recorded is given a moment at the end.
    onStop = [&](int exitCode) { stopAll(exitCode); };
    // All in one event loop: the modules under way are handled side by side.
    queue->fill();
    if (!queue->allEnded())
        app.exec();
    // What the modules' ends recorded, written before the summary: bounded by the
    // journal's wait, and short after a signal (the user asked to stop): a journal
    // still waiting then has its wait broken, and its passes read as interrupted.
    if (journal
        && !journal->close(stopCode ? std::chrono::milliseconds(300)
                                    : std::chrono::milliseconds(journal->waitBound() + 1000)))
        if (journalFailure.isEmpty()) {
            journalFailure = journal->failure().isEmpty()
                                 ? QStringLiteral("el historial %1 no ha confirmado lo último "
                                                  "anotado a tiempo")
                                       .arg(journal->path())
                                 : journal->failure();
            journalFailedAt = QDateTime::currentDateTime();
        }
    progress.finish();

    int code = 0;
    for (const ModuleJob::Result &result : results)
        code = qMax(code, result.code);
    QSet<int> usedLines;
    for (const ModuleJob::Result &result : results)
        usedLines.insert(result.rowLine);
    QList<const valuesfile::Row *> unused;
    for (const valuesfile::Row &row : std::as_const(args.rows))
        if (!usedLines.contains(row.line))
            unused << &row;
    printSummary(results, unused, valuesName, args.json || args.jsonLines,
                 args.action == CliArgs::Action::Write);
    if (!journalFailure.isEmpty())
        printError(
            args.journalOptional
                ? QStringLiteral("Sin historial (--journal-optional): lo programado desde "
                                 "las %1 no consta en el historial: %2")
                      .arg(journalFailedAt.toString(QStringLiteral("HH:mm:ss")), journalFailure)
                : QStringLiteral("Detenido: el historial no se puede escribir: %1")
                      .arg(journalFailure));
    if (args.json) {
        out.write(summaryJson(results, unused, code).toJson(QJsonDocument::Indented));
    } else if (args.jsonLines) {
        out.writeEvent(eventJson("summary", {}, summaryJson(results, unused, code).object()));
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
