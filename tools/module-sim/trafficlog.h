#pragma once

#include <QByteArrayView>
#include <QString>

// One request or reply line as the verbose log shows it: the SMS code (tag 180),
// operator passwords (column 3 of the operator table) and a SIM PIN passed to the
// modem are masked, and bytes that would upset a terminal are shown as \xNN.
QString loggableTraffic(QByteArrayView bytes);
