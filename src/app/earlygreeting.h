#pragma once

#include <QString>

class SerialTransport;

// Opens the port the window is about to choose at start-up and sends it the version
// handshake, before any widget exists. Building the window takes longer than the
// module takes to answer; greeting first means the answer is already waiting when
// the event loop starts. The port is chosen as the window would: the --port option,
// else the saved port, else (first run) the port carrying the module's USB IDs,
// and only a listed port unless it came from the option.
//
// Returns the open transport (no parent; hand it to the window in StartOptions),
// or nullptr when there is nothing sure to open: the window then does it all.
SerialTransport *greetModuleEarly(const QString &portOption);
