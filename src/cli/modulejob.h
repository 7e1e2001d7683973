#pragma once

#include "configfile.h"
#include "moduleidentity.h"
#include "passitem.h"
#include "sessionclock.h"
#include "valuesfile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class JournalQueue;
class JournalRecorder;
class LinkSide;
class ModuleLink;
class ProgrammingSession;
class RemoteConnection;
class SerialSide;

// One module handled from the command line, on its own port, in the shared event
// loop: link, read the parameters (and the operator table when it is needed), then
// save them, compare them with a profile, or write what differs and check it by
// reading again. The module's reports are switched off at the end.
//
// Each module goes its own way: it never waits for another, and what happens to it
// (a dead port, a silent module, a refused value) ends it alone.
class ModuleJob : public QObject {
    Q_OBJECT
public:
    enum class Mode { Read, Write, Diff };

    struct Options {
        QString port;    // a serial port, or
        QString tcpHost; // a module over the Internet
        quint16 tcpPort = 0;
        Mode mode = Mode::Diff;
        ConfigProfile profile; // Write and Diff: what the module is to hold
        QString readPath;      // Read: the file written
        bool withPasswords = false;
        int timeoutMs = 10000;
        // Write with a values file: the file's name for the messages, and either the
        // module's row (matched by port before the start; none: the module has no
        // line) or, keyed by IMEI, the rows to pick from once the module says it.
        QString valuesFile;
        std::optional<valuesfile::Row> row;
        QHash<QString, valuesfile::Row> rowsByImei;
        bool needsRow() const { return !valuesFile.isEmpty(); }
        // Write: the journal each item is recorded in before it goes out; none: no
        // record. Optional: a journal that fails leaves the writing to go on.
        JournalQueue *journal = nullptr;
        bool journalOptional = false;
    };

    // Exit codes; a run ends with the highest of its modules'.
    static constexpr int Matches = 0;
    static constexpr int Differs = 1;
    static constexpr int LinkFailed = 2;

    // The one state of a module.
    enum class Step {
        Linking,
        ReadingBack,
        ReadingList,
        WaitingForRow, // read; its IMEI is needed to find its line
        WritingParameters,
        WritingGrid,
        CheckingParameters,
        CheckingList,
        Ended
    };

    struct Result {
        QString port; // as named on the command line or in the values file
        ModuleIdentity module;
        // Items of the write passes by how they ended; the refused include the
        // file's values the module had refused before the run.
        itemresult::Counts counts;
        int code = Matches;
        // How it ended: a stable word for scripts (programmed, already_matched, saved,
        // matches, differs, refused, incomplete, no_row, no_imei, unreachable, silent,
        // lost, stopped_answering, read_incomplete, local_error, file_error,
        // interrupted, not_started), and a sentence in Spanish for people.
        QString status;
        QString outcome;
        QList<configfile::Difference> differences;
        QList<PassItem> items; // every item of the write passes
        int rowLine = 0;       // the values file's line used
    };

    ModuleJob(const Options &options, QObject *parent = nullptr);
    // The record of a module the run stopped before it was started: nothing was
    // sent to it.
    static Result notStarted(const Options &options, int code);
    ~ModuleJob() override;

    void start();
    // A signal: a write ends the item under way first; nothing is left half-sent.
    // `code` is the exit code the module ends with.
    void interrupt(int code);
    Step step() const { return m_step; }
    bool isDone() const { return m_step == Step::Ended; }
    const Result &result() const { return m_result; }

signals:
    void progress(const QString &text);
    // For scripts: each step of the module as it happens.
    void linked(const QString &version);
    void identified(const QString &imei);
    void read();
    void itemWritten(const PassItem &item);
    void finished();

private:
    void activityEnded();
    void afterReading();
    void findRow();
    void write(const QMap<int, QVariant> &values);
    void writeParameters();
    void writeGrid();
    void readAgain();
    void check();
    // A pass's items join the module's record and its counts.
    void takePass(const WritePass &pass);
    // `status`: the stable word scripts read ("programmed", "unreachable", ...).
    void finish(int code, const char *status, const QString &outcome);
    static Result startingResult(const Options &options);
    void setStep(Step step, const QString &text);
    bool awaitsReplies() const;

    Options m_options;
    // A connection refused (`attempt`) or dropped: the module ends saying why.
    void connectionFailed(bool attempt);
    // The goodbye on the module's way (reports off), then nothing more.
    void endConversation();

    // One of the two, and the link on it; each goes after what uses it.
    std::unique_ptr<RemoteConnection> m_internet;
    std::unique_ptr<SerialSide> m_serial;
    std::unique_ptr<ModuleLink> m_link;
    std::unique_ptr<ProgrammingSession> m_programming;
    std::unique_ptr<JournalRecorder> m_recorder;
    // The time allowed between two replies that belong to the step under way.
    // Armed for `allowedMs` of silence; a reply restarts the silence, not the timer.
    void watch(int allowedMs);
    // On the links' clock, as their own deadlines are: with a thousand modules
    // under way, Qt's timer list would hold a thousand more.
    ClockTimer *m_watchdog;
    QElapsedTimer m_quietFor;
    int m_allowedMs = 0;
    ClockTimer *m_imeiWait;
    Step m_step = Step::Linking;
    std::optional<int> m_interruptCode;
    bool m_endingPass = false; // finish() is closing the record of a cut pass
    bool m_connected = false;  // over TCP: the module accepted the connection
    Result m_result;
};
