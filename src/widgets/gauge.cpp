/*
 * Draws a level as a bar and reports it to assistive technology. Range and value changes both pass
 * through setValue(), which clamps, asks for a repaint and announces the new value. The accessible
 * object stores nothing: it reads the gauge each time it is asked. Its factory is registered when
 * the first gauge is built.
 */
#include "gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

namespace {

// What a screen reader hears of a gauge: a level with its value, "9 de 9".
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(Gauge *gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // With two base classes the value interface has its own address inside the object, so the
        // cast must come before the conversion to void pointer.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QStringLiteral("%1 de %2").arg(gauge()->value()).arg(gauge()->maximum());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return gauge()->value(); }
    void setCurrentValue(const QVariant &) override {} // it shows; it is not set
    QVariant maximumValue() const override { return gauge()->maximum(); }
    QVariant minimumValue() const override { return gauge()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    Gauge *gauge() const { return static_cast<Gauge *>(widget()); }
};

QAccessibleInterface *gaugeAccessible(const QString &className, QObject *object)
{
    // The class name is checked before the static cast. For other objects null lets Qt try its
    // remaining factories.
    if (className == QLatin1String("Gauge") && object && object->isWidgetType())
        return new GaugeAccessible(static_cast<Gauge *>(object));
    return nullptr;
}

} // namespace

Gauge::Gauge(QWidget *parent) : QWidget(parent)
{
    // A function-local static runs its initialiser once, so later gauges do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(gaugeAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void Gauge::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    // A maximum below the minimum is raised to it, because qBound needs ordered limits. The kept
    // value is then clamped again: 80 becomes 9 after setRange(0, 9).
    m_maximum = qMax(minimum, maximum);
    setValue(m_value);
}

void Gauge::setValue(int value)
{
    const int clamped = qBound(m_minimum, value, m_maximum);
    if (clamped == m_value)
        return;
    // Stored before the event goes out, so a reader that asks back gets the new value.
    m_value = clamped;
    update();
    QAccessibleValueChangeEvent change(this, m_value);
    QAccessible::updateAccessibility(&change);
}

void Gauge::setColours(const QColor &back, const QColor &fore)
{
    m_back = back;
    m_fore = fore;
    update();
}

void Gauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(inner, m_back);
    const int span = m_maximum - m_minimum;
    // An empty range would divide by zero below, so only the back colour is drawn for it.
    if (span > 0 && m_value > m_minimum) {
        // Multiplied in 64 bits to avoid overflow, then rounded down: 3 in a range of 0 to 9 fills
        // 32 of 98 pixels.
        const int filled = int(qint64(inner.width()) * (m_value - m_minimum) / span);
        painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), m_fore);
    }
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(1, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 1, width() - 1, height() - 1);
}
