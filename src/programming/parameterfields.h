#pragma once

#include <QColor>
#include <QString>

#include <array>

class QComboBox;
class QLineEdit;
class QWidget;
class RadioGroup;

// The programmable fields, one table per kind, in the order they are written. A
// table ends at its first empty slot. The tables hold the fields themselves: a
// field's tag is read from it (its "Tag" property) each time it is needed.
struct ParameterFields {
    std::array<QLineEdit *, 11> EditTable{};
    std::array<QComboBox *, 6> ComboTable{};
    std::array<RadioGroup *, 6> RadioTable{};

    // The speed list travels as its text; every other list by item index.
    bool isSpeedList(const QComboBox *list) const { return list == ComboTable[0]; }
};

void InicialitzaPunters(ParameterFields &fields, std::initializer_list<QLineEdit *> edits,
                        std::initializer_list<QComboBox *> lists,
                        std::initializer_list<RadioGroup *> radios);

// The tag a field carries, and as it goes on the wire: decimal, no leading zeros.
int fieldTag(const QWidget *field);
QString fieldTagText(const QWidget *field);

// A field's programming state is its background colour.
namespace FieldState {
QColor modified();   // red, 255
QColor cleanField(); // the window colour, edit boxes and lists
QColor cleanRadio(); // 15785934, the panel the radio group sits on
QColor rejected();   // the button-face colour
bool isModified(const QWidget *field);
bool isRejected(const QWidget *field);
void mark(QWidget *field);     // red, repainted at once
void setClean(QWidget *field); // the clean colour of its kind
void setRejected(QWidget *field);
} // namespace FieldState

// Value texts on the wire: a decimal integer, or nothing.
bool readDecimal(const QString &text, int &value);
