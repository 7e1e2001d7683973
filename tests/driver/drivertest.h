#pragma once

// A folder that stands for "/" when the udev helper runs in tests, with a udevadm
// that only writes down how it was called.

#include "ruletext.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

inline bool writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly)
        || file.write(text) != text.size())
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                               | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                               | QFileDevice::ExeGroup);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FakeRoot {
public:
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }
    QString rulesDir() const { return file(QStringLiteral("etc/udev/rules.d")); }
    QString ruleFile() const
    {
        return rulesDir() + QLatin1Char('/') + QLatin1String(udevrule::FileName);
    }

    // /etc/udev as a machine with udev has it; the rules folder is left to the helper.
    bool makeUdevFolder() const { return QDir().mkpath(file(QStringLiteral("etc/udev"))); }

    // A udevadm that writes its arguments, one call a line, to udevadm.log, and fails
    // when the file "udevadm.fail" exists. Only shell built-ins: the helper gives it a
    // PATH of the system's own folders.
    bool makeUdevadm() const
    {
        return writeScript(file(QStringLiteral("usr/bin/udevadm")),
                           "#!/bin/sh\n"
                           "root=${0%/usr/bin/udevadm}\n"
                           "printf '%s\\n' \"$*\" >> \"$root/udevadm.log\"\n"
                           "[ -e \"$root/udevadm.fail\" ] && exit 1\n"
                           "exit 0\n");
    }

    QStringList udevadmCalls() const
    {
        const QString log = QString::fromUtf8(readAll(file(QStringLiteral("udevadm.log"))));
        return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Whatever is in the rules folder besides the rule: a temporary file left behind.
    QStringList strayFiles() const
    {
        QStringList names =
            QDir(rulesDir())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QLatin1String(udevrule::FileName));
        return names;
    }

private:
    QTemporaryDir m_dir;
};

// The calls a fake udevadm sees after a complete installation.
inline QStringList reloadAndTriggerCalls()
{
    return {QStringLiteral("control --reload-rules"),
            QStringLiteral("trigger --action=change --subsystem-match=tty --sysname-match=ttyACM*"),
            QStringLiteral("settle --timeout=10")};
}
