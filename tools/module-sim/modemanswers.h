#pragma once

#include "statusreports.h"

#include <QStringList>
#include <QStringView>

// What the module's GSM modem answers to text passed through with "mv=", as the
// "g>" lines the module forwards. A few everyday AT commands are known; anything
// else is an error, as from a real modem.
QStringList modemAnswer(QStringView text, const ModemIdentity &identity, int coverage);
