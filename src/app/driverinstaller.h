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

    // What tests put in place of the machine: a folder standing for "/" where the
    // rule folders are looked at, the pkexec to run, and who owns what.
    void setSystemRoot(const QString &root) { m_root = root; }
    void setPkexec(const QString &path) { m_pkexec = path; }
    void setStatFunction(driverinstall::StatFunction stat) { m_stat = std::move(stat); }

    // The port the link last failed to open for lack of permission, with the group
    // that owns its device node; empty once a port opens.
    void setRefusedPort(const QString &port, const QString &group);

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

    driverinstall::Details details(const QString &output) const;

    QString m_programDir;
    QString m_root;
    QString m_pkexec = QLatin1String(driverinstall::SystemPkexec);
    driverinstall::StatFunction m_stat = driverinstall::statFile;
    QString m_refusedPort;
    QString m_refusedGroup;
    QString m_ruleFound;
    QString m_helper;
    QStringList m_modulePorts;
    MessageSink m_sink;
    QProcess *m_process = nullptr;
    driverinstall::Outcome m_lastOutcome = driverinstall::Outcome::Failed;
};
