/*
 * Answers the program's questions to a POSIX system, with a fallback where a call fails, and turns
 * stop signals into a call in the event loop. A signal travels from onSignal through signalPipe to
 * the notifier made by watchStopRequests, which calls `stop`. The pair is shared by handler and
 * loop, so it is opened before the handlers are installed.
 */
#include "cliplatform.h"

#include <QSocketNotifier>
#ifdef Q_OS_LINUX
#include "epolldispatcher.h"
#endif

#include <csignal>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal reaches the event loop through a socket pair: the handler only writes
// the signal's number.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed; no Qt call
// or allocation belongs here.
void onSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}

} // namespace

namespace cliplatform {

void prepareStandardStreams()
{
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

Terminal terminalOf(int fd)
{
    Terminal terminal;
    terminal.isTerminal = isatty(fd);
    winsize size{};
    if (terminal.isTerminal && ioctl(fd, TIOCGWINSZ, &size) == 0) {
        // A pseudo-terminal may say 0 for what nobody set.
        if (size.ws_row > 0)
            terminal.rows = size.ws_row;
        // Zero columns is kept, since it already means no limit, while zero rows leaves the
        // default 24.
        terminal.columns = size.ws_col;
    }
    return terminal;
}

} // namespace

Terminal standardErrorTerminal()
{
    return terminalOf(STDERR_FILENO);
}

Terminal standardOutputTerminal()
{
    return terminalOf(STDOUT_FILENO);
}

int raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // Capped before the cast, as rlim_t can exceed int: a limit of 524288 is returned unchanged,
    // RLIM_INFINITY becomes 1048576.
    constexpr rlim_t Enough = 1 << 20;
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > Enough ? int(Enough)
                                                                      : int(limit.rlim_cur);
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

QAbstractEventDispatcher *makeEventDispatcher()
{
#ifdef Q_OS_LINUX
    // An invalid dispatcher is destroyed on leaving this block, closing whatever descriptors it
    // opened.
    auto dispatcher = std::make_unique<EpollEventDispatcher>();
    if (dispatcher->isValid())
        return dispatcher.release();
#endif
    return nullptr;
}

void watchStopRequests(QObject *context, std::function<void(int exitCode)> stop)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [notifier, stop = std::move(stop)] {
                         char byte = 0;
                         if (::read(signalPipe[1], &byte, 1) != 1)
                             return;
                         // Done before `stop`, so that a second signal arriving while it runs
                         // meets the default action.
                         notifier->setEnabled(false);
                         for (int number : {SIGINT, SIGTERM, SIGHUP})
                             std::signal(number, SIG_DFL);
                         stop(128 + int(byte)); // 129 SIGHUP, 130 SIGINT, 143 SIGTERM
                     });
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        std::signal(number, onSignal);
}

} // namespace cliplatform
