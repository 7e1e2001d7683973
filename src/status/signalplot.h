#pragma once

#include <QWidget>

#include <functional>

class SignalHistory;

// The coverage (0..9, left scale) and the supply voltage (right scale) of the last
// ten minutes, drawn as two lines broken where a report had no value.
class SignalPlot : public QWidget {
    Q_OBJECT
public:
    SignalPlot(const SignalHistory &history, QWidget *parent = nullptr);

    // The right end of the time axis; the current time unless a test pins it.
    std::function<qint64()> now;

    static QColor coverageColour();
    static QColor supplyColour();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SignalHistory &m_history;
};
