/*
 * Announces the popup before opening it, so a directly connected slot can refill the list first.
 */
#include "portcombobox.h"

void PortComboBox::showPopup()
{
    emit aboutToShowPopup();
    QComboBox::showPopup();
}
