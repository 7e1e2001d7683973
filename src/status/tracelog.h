#pragma once

#include "tracerecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QThread;
class TraceLogWriter;

// The traffic log file. Records are formatted and written on a thread of their
// own, a batch at a time, so that the event loop never waits for the disk. The file
// is created readable and writable by its owner only. When it reaches its size it
// becomes name.1 (name.1 becomes name.2, and so on; the oldest beyond `keep` goes).
// The first failure to write stops the log and is said once by failed().
class TraceLog : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 DefaultMaxBytes = 50LL * 1024 * 1024;
    static constexpr int DefaultKeep = 9;
    // How long records wait to be written together.
    static constexpr int BatchMs = 250;

    explicit TraceLog(QObject *parent = nullptr);
    ~TraceLog() override;

    // Opens (or creates) the file and starts the log. False, with the reason in
    // `error`, when the file cannot be opened; nothing is said by failed() then.
    bool start(const QString &path, qint64 maxBytes = DefaultMaxBytes, int keep = DefaultKeep,
               QString *error = nullptr);
    // Writes what is waiting and closes the file.
    void stop();
    bool isRunning() const { return m_running; }
    QString path() const { return m_path; }

    void add(const TraceRecord &record);
    // Hands what is waiting to the writer and waits until it is on disk (tests,
    // benchmarks, and stop()).
    void sync();

signals:
    // Writing failed; the log has stopped. Said once.
    void failed(const QString &path, const QString &reason);

private:
    void post();
    void writerFailed(const QString &reason);

    QThread *m_thread;
    TraceLogWriter *m_writer;
    QList<TraceRecord> m_batch;
    QTimer m_batchTimer;
    QString m_path;
    bool m_running = false;
};
