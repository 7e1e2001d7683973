#include "tracelog.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

// Lives on the log's thread; everything it does is called there.
class TraceLogWriter : public QObject {
    Q_OBJECT
public:
    bool open(const QString &path, qint64 maxBytes, int keep, QString *error)
    {
        m_path = path;
        m_maxBytes = maxBytes;
        m_keep = keep;
        m_failed = false;
        if (!openFile()) {
            if (error)
                *error = m_file.errorString();
            return false;
        }
        return true;
    }

    void write(const QList<TraceRecord> &batch)
    {
        if (m_failed || !m_file.isOpen())
            return;
        for (const TraceRecord &record : batch) {
            QByteArray line = logLine(record).toUtf8();
            line += '\n';
            // The size is counted here: asking the file for it writes out what it has
            // buffered first, and that costs two system calls for every line.
            if (m_size > 0 && m_size + line.size() > m_maxBytes && !rotate())
                return;
            if (m_file.write(line) != line.size())
                return fail();
            m_size += line.size();
        }
        if (!m_file.flush())
            return fail();
    }

    void close()
    {
        if (m_file.isOpen())
            m_file.close();
    }

signals:
    void failed(const QString &reason);

private:
    bool openFile()
    {
        m_file.setFileName(m_path);
        // Created for its owner alone: the permissions are given at creation, so
        // the file is never readable by others, not even for a moment.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return false;
        m_size = m_file.size();
        return true;
    }

    bool rotate()
    {
        // What is still buffered belongs to this file; closing would lose a failure.
        if (!m_file.flush()) {
            fail();
            return false;
        }
        m_file.close();
        const auto numbered = [this](int n) { return m_path + u'.' + QString::number(n); };
        QFile::remove(numbered(m_keep));
        for (int n = m_keep - 1; n >= 1; --n)
            QFile::rename(numbered(n), numbered(n + 1));
        if (m_keep > 0)
            QFile::rename(m_path, numbered(1));
        else
            QFile::remove(m_path);
        if (!openFile()) {
            fail();
            return false;
        }
        return true;
    }

    void fail()
    {
        if (m_failed)
            return;
        m_failed = true;
        const QString reason = m_file.errorString();
        m_file.close();
        emit failed(reason);
    }

    QFile m_file;
    QString m_path;
    qint64 m_size = 0; // what the file holds, written or buffered
    qint64 m_maxBytes = TraceLog::DefaultMaxBytes;
    int m_keep = TraceLog::DefaultKeep;
    bool m_failed = false;
};

TraceLog::TraceLog(QObject *parent)
    : QObject(parent), m_thread(new QThread(this)), m_writer(new TraceLogWriter)
{
    m_thread->setObjectName(QStringLiteral("TraceLog"));
    m_writer->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(m_writer, &TraceLogWriter::failed, this, &TraceLog::writerFailed);
    m_thread->start(QThread::LowPriority);
    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, &TraceLog::post);
}

TraceLog::~TraceLog()
{
    stop();
    m_thread->quit();
    m_thread->wait();
}

bool TraceLog::start(const QString &path, qint64 maxBytes, int keep, QString *error)
{
    stop();
    bool opened = false;
    QMetaObject::invokeMethod(
        m_writer,
        [&] { opened = m_writer->open(path, qMax<qint64>(1024, maxBytes), qMax(0, keep), error); },
        Qt::BlockingQueuedConnection);
    m_path = path;
    m_running = opened;
    return opened;
}

void TraceLog::stop()
{
    if (!m_running)
        return;
    sync();
    m_running = false;
    QMetaObject::invokeMethod(
        m_writer, [this] { m_writer->close(); }, Qt::BlockingQueuedConnection);
}

void TraceLog::add(const TraceRecord &record)
{
    if (!m_running)
        return;
    m_batch.append(record);
    if (!m_batchTimer.isActive())
        m_batchTimer.start(BatchMs);
}

void TraceLog::post()
{
    m_batchTimer.stop();
    if (m_batch.isEmpty())
        return;
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer, batch = std::move(m_batch)] { writer->write(batch); },
        Qt::QueuedConnection);
    m_batch = {};
}

void TraceLog::sync()
{
    post();
    // Runs after every batch already handed over.
    QMetaObject::invokeMethod(
        m_writer, [] {}, Qt::BlockingQueuedConnection);
    // A failure the writer met is said here, not at some later turn of the loop.
    QCoreApplication::sendPostedEvents(this);
}

void TraceLog::writerFailed(const QString &reason)
{
    if (!m_running)
        return;
    m_running = false;
    m_batch.clear();
    m_batchTimer.stop();
    emit failed(m_path, reason);
}

#include "tracelog.moc"
