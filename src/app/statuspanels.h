#pragma once

#include <QFrame>

class QLabel;

// The status bar: panel 0, 150 wide with centred text, shows the link state; panel 1
// fills the rest, left-aligned, with the current activity or error. Only the program
// writes it; it never shows hover hints.
class StatusPanels : public QFrame {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget *parent = nullptr);

    static constexpr int FirstPanelWidth = 150;

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);
    QLabel *panel(int panel) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_panels[2];
};
