#include "gauge.h"

#include <QPainter>

Gauge::Gauge(QWidget *parent) : QWidget(parent) {}

void Gauge::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = qMax(minimum, maximum);
    setValue(m_value);
}

void Gauge::setValue(int value)
{
    const int clamped = qBound(m_minimum, value, m_maximum);
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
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
    if (span > 0 && m_value > m_minimum) {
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
