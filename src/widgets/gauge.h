#pragma once

#include <QColor>
#include <QWidget>

// A horizontal bar gauge: the filled part in the fore colour over the back colour,
// with a sunken border.
class Gauge : public QWidget {
    Q_OBJECT
public:
    explicit Gauge(QWidget *parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    void setRange(int minimum, int maximum);
    void setValue(int value); // clamped to the range

    QColor backColour() const { return m_back; }
    QColor foreColour() const { return m_fore; }
    void setColours(const QColor &back, const QColor &fore);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
    QColor m_back = Qt::white;
    QColor m_fore = Qt::black;
};
