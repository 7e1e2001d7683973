#include "statusscreen.h"

#include "gauge.h"
#include "timestamp.h"
#include "tracewriter.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTime>

QString longTimeOfDay()
{
    return longTimeStamp(QLocale(), QTime::currentTime());
}

StatusScreen::StatusScreen(const StatusScreenWidgets &widgets, QString &moduleIP,
                           const QString &modulePort)
    : timeOfDay(longTimeOfDay), m_w(widgets), m_moduleIP(moduleIP), m_modulePort(modulePort)
{
    m_eventTimer.setSingleShot(true);
    QObject::connect(&m_eventTimer, &QTimer::timeout, [this] { flushEvents(); });
}

void StatusScreen::Llegir_Inf(const QString &replyLine)
{
    for (const StatusEffect &effect : parseStatusReport(replyLine))
        apply(effect);
}

void StatusScreen::apply(const StatusEffect &effect)
{
    switch (effect.target) {
    case StatusTarget::Identity:
        if (effect.number >= 1 && effect.number <= int(m_w.LEst.size()))
            m_w.LEst[size_t(effect.number - 1)]->setText(effect.text);
        break;
    case StatusTarget::GprsState:
        m_w.LGPRS->setText(effect.text);
        break;
    case StatusTarget::Coverage:
        showCoverage(effect.number);
        break;
    case StatusTarget::Cell:
        m_w.LLocActual->setText(effect.text);
        break;
    case StatusTarget::ModuleIP:
        showModuleIP(effect.text);
        break;
    case StatusTarget::Supply:
        // Read at each report, so a change of the regional settings shows at once.
        m_w.LAlim->setText(supplyText(effect.number, QLocale()));
        break;
    case StatusTarget::Circuit:
        showCircuitState(effect.number, effect.text);
        break;
    case StatusTarget::Event:
        logEvent(effect.text);
        break;
    }
}

void StatusScreen::showCoverage(int coverage)
{
    if (coverage >= 1 && coverage <= 9) {
        m_w.GCobertura->setValue(coverage);
        m_w.LCob->show();
        m_w.LCob->setText(QString::number(coverage) + QStringLiteral(" de 9"));
        return;
    }
    // No coverage: the bar empties, but a "--" that was hidden by the reset stays
    // hidden until a real value comes.
    m_w.GCobertura->setValue(m_w.GCobertura->minimum());
    m_w.LCob->setText(QStringLiteral("--"));
}

void StatusScreen::showModuleIP(const QString &address)
{
    m_moduleIP = address;
    if (!m_moduleIP.isEmpty())
        m_w.LIP->setText(m_moduleIP + u'/' + m_modulePort);
}

void StatusScreen::showCircuitState(int state, const QString &text)
{
    if (state < 0 || state >= int(m_w.pictures.size()))
        return;
    m_w.LEstat->setText(text);
    for (int i = 0; i < int(m_w.pictures.size()); ++i)
        if (i != state)
            m_w.pictures[size_t(i)]->hide();
    m_w.pictures[size_t(state)]->show();
}

void StatusScreen::logEvent(const QString &text)
{
    m_pendingEvents << timeOfDay() + u' ' + text;
    // The picture stays: it shows the circuit, the text the latest news.
    m_w.LEstat->setText(text);
    if (m_eventTimer.isActive())
        return;
    // After a quiet spell the event shows at the event loop's next turn.
    startFlushTimer(m_eventTimer, m_lastEventFlush);
}

void StatusScreen::flushEvents()
{
    m_eventTimer.stop();
    if (m_pendingEvents.isEmpty())
        return;
    m_lastEventFlush.start();
    QPlainTextEdit *log = m_w.MInformacio;
    log->appendPlainText(m_pendingEvents.join(u'\n'));
    m_pendingEvents.clear();
    QScrollBar *bar = log->verticalScrollBar();
    bar->setValue(bar->maximum());
}
