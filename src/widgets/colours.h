#pragma once

#include <QColor>

class QWidget;

// Colour numbers in this program are the Windows toolkit's 24-bit values, with
// red in the LOW byte (255 is pure red, 65280 lime). Keeping them as numbers lets
// the code quote the same value the module's documentation and old setups use.
QColor fromToolkitColour(int value);

namespace ToolkitColour {
inline constexpr int Red = 255;             // modified field, link down
inline constexpr int Lime = 65280;          // link up
inline constexpr int Orange = 3381759;      // TCP connection being set up
inline constexpr int GroupBlue = 15785934;  // APP/CRA groups, circuit group
inline constexpr int TitleBlue = 14928258;  // title band, operator grid header
inline constexpr int LabelGrey = 13553358;  // small captions of the link panels
inline constexpr int ModemPanel = 16380652; // modem group of the status screen
inline constexpr int TitleGrey = 9276813;   // module title of the status screen
inline constexpr int ValueBlue = 16713222;  // GPRS state and IP on the status screen
inline constexpr int GaugeRed = 2368767;    // empty part of the coverage gauge
inline constexpr int CoverageGreen = 1607473;
inline constexpr int LogGrey = 14737890;      // event log background
inline constexpr int OperatorGrey = 13750737; // operator list panel
inline constexpr int Navy = 8388608;
inline constexpr int Blue = 16711680;
inline constexpr int Green = 32768;
inline constexpr int Silver = 12632256;
} // namespace ToolkitColour

// The Windows system colours the window is described with, mapped to what looks
// the same here.
QColor hotTrackColour(); // links and title bands
QColor captionTextColour();
QColor buttonFaceColour();
QColor windowColour(); // clean background of an input field
QColor windowTextColour();

// Background of panels, labels and input fields. One pair of functions for all of
// them, so the code that marks fields and lights the link panels never has to know
// which palette role a widget kind paints with; tests read the colour back the same way.
void setPanelColour(QWidget *widget, const QColor &colour);
QColor panelColour(const QWidget *widget);

// Caption (text) colour of labels and buttons; the console toggles keep their
// on/off state in it.
void setCaptionColour(QWidget *widget, const QColor &colour);
QColor captionColour(const QWidget *widget);
