#pragma once

#include "modulestatus.h"
#include "statusreport.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class Gauge;
class QLabel;
class LineView;
class QWidget;

// The members of the status screen that the reports write to, and the event log of
// the console page. The window owns them all.
struct StatusScreenWidgets {
    std::array<QLabel *, 6> LEst{}; // LEst1 .. LEst6
    QLabel *LLocActual = nullptr;
    QLabel *LGPRS = nullptr;
    QLabel *LIP = nullptr;
    Gauge *GCobertura = nullptr;
    QLabel *LCob = nullptr;
    QLabel *LAlim = nullptr;
    QLabel *LEstat = nullptr;
    // One picture per circuit state, in the order of CircuitState: IConfigurant,
    // IEscoltant, IConnectat, IApp.
    std::array<QWidget *, 4> pictures{};
    LineView *MInformacio = nullptr;
    // The page the values above lie on. While another page covers it, the values wait
    // and only the latest of each shows when the page comes up.
    QWidget *page = nullptr;
};

// Shows what the module's status reports say. The module's address and GPRS port are
// read from its status model (which outlives this object); LIP shows them together.
class StatusScreen {
public:
    StatusScreen(const StatusScreenWidgets &widgets, const ModuleStatus &status);
    ~StatusScreen();

    // One reply line that contains "+inf", its CR included.
    void Llegir_Inf(const QString &replyLine);
    void apply(const StatusEffect &effect);
    // The screen as it is before any report: dashes, an empty gauge, no picture.
    // Values still waiting for the page to come up are dropped.
    void reset();
    // Shows the values that came while the page was covered.
    void showWaiting();

    // The time of day an event is logged with; the user's long time format unless a
    // test pins it.
    std::function<QString()> timeOfDay;

    // Shows the events still waiting now. A module can report without pause, and
    // laying the event log out and painting it (with its scroll bar) once per event
    // costs far more than the event is worth: events are stamped when they come and
    // shown together at most every other beat of the trace's flushes.
    void flushEvents();

private:
    bool covered() const;
    void show(const StatusEffect &effect);
    void showCoverage(int coverage);
    void showCircuitState(int state, const QString &text);
    void logEvent(const QString &text);

    StatusScreenWidgets m_w;
    // A module reports several times a second, and each value set on a label costs
    // its layout (and a synthetic mouse crossing for a picture shown or hidden, a
    // round trip to the X server) even when nobody can see it. What comes for a
    // covered page waits here, the latest effect per label, in the order they came.
    std::vector<StatusEffect> m_waiting;
    bool m_coverageShownWhileCovered = false;
    std::unique_ptr<QObject> m_raiseWatcher;
    QStringList m_pendingEvents;
    QTimer m_eventTimer;
    QElapsedTimer m_lastEventFlush;
    const ModuleStatus &m_status;
    QObject m_context; // for the model's signals
};

// Now in the user's long time format without the zone, as the event log and the trace
// stamp their lines.
QString longTimeOfDay();
