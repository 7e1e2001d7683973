#pragma once

#include "signalhistory.h"
#include "statusscreen.h"
#include "trafficconsole.h"

#include <QObject>
#include <QString>

#include <functional>

class LinkSelector;

// The status screen and the console page of one window, with how the SMS help is
// shown. Found by tests as the window's child of this type.
class ConsoleController : public QObject {
    Q_OBJECT
public:
    ConsoleController(const StatusScreenWidgets &screen, const TrafficConsoleWidgets &console,
                      const ModuleStatus &status, LinkSelector &session, QObject *parent);

    StatusScreen &statusScreen() { return m_statusScreen; }
    SignalHistory &signalHistory() { return m_signals; }
    TrafficConsole &console() { return m_console; }

    void BInfoSMSClick();

    // Shows the SMS help: a modal information box centred on the screen, unless a
    // test takes the text instead.
    std::function<void(const QString &text)> showInformation;

private:
    StatusScreen m_statusScreen;
    SignalHistory m_signals;
    TrafficConsole m_console;
};
