/*
 * Reads the options, starts the simulator and runs the event loop until a signal or a quit request
 * ends it. Help and version texts go to standard output with code 0, errors to standard error with
 * their own code.
 */
#include "commandline.h"
#include "signalwatcher.h"
#include "simulatorhost.h"
#include "stdinreader.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-sim"));

    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    if (!commandLine.options) {
        std::FILE *stream = commandLine.exitCode == 0 ? stdout : stderr;
        const QString prefix =
            commandLine.exitCode == 0 ? QString() : QStringLiteral("ardelo-sim: ");
        std::fputs(qPrintable(prefix + commandLine.message + u'\n'), stream);
        return commandLine.exitCode;
    }

    QString error;
    SignalWatcher stopSignals;
    if (!stopSignals.install(&error)) {
        std::fprintf(stderr, "ardelo-sim: %s\n", qPrintable(error));
        return 1;
    }
    QObject::connect(&stopSignals, &SignalWatcher::caught, &app, &QCoreApplication::quit);

    SimulatorHost host(*commandLine.options);
    if (!host.start(&error)) {
        std::fprintf(stderr, "ardelo-sim: %s\n", qPrintable(error));
        return 1;
    }
    QObject::connect(&host, &SimulatorHost::quitRequested, &app, &QCoreApplication::quit);

    // Created after the host has started, so commands find it ready. Being declared last, the
    // reader is also destroyed first, before the host it feeds.
    StdinReader input;
    QObject::connect(&input, &StdinReader::lineRead, &host, &SimulatorHost::control);
    return app.exec();
}
