#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

// Standard input, line by line. When it ends (or was never open) the reader just
// stops listening: the simulator keeps running.
class StdinReader : public QObject {
    Q_OBJECT
public:
    // A control line is short; anything longer is thrown away whole.
    static constexpr qsizetype MaxLineLength = 4096;

    explicit StdinReader(QObject *parent = nullptr);

signals:
    void lineRead(const QString &line);

private:
    void readAvailable();

    QByteArray m_buffer;
    bool m_discarding = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
