#pragma once

#include "configfile.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// The command line, checked whole before any port is opened: a bad option, value or
// file ends the run with BadArguments and `error` saying why, in Spanish.
struct CliArgs {
    enum class Action { None, ListPorts, Read, Write, Diff };
    static constexpr int BadArguments = 3;

    // A row of the values file: the values one module gets over the file's.
    struct ValuesRow {
        QString key; // a port, or an IMEI
        QMap<int, QVariant> values;
        int line = 0;
    };
    // A module over the Internet.
    struct TcpModule {
        QString host;
        quint16 port = 0;
        QString name() const { return host + u':' + QString::number(port); }
    };

    Action action = Action::None;
    QList<TcpModule> tcp;
    bool all = false; // every plugged-in module, found by its USB IDs
    QString valuesFile;
    bool valuesByImei = false;
    QList<ValuesRow> rows;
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
// The serial ports of every plugged-in module, each device once.
QStringList modulePorts();
// Two names of one device (a udev link and its ttyACM node) give one key.
QString deviceKey(const QString &port);
// The values file's row for a module, by port or IMEI; null when none.
const CliArgs::ValuesRow *valuesRowFor(const CliArgs &args, const QString &port,
                                       const QString &imei);
QString cliUsage();
