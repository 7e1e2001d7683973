#pragma once

#include "configfile.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <memory>

class ModuleSession;
struct ProgrammingSession;

// One module handled from the command line, on its own serial port, in the shared
// event loop: link, read the parameters (and the operator table when it is needed),
// then save them, compare them with a profile, or write what differs and check it by
// reading again. The module's reports are switched off at the end.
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
        // Write: stop once read, with the IMEI known, until proceed() or abandon().
        bool holdBeforeWriting = false;
    };

    // Exit codes; a run ends with the highest of its modules'.
    static constexpr int Matches = 0;
    static constexpr int Differs = 1;
    static constexpr int LinkFailed = 2;

    struct Result {
        QString port;
        QString imei;
        QString version;
        int written = 0;
        int refused = 0;
        int unanswered = 0;
        int code = Matches;
        QString outcome; // in Spanish, for the summary
        QList<configfile::Difference> differences;
    };

    ModuleJob(const Options &options, QObject *parent = nullptr);
    ~ModuleJob() override;

    void start();
    // Held before writing: go on with these values over the profile's, or end.
    void proceed(const QMap<int, QVariant> &values);
    void abandon(int code, const QString &outcome);
    // Ctrl+C: a write ends the item under way first; nothing is left half-sent.
    void interrupt();
    static constexpr int Interrupted = 130;
    bool isHeld() const { return m_step == Step::Held; }
    const Result &result() const { return m_result; }
    bool isDone() const { return m_step == Step::Done; }

signals:
    void progress(const QString &text);
    void finished();
    // Held before writing, the module read and its IMEI known.
    void held();

private:
    enum class Step {
        Linking,
        ReadingBack,
        ReadingList,
        WritingParameters,
        WritingGrid,
        CheckingParameters,
        CheckingList,
        Held,
        Done
    };
    void activityEnded();
    void afterReading();
    void holdWhenIdentified();
    void writeParameters();
    void writeGrid();
    void readAgain();
    void check();
    void passEnded();
    void finish(int code, const QString &outcome);
    void setStep(Step step, const QString &text);

    Options m_options;
    std::unique_ptr<ModuleSession> m_session;
    std::unique_ptr<ProgrammingSession> m_programming;
    QTimer m_watchdog;
    QTimer m_imeiWait;
    Step m_step = Step::Linking;
    int m_passItems = 0;
    bool m_interrupted = false;
    Result m_result;
};
