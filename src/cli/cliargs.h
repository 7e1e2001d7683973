#pragma once

#include "configfile.h"

#include <QString>
#include <QStringList>

// The command line, checked whole before any port is opened: a bad option, value or
// file ends the run with BadArguments and `error` saying why, in Spanish.
struct CliArgs {
    enum class Action { None, ListPorts, Read, Write, Diff };
    static constexpr int BadArguments = 3;

    Action action = Action::None;
    QStringList ports;     // each device once, however it was named
    QString file;          // --read: the file to write; --write, --diff: the file read
    ConfigProfile profile; // --write, --diff: the file, with --set applied
    bool withPasswords = false;
    int timeoutMs = 10000;
    bool json = false;
    bool help = false;
    bool version = false;
    QString error;
};

CliArgs parseCliArgs(const QStringList &arguments);
QString cliUsage();
