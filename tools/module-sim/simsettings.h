#pragma once

#include <QSet>
#include <QString>

#include <chrono>

// How one simulated module behaves, misbehaviour included. The one-shot faults
// (dropped or garbled echoes, a long line, junk) are not settings: ModuleSim takes
// them as actions.
struct SimSettings {
    static constexpr std::chrono::milliseconds DefaultReportPeriod{2000};

    // The program shows the part before the first ':' and wants " Ver " in it.
    QString versionText = QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM");
    std::chrono::milliseconds reportPeriod = DefaultReportPeriod;
    bool silent = false; // take nothing in, send nothing out
    // Obey requests (reports on and off, writes stored) but answer none: a module
    // whose replies are lost while its status reports still come.
    bool mute = false;
    bool splitLines = false; // every line in two writes, a short pause between
    std::chrono::milliseconds replyDelay{0};
    bool crlf = false;     // end lines with CR LF instead of CR
    QSet<QString> refused; // item names ("120", "A1F") always answered errprg
    QString imei;          // empty: the modem's own
    // The identity report (with the IMEI) is left out when reports are switched on
    // and comes in its turn of the rotation, two report periods later.
    bool identityLate = false;
};
