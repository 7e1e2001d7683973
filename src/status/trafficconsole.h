#pragma once

#include <QString>

class QLineEdit;
class LineView;
class QPushButton;
class TraceView;
class QWidget;
class ModuleLink;

// The members of the console page.
struct TrafficConsoleWidgets {
    QWidget *PPortSerie = nullptr;
    LineView *MInformacio = nullptr;
    TraceView *REPortserie = nullptr;
    QLineEdit *EEnviarArdelo = nullptr;
    QPushButton *BEnviarArdelo = nullptr;
    QLineEdit *EEnviarModul = nullptr;
    QPushButton *BEnviarModul = nullptr;
    QPushButton *BInfo = nullptr;
    QPushButton *BGsm = nullptr;
    QPushButton *BUart = nullptr;
    QPushButton *BTest = nullptr;
    QPushButton *BEsborrarREportSerie = nullptr;
};

// The console's commands. Everything typed or toggled goes out through the one
// sender, so it follows the link in use (serial or TCP). What the module answers
// comes back as ordinary reply lines; the console has no reply handling of its own.
class TrafficConsole {
public:
    TrafficConsole(const TrafficConsoleWidgets &widgets, ModuleLink &session);

    void bringToFront();
    void BEnviarArdeloClick();
    void BEnviarModulClick();
    void BInfoClick();
    void BGsmClick();
    void BUartClick();
    void BTestClick();
    void BEsborrarREportSerieClick();

    // A toggle is on exactly while its caption is red; there is no other record.
    static bool isOn(const QWidget *toggle);

private:
    void flip(QPushButton *toggle, const QString &switchOff, const QString &switchOn);

    TrafficConsoleWidgets m_w;
    ModuleLink &m_link;
};

// What the SMS help says: how to ask the module for its address by SMS, with the
// module's factory code as the example. Five lines, the fourth empty.
QString smsHelpText(const QString &exampleCode, const QString &lineBreak);
