#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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
// The one pkexec we run: the system's, never one found on PATH.
inline constexpr char SystemPkexec[] = "/usr/bin/pkexec";

// The folders udev reads rules from on Debian: the administrator's (where the helper
// writes), then the packages' (merged /usr and the older /lib).
QStringList ruleFolders();
// The first rule file of those folders, under `root` ("" for this machine), whose text
// is exactly `text`; empty when there is none. The path is given without `root`.
QString installedRule(const QString &root, const QByteArray &text);
// The same, for the module's rule as this program carries it.
QString installedRule(const QString &root = {});

// Who owns a file or folder and who may write to it: what decides whether a helper
// may run with root's rights.
struct FileStatus {
    bool exists = false;
    uint owner = 0;
    uint mode = 0; // the permission bits, as stat() gives them
    uint group = 0;
};
using StatFunction = std::function<FileStatus(const QString &path)>;
// The real one: stat() on the path.
FileStatus statFile(const QString &path);

enum class Trust {
    Trusted,
    NotOwnedByRoot,   // the helper, or a folder above it, belongs to a user
    WritableByOthers, // the helper, or a folder above it, can be changed by a user
};
struct TrustVerdict {
    Trust trust = Trust::Trusted;
    QString path; // the first file or folder that failed
};
// Whether `helper` (an absolute path with no links in it) may be elevated: it and
// every folder up to "/" belong to root and nobody else may write to them. Otherwise
// a user could swap the program that pkexec runs as root.
TrustVerdict helperTrust(const QString &helper, const StatFunction &stat = statFile);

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
    Failed,           // anything else: did not start, crashed, an unknown exit code
    Unsupported,      // a platform without this step
    AlreadyInstalled, // the same rule is in place already: nothing to do
    NoSeat,           // the rule is in place and still the port is refused
    HelperUntrusted,  // a copy not installed by root: not elevated
    SystemDriver,     // Windows: the system's own usbser drives the port; nothing to install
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
// What a message may name beside the outcome.
struct Details {
    QString helper;          // the helper's path, for the command to run by hand
    QString output;          // what the command printed
    QString ruleFound;       // the rule file already in place
    QString port;            // the port refused for lack of permission
    QString group;           // the group that owns that port's device node
    QString user;            // the user running the program
    QStringList modulePorts; // the ports the module is seen on, by its USB identifiers
};
Message messageFor(Outcome outcome, const Details &details);

// Panel 1 of the status bar when the port cannot be opened for lack of permission.
// Without the rule: where the fix is. With the rule in place (`ruleInstalled`), the
// user is not at the machine's seat, and the way in is the device's `group`.
QString permissionHint(const QString &port, bool ruleInstalled = false, const QString &group = {});

// The device node behind a port name as the system lists it ("ttyACM0") or a path.
QString deviceNode(const QString &port);
// The name of the group that owns `path`; empty when it cannot be told.
QString owningGroup(const QString &path);
// The name of the user running this program.
QString currentUserName();

} // namespace driverinstall
