#pragma once

#include <QProxyStyle>

// QMenuBar shows an entry's picture instead of its caption. The main menu wants
// both, picture then caption, so this style sizes and draws the bar's entries that way.
class MenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;

private:
    static constexpr int IconSize = 16;
    static constexpr int Gap = 4;
};
