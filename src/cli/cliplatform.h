#pragma once

#include <QObject>

class QAbstractEventDispatcher;

#include <functional>

// What the command line needs of the system it runs on, with a half for POSIX
// systems (cliplatform_unix.cpp) and one for Windows (cliplatform_win.cpp).
namespace cliplatform {

// The exit code of a run that was told to end (SIGTERM, a closed console window, a
// reader that went away): 143, as a POSIX shell reports it.
inline constexpr int TerminatedExitCode = 143;

// The standard streams as the program writes them: UTF-8 text, and a reader that
// went away shows as a failed write, not as a death.
void prepareStandardStreams();

// Standard error is a terminal (the progress lines are drawn in place), and its rows
// (24 when it does not say).
struct Terminal {
    bool isTerminal = false;
    int rows = 24;
    int columns = 0; // 0: no limit (not a terminal)
};
Terminal standardErrorTerminal();
// Standard output's width, for the tables printed there; not redrawn, so no escapes.
Terminal standardOutputTerminal();

// Raises the limit of files open at once as far as the system lets this process
// (the soft limit up to the hard one, as servers do) and returns it: each module
// linked at once holds a port or a connection. On Windows, where sockets have no
// such limit, a figure that keeps memory in bounds.
int raiseOpenFileLimit();

// Gives the memory of modules that have ended back to the system. Modules end and
// start in every order, and the freed memory is left in holes the allocator keeps;
// a long fleet run would hold a fifth more than its work needs. Nothing on Windows,
// whose heap gives back on its own.
void releaseFreedMemory();

// The event loop for the command line, to be set before the application is made: on
// Linux one on epoll, which over thousands of connections costs a fraction of Qt's
// own; null where Qt's own is the one to use.
QAbstractEventDispatcher *makeEventDispatcher();

// A request to stop from outside (Ctrl+C, SIGTERM and SIGHUP; on Windows Ctrl+C,
// Ctrl+Break and closing the console window) reaches `stop` in the event loop of
// `context`'s thread, with the exit code a shell expects (130 for Ctrl+C). Only the
// first is handled so: a second one ends the run at once, as it would without us.
void watchStopRequests(QObject *context, std::function<void(int exitCode)> stop);

} // namespace cliplatform
