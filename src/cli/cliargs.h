#pragma once

#include "configfile.h"
#include "valuesfile.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The command line. parseCliArgs() reads the arguments alone, with no I/O;
// loadCliInputs() then reads the files and lists the ports. A fault found by either
// ends the run with BadArguments and `error` saying why, in Spanish, before any port
// is opened.
struct CliArgs {
    enum class Action { None, ListPorts, Read, Write, Diff, Journal, ImportJournal };
    static constexpr int BadArguments = 3;
    // --all found no module plugged in: a link failure, not the arguments'.
    static constexpr int NoModuleConnected = 2;

    using ValuesRow = valuesfile::Row;
    // A module over the Internet.
    struct TcpModule {
        QString host;
        quint16 port = 0;
        QString name() const { return host + u':' + QString::number(port); }
    };

    Action action = Action::None;
    QList<TcpModule> tcp;
    bool all = false; // every plugged-in module, found by its USB IDs
    QString valuesFile;
    bool valuesByImei = false;
    // The values file names the modules itself (rows keyed by port, with no --port,
    // --tcp or --all).
    bool fleet = false;
    QList<ValuesRow> rows;
    QStringList ports;     // each device once, however it was named
    QString file;          // --read: the file to write; --write, --diff: the file read
    ConfigProfile profile; // --write, --diff: the file, with --set applied
    QStringList sets;      // --set, as given
    bool withPasswords = false;
    int timeoutMs = 10000;
    // --jobs: modules linked at once; 0 until given (the default then follows the
    // open-file limit).
    static constexpr int MaxJobs = 100000;
    int jobs = 0;
    bool json = false;
    bool jsonLines = false;
    QString imei;               // --journal
    std::optional<QDate> since; // --journal
    bool detail = false;        // --journal: every item
    // --journal-db: a centre's PostgreSQL journal; empty: the settings' or this
    // machine's file.
    QString journalDatabase;
    bool journalOptional = false; // --write goes on when the journal cannot be written
    // --journal-wait: the bound of every wait on the journal, ms; 0: the settings' or
    // the journal's default.
    int journalWaitMs = 0;
    bool help = false;
    bool version = false;
    QString error;
    int errorCode = BadArguments; // the exit code `error` ends the run with
};

CliArgs parseCliArgs(const QStringList &arguments);
// Lists the ports for --all, reads the profile, --set and the values file, and
// matches rows keyed by port to the modules. Sets `error` on a fault.
void loadCliInputs(CliArgs &args);
// The values file's row for a module named by port (device path or HOST:PORT);
// null when none.
const CliArgs::ValuesRow *valuesRowForPort(const CliArgs &args, const QString &port);
QString cliUsage();
