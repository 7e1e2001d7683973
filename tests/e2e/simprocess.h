#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

// The simulated module as a child process; it prints "PTY <path>" when its
// pseudo-terminal is ready and ends on "quit" from its standard input.
class SimProcess {
public:
    ~SimProcess() { stop(); }

    // Returns the pty path, or an empty text when the simulator did not come up.
    QString start(const QStringList &arguments = {}, const QString &prefix = QStringLiteral("PTY "))
    {
        m_process.setProgram(QStringLiteral(ARDELO_SIM_PATH));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return {};
        for (int i = 0; i < 100 && !m_process.canReadLine(); ++i)
            m_process.waitForReadyRead(50);
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
    }

    // Started with --no-pty --tcp 0: the loopback port it listens on, or 0.
    quint16 startTcp(const QStringList &arguments = {})
    {
        const QString line = start(
            QStringList{QStringLiteral("--no-pty"), QStringLiteral("--tcp"), QStringLiteral("0")}
                + arguments,
            QStringLiteral("TCP 127.0.0.1:"));
        return line.isEmpty() ? 0 : line.toUShort();
    }

    // The next line the simulator printed (the TCP port after the pty's path).
    QString nextLine()
    {
        for (int i = 0; i < 100 && !m_process.canReadLine(); ++i)
            m_process.waitForReadyRead(50);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    void command(const QByteArray &line) { m_process.write(line + '\n'); }

    // A control command, and its acknowledgement on the simulator's stderr.
    bool control(const QByteArray &line)
    {
        const qsizetype before = log().size();
        command(line);
        for (int i = 0; i < 300; ++i) {
            if (log().size() > before)
                return true;
            QTest::qWait(10);
        }
        return false;
    }

    // What the simulator logged so far (with --verbose: every request it received).
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }

    int stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitCode();
        command("quit");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
            return -1;
        }
        return m_process.exitCode();
    }

private:
    QProcess m_process;
    QString m_log;
};
