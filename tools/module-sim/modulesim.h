#pragma once

#include "commandassembler.h"
#include "modulememory.h"
#include "outputpacer.h"
#include "simsettings.h"
#include "statusreports.h"

#include <QByteArray>
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

// The module at the other end of the cable, whatever the cable is: it is fed the
// bytes it receives and emits the bytes it sends. Its text is Latin-1 both ways.
//
// Requests: "sp+ver", "sp+1xx", "sp+Axx", "sp+<item>=<value>", "sp+Sinf"/"sp+Ninf",
// "sp+Sgsm"/"sp+Ngsm", "sp+Suar"/"sp+Nuar", "sp+tst", "mv=<modem text>". Any other
// "sp+" word is answered "+err"; a request that is neither "sp+" nor "mv=" is ignored.
class ModuleSim : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds SplitPause{30};

    explicit ModuleSim(QObject *parent = nullptr);
    explicit ModuleSim(std::shared_ptr<ModuleMemory> memory, QObject *parent = nullptr);

    void receive(const QByteArray &bytes);

    ModuleMemory &memory() { return *m_memory; }
    const ModuleMemory &memory() const { return *m_memory; }
    // A parameter tag ("120") or an operator cell ("A0F").
    static bool isItemName(QStringView name);

    const SimSettings &settings() const { return m_settings; }
    void setSettings(const SimSettings &settings);
    void setVersionText(const QString &text);
    void setReportPeriod(std::chrono::milliseconds period);
    void setSilent(bool on);
    void setMute(bool on) { m_settings.mute = on; }
    void setSplitLines(bool on);
    void setReplyDelay(std::chrono::milliseconds delay);
    void setCrLf(bool on);
    void refuse(const QString &itemName); // always "errprg", until accept()
    void accept(const QString &itemName);

    // One-shot faults. The write itself is still taken: only its echo suffers.
    void dropEchoes(int count);   // the next count echoes are not sent
    void garbleEchoes(int count); // the next count echoes carry a different value
    // The write that brings `writesLeft` to 0 is stored, and then hangUp() is said
    // instead of its echo. Shared by every connection of one simulator.
    void hangUpOnWrite(std::shared_ptr<int> writesLeft)
    {
        m_hangUpCountdown = std::move(writesLeft);
    }
    int echoesToDrop() const { return m_dropEchoes; }
    int echoesToGarble() const { return m_garbleEchoes; }
    // '+' and length - 1 more characters before one line end; even while silent.
    void sendLongLine(int length);
    // length random bytes (0x00 and a byte from 0x80 up among them, never a CR),
    // then one CR if asked; even while silent.
    void sendJunk(int length, bool endWithCr = false);

    // What "sp+Sinf"/"sp+Ninf" and friends switch; switching the status reports on
    // sends the identity and network reports at once.
    void setReportsOn(bool on);
    bool reportsOn() const { return m_reportsOn; }
    void setGsmReportsOn(bool on);
    bool gsmReportsOn() const { return m_gsmOn; }
    void setUartReportsOn(bool on);
    bool uartReportsOn() const { return m_uartOn; }
    bool reportTimerActive() const { return m_reportTimer.isActive(); }
    // One period's reports; the report timer calls it, tests may call it directly.
    void reportTick();

    void setRandomSeed(quint32 seed);
    const StatusReports &statusReports() const { return m_reports; }

signals:
    void output(const QByteArray &bytes);
    // The connection is to be closed (the module lost its link).
    void hangUp();
    void requestReceived(const QByteArray &command); // without its CRs
    void lineQueued(const QByteArray &line);         // without its line end

private:
    QStringList answer(const QString &command);
    QStringList moduleCommand(const QString &word);
    QStringList itemWrite(const QString &name, const QString &value);
    QStringList readBack() const;
    QStringList operatorList() const;
    QStringList modem(const QString &text);
    QStringList switchReports(bool on);
    void sendLines(const QStringList &lines, std::chrono::milliseconds pauseBefore);
    void updateReportTimer();
    QByteArray lineEnd() const;

    std::shared_ptr<ModuleMemory> m_memory;
    SimSettings m_settings;
    CommandAssembler m_assembler;
    OutputPacer m_pacer;
    StatusReports m_reports;
    QRandomGenerator m_rng{QRandomGenerator::global()->generate()};
    QTimer m_reportTimer;
    int m_dropEchoes = 0;
    std::shared_ptr<int> m_hangUpCountdown;
    int m_garbleEchoes = 0;
    bool m_reportsOn = false;
    bool m_gsmOn = false;
    bool m_uartOn = false;
};
