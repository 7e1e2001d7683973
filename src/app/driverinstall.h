#pragma once

#include <QString>
#include <QStringList>

// "Instalar driver" on Linux: the decisions, apart from running anything or showing
// anything, so that each one can be checked on its own.
//
// The kernel already drives the module's USB serial port; what keeps an installer
// from it is the port's group and ModemManager's probing. A udev rule fixes both, and
// the one step that needs root is done by a helper of ours, ardelo-udev-install,
// started through pkexec. The helper carries the rule text itself and takes no
// arguments, so the elevated command line holds nothing the user typed or any path
// from outside.
namespace driverinstall {

inline constexpr char HelperName[] = "ardelo-udev-install";
// Where the helper puts the rule; shown to the user.
inline constexpr char RuleFile[] = "/etc/udev/rules.d/60-ardelo.rules";

// Where the helper is looked for, from the program's own folder: where `cmake
// --install` puts it (libexec beside bin), then beside the program (the build tree).
// Never on PATH.
QStringList helperCandidates(const QString &programDir);
// The first candidate that is an executable file; empty when there is none.
QString findHelper(const QString &programDir);

struct Command {
    QString program;
    QStringList arguments;
};
// The one elevated command: pkexec running the helper, and nothing more.
Command elevatedCommand(const QString &pkexec, const QString &helper);
// What to type in a terminal to do the same by hand.
QString manualCommand(const QString &helper);
// `word` as one word for a POSIX shell.
QString shellQuoted(const QString &word);

enum class Outcome {
    Installed,
    InstalledNotReloaded, // the rule is in place; udev did not take it up yet
    Cancelled,            // the consent prompt was dismissed
    NotAuthorised,        // no authorisation: refused, failed to authenticate, or pkexec failed
    PkexecMissing,
    HelperMissing,
    RuleNotWritten,
    Failed,      // anything else: did not start, crashed, an unknown exit code
    Unsupported, // a platform without this step
};

// How the elevated command ended.
struct Ending {
    bool started = true;
    bool crashed = false;
    int exitCode = 0;
};
Outcome outcomeOf(const Ending &ending);

struct Message {
    enum class Icon { Information, Warning, Critical };
    Icon icon = Icon::Information;
    QString title;
    QString text;
    QString details; // what pkexec and the helper printed, for whoever helps the installer
};
// What the user is told. `helper` is the helper's path (for the command to run by
// hand); `output` what the command printed.
Message messageFor(Outcome outcome, const QString &helper, const QString &output);

// Panel 1 of the status bar when the port cannot be opened for lack of permission.
QString permissionHint(const QString &port);

} // namespace driverinstall
