#pragma once

#include "driverinstall.h"

#include <QObject>
#include <QString>

#include <functional>

class QProcess;

// Runs "Instalar driver" without blocking the window: the consent prompt may stay up
// for as long as the user likes, and the outcome arrives through the message sink.
class DriverInstaller : public QObject {
    Q_OBJECT
public:
    using MessageSink = std::function<void(const driverinstall::Message &)>;

    explicit DriverInstaller(QObject *parent = nullptr);
    ~DriverInstaller() override;

    // The folder the helper is looked for from: the program's own.
    void setProgramDir(const QString &dir) { m_programDir = dir; }
    QString programDir() const { return m_programDir; }
    // Shows the outcome; the window puts it in a message box, tests keep it.
    void setMessageSink(MessageSink sink) { m_sink = std::move(sink); }

    bool isBusy() const { return m_process != nullptr; }
    driverinstall::Outcome lastOutcome() const { return m_lastOutcome; }

    // The menu entry's handler. Does nothing while an installation is under way.
    void MIIDriverClick();

signals:
    void busyChanged(bool busy);
    // After the outcome has been handed to the message sink.
    void finished();

private:
    // The one step that differs per platform.
    void startPlatformStep();
    void processEnded(const driverinstall::Ending &ending);
    void finish(driverinstall::Outcome outcome, const QString &output);

    QString m_programDir;
    QString m_helper;
    MessageSink m_sink;
    QProcess *m_process = nullptr;
    driverinstall::Outcome m_lastOutcome = driverinstall::Outcome::Failed;
};
