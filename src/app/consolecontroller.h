#pragma once

#include "statusscreen.h"
#include "trafficconsole.h"

#include <QObject>
#include <QString>

#include <functional>

class TFPrincipal;

// The status screen and the console page of one window, with the few things of
// theirs that only the window knows: where the replies come from and how a message
// box is shown. Found by tests as the window's child of this type.
class ConsoleController : public QObject {
    Q_OBJECT
public:
    explicit ConsoleController(TFPrincipal &window);

    StatusScreen &statusScreen() { return m_statusScreen; }
    TrafficConsole &console() { return m_console; }

    void BInfoSMSClick();

    // Shows the SMS help: a modal information box centred on the screen, unless a
    // test takes the text instead.
    std::function<void(const QString &text)> showInformation;

private:
    StatusScreen m_statusScreen;
    TrafficConsole m_console;
};
