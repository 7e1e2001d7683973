#pragma once

#include "simsettings.h"

#include <QString>
#include <QStringList>

#include <optional>

struct SimOptions {
    bool pty = true;
    std::optional<quint16> tcpPort; // 0: any free port
    // Modules of their own, each on a free port with its own memory and IMEI (no pty);
    // 0: none.
    int fleet = 0;
    SimSettings settings;
    int dropEchoes = 0;
    int garbleEchoes = 0;
    int hangUpOnWrite = 0; // the Nth write is stored, then the connection closed
    QString smsCode;       // empty: the module's own default
    std::optional<quint32> seed;
    bool quiet = false;
    bool verbose = false;
};

struct CommandLine {
    std::optional<SimOptions> options; // nothing: print message and exit
    int exitCode = 0;
    QString message; // the help text (exit 0) or what was wrong
};

CommandLine parseCommandLine(const QStringList &arguments);
