#include "statusscreen.h"

#include "gauge.h"
#include "timestamp.h"
#include "traceview.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTime>

#include <algorithm>
#include <utility>

QString longTimeOfDay()
{
    // Every trace line and event is stamped, many within one second. Reading the
    // local time has the C library check the zone file each time, and formatting
    // costs more than the line: the stamp is made again only when the second or the
    // locale changes. A format showing less than a second is never cached.
    struct Cache {
        qint64 second = -1;
        QLocale locale;
        QString stamp;
    };
    static thread_local Cache cache;
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    const QLocale locale;
    if (second == cache.second && locale == cache.locale)
        return cache.stamp;
    const QString stamp = longTimeStamp(locale, QTime::currentTime());
    const bool wholeSeconds = !locale.timeFormat(QLocale::LongFormat).contains(u'z');
    cache = {wholeSeconds ? second : -1, locale, stamp};
    return stamp;
}

namespace {

// Two effects that set the same thing on the screen: the later makes the earlier moot.
bool sameTarget(const StatusEffect &a, const StatusEffect &b)
{
    return a.target == b.target && (a.target != StatusTarget::Identity || a.number == b.number);
}

// Calls back when the watched page is raised over its siblings.
class RaiseWatcher : public QObject {
public:
    explicit RaiseWatcher(std::function<void()> raised) : m_raised(std::move(raised)) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            m_raised();
        return false;
    }

private:
    std::function<void()> m_raised;
};

} // namespace

StatusScreen::StatusScreen(const StatusScreenWidgets &widgets, const ModuleStatus &status)
    : timeOfDay(longTimeOfDay), m_w(widgets), m_status(status)
{
    // A GPRS port read back or confirmed shows beside an address already known.
    QObject::connect(&status, &ModuleStatus::gprsPortChanged, &m_context,
                     [this](const QString &port) {
                         if (!m_status.ip().isEmpty())
                             m_w.LIP->setText(m_status.ip() + u'/' + port);
                     });
    m_eventTimer.setSingleShot(true);
    QObject::connect(&m_eventTimer, &QTimer::timeout, [this] { flushEvents(); });
    if (m_w.page) {
        m_raiseWatcher = std::make_unique<RaiseWatcher>([this] { showWaiting(); });
        m_w.page->installEventFilter(m_raiseWatcher.get());
    }
}

StatusScreen::~StatusScreen() = default;

void StatusScreen::Llegir_Inf(const QString &replyLine)
{
    for (const StatusEffect &effect : parseStatusReport(replyLine))
        apply(effect);
}

bool StatusScreen::covered() const
{
    return m_w.page && !m_w.page->updatesEnabled();
}

void StatusScreen::apply(const StatusEffect &effect)
{
    // What the rest of the program reads (the address, the IMEI) its status model
    // keeps at once, whatever page shows.
    if (effect.target == StatusTarget::Event)
        logEvent(effect.text);
    if (!covered()) {
        showWaiting();
        show(effect);
        return;
    }
    // Effects that show nothing must not drop an earlier one that does.
    const bool showsNothing =
        (effect.target == StatusTarget::ModuleIP && effect.text.isEmpty())
        || (effect.target == StatusTarget::Circuit
            && (effect.number < 0 || effect.number >= int(m_w.pictures.size())));
    if (showsNothing)
        return;
    if (effect.target == StatusTarget::Coverage && effect.number >= 1 && effect.number <= 9)
        m_coverageShownWhileCovered = true;
    m_waiting.erase(
        std::remove_if(m_waiting.begin(), m_waiting.end(),
                       [&effect](const StatusEffect &w) { return sameTarget(w, effect); }),
        m_waiting.end());
    m_waiting.push_back(effect);
}

void StatusScreen::showWaiting()
{
    // A real coverage value shows the "n de 9" label for good, even if a later
    // report had none.
    if (m_coverageShownWhileCovered)
        m_w.LCob->show();
    m_coverageShownWhileCovered = false;
    const std::vector<StatusEffect> waiting = std::exchange(m_waiting, {});
    for (const StatusEffect &effect : waiting)
        show(effect);
}

void StatusScreen::show(const StatusEffect &effect)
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
        if (!effect.text.isEmpty())
            m_w.LIP->setText(effect.text + u'/' + m_status.gprsPort());
        break;
    case StatusTarget::Supply:
        // Read at each report, so a change of the regional settings shows at once.
        m_w.LAlim->setText(supplyText(effect.number, QLocale()));
        break;
    case StatusTarget::Circuit:
        showCircuitState(effect.number, effect.text);
        break;
    case StatusTarget::Event:
        // The picture stays: it shows the circuit, the text the latest news.
        m_w.LEstat->setText(effect.text);
        break;
    }
}

void StatusScreen::reset()
{
    m_waiting.clear();
    m_coverageShownWhileCovered = false;
    const QString dashes = QStringLiteral("----------");
    for (QLabel *value : m_w.LEst)
        value->setText(dashes);
    for (QLabel *value : {m_w.LLocActual, m_w.LGPRS, m_w.LIP})
        value->setText(dashes);
    m_w.GCobertura->show();
    m_w.GCobertura->setValue(m_w.GCobertura->minimum());
    m_w.LCob->hide();
    m_w.LCob->setText(QStringLiteral("--"));
    m_w.LAlim->setText(QStringLiteral("--"));
    m_w.LEstat->clear();
    for (QWidget *picture : m_w.pictures)
        picture->hide();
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
    if (m_eventTimer.isActive())
        return;
    // After a quiet spell the event shows at the event loop's next turn. A panel that
    // never stops reporting has its log drawn on every other beat of the trace's: a
    // log read by eye needs no more, and drawing it costs more than the trace.
    startFlushTimer(m_eventTimer, m_lastEventFlush, 2);
}

void StatusScreen::flushEvents()
{
    m_eventTimer.stop();
    if (m_pendingEvents.isEmpty())
        return;
    m_lastEventFlush.start();
    LineView *log = m_w.MInformacio;
    QList<LineView::Line> lines;
    for (const QString &event : std::as_const(m_pendingEvents))
        for (const QString &line : event.split(u'\n'))
            lines << LineView::Line{line, QColor()}; // in the log's own text colour
    m_pendingEvents.clear();
    log->appendLines(lines);
    log->scrollToEnd();
}
