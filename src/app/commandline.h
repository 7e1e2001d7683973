#pragma once

#include "startoptions.h"

#include <optional>

class QCoreApplication;

// The program's command-line options.
//
// --help and --version are answered before any GUI object exists, so they work
// without a display (over SSH, in a package's checks, in a terminal without X).
namespace commandline {

// When the arguments ask for the help or the version: prints it (or what is wrong with
// the arguments) and returns the exit code. Creates only a QCoreApplication, and only
// when it has something to print. Otherwise returns nothing and touches nothing.
std::optional<int> answerWithoutDisplay(int &argc, char **argv);

// The options for the window, once the QApplication exists. Bad options end the
// program with a message, as QCommandLineParser::process() does.
StartOptions read(const QCoreApplication &app);

} // namespace commandline
