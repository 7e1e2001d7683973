#pragma once

#include <QComboBox>

// The serial-port list: the ports are enumerated again each time its list opens,
// so a module plugged in a moment ago is there to pick.
class PortComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void aboutToShowPopup();
};
