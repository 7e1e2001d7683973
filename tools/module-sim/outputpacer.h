#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>

// Lets the module's bytes out in order, each chunk after its own pause. A chunk
// without a pause behind an empty queue goes out at once, inside send(), so a
// module that is not told to dawdle answers synchronously.
class OutputPacer : public QObject {
    Q_OBJECT
public:
    explicit OutputPacer(QObject *parent = nullptr);

    void send(const QByteArray &bytes, std::chrono::milliseconds pauseBefore = {});
    bool isIdle() const { return m_queue.empty(); }

signals:
    void write(const QByteArray &bytes);

private:
    struct Chunk {
        QByteArray bytes;
        std::chrono::milliseconds pauseBefore;
    };

    void drain();
    void pauseOver();

    std::deque<Chunk> m_queue;
    QTimer m_timer;
    bool m_draining = false;
};
