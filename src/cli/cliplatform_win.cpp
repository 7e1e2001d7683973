#include "cliplatform.h"

#include <QMetaObject>

#include <atomic>
#include <cstdio>

#include <io.h>
#include <windows.h>

namespace {

QObject *stopContext = nullptr;
std::function<void(int)> stopCall;
std::atomic_bool stopAsked{false};

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    int code = 0;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        code = 130; // as SIGINT
        break;
    case CTRL_CLOSE_EVENT:
        code = cliplatform::TerminatedExitCode;
        break;
    default:
        return FALSE;
    }
    // A second request: the system's own handler ends the process at once.
    if (stopAsked.exchange(true) || !stopContext)
        return FALSE;
    QMetaObject::invokeMethod(
        stopContext, [code] { stopCall(code); }, Qt::QueuedConnection);
    // Returning from a close event ends the process: wait here while the modules
    // are stopped in order; the program's exit ends this thread, and the system
    // ends everything after its grace period (5 s) if the program has not.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

namespace cliplatform {

void prepareStandardStreams()
{
    // The console shows the program's Spanish as it writes it.
    SetConsoleOutputCP(CP_UTF8);
}

namespace {

// The console window's size, in character cells.
void measure(HANDLE console, Terminal &terminal)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(console, &info) && info.srWindow.Bottom > info.srWindow.Top) {
        terminal.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        terminal.columns = info.srWindow.Right - info.srWindow.Left + 1;
    }
}

} // namespace

Terminal standardErrorTerminal()
{
    Terminal terminal;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!_isatty(_fileno(stderr)) || !GetConsoleMode(error, &mode))
        return terminal;
    // The progress lines are redrawn with the terminal's escape sequences; a console
    // that does not take them gets plain lines.
    if (!SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return terminal;
    terminal.isTerminal = true;
    measure(error, terminal);
    return terminal;
}

Terminal standardOutputTerminal()
{
    Terminal terminal;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!_isatty(_fileno(stdout)) || !GetConsoleMode(output, &mode))
        return terminal;
    terminal.isTerminal = true;
    measure(output, terminal);
    return terminal;
}

int raiseOpenFileLimit()
{
    // Winsock has no per-process limit of this kind; the C runtime's limit of
    // files does not count sockets.
    return 1 << 14;
}

void releaseFreedMemory() {}

QAbstractEventDispatcher *makeEventDispatcher()
{
    return nullptr;
}

void watchStopRequests(QObject *context, std::function<void(int exitCode)> stop)
{
    stopContext = context;
    stopCall = std::move(stop);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace cliplatform
