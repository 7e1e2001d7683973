#pragma once

#include "simsettings.h"

#include <QString>
#include <QStringView>

#include <optional>

class ModuleSim;

// Commands that steer a running simulator, one per line (read from its standard
// input), so that a test or an installer can make the module misbehave on cue.
struct ControlCommand {
    enum class Kind {
        Silent,  // silent on|off
        Mute,    // mute on|off
        Drop,    // drop N
        Garble,  // garble N
        Refuse,  // refuse ITEM
        Accept,  // accept ITEM
        Split,   // split on|off
        Delay,   // delay MS
        CrLf,    // crlf on|off
        Long,    // long N
        Junk,    // junk N [cr]
        Reports, // reports on|off
        Gsm,     // gsm on|off
        Uart,    // uart on|off
        Period,  // period MS
        Version, // version TEXT
        Quit,
        Help,
    };
    Kind kind = Kind::Help;
    int number = 0;
    bool on = false;
    QString text;
};

struct ControlParse {
    std::optional<ControlCommand> command; // nothing for a blank line or an error
    QString error;                         // empty unless the line was refused
};

ControlParse parseControlCommand(QStringView line);

// The short list printed by "help" and in --help.
QString controlCommandSummary();

// What a command does to one module. Quit and Help do nothing here.
void applyControlCommand(const ControlCommand &command, ModuleSim &module);
// The lasting part of a command, for modules that are created later (a new TCP
// client); one-shot faults and report switches leave the settings alone.
void applyControlCommand(const ControlCommand &command, SimSettings &settings);
