#pragma once

#include <QString>

class LinkSelector;
class SerialTransport;

// What the command line may change for one run.
struct StartOptions {
    QString port; // a serial port by name or path, selected instead of the saved one
    // Already open, the handshake already sent (greetModuleEarly); the window takes
    // it over and greets no second time when it chooses the same port.
    SerialTransport *greetedPort = nullptr;
    // A link made elsewhere (a test's, on fake transports and its own clock); the
    // window takes it over. Without one the window makes its own.
    LinkSelector *linkSelector = nullptr;
    // Where the changes not yet programmed are kept; empty: the user's state folder.
    QString draftsFolder;
};
