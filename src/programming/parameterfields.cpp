/*
 * Fills the field tables, reads the tag a widget carries and keeps each field's programming state
 * in its background colour. No flag stands beside the colour: isModified and isRejected compare
 * the panel's colour with the one the setters paint, so painting a field otherwise changes its
 * state.
 */
#include "parameterfields.h"

#include "colours.h"
#include "radiogroup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace {
template <typename T, std::size_t N>
void fill(std::array<T *, N> &table, std::initializer_list<T *> fields)
{
    // Emptied first, so that a shorter list leaves no field of an earlier filling behind it.
    table.fill(nullptr);
    std::size_t i = 0;
    // With N = 6 the first five fields are stored and any further one is dropped.
    for (T *field : fields)
        if (i + 1 < N) // the slot after the last field stays empty
            table[i++] = field;
}
} // namespace

void InicialitzaPunters(ParameterFields &fields, std::initializer_list<QLineEdit *> edits,
                        std::initializer_list<QComboBox *> lists,
                        std::initializer_list<RadioGroup *> radios)
{
    fill(fields.EditTable, edits);
    fill(fields.ComboTable, lists);
    fill(fields.RadioTable, radios);
}

int fieldTag(const QWidget *field)
{
    // A field without the property gives 0, as a null one does.
    return field ? field->property("Tag").toInt() : 0;
}

QString fieldTagText(const QWidget *field)
{
    return QString::number(fieldTag(field));
}

bool readDecimal(const QString &text, int &value)
{
    bool ok = false;
    // On failure toInt returns 0, so value is overwritten even when the answer is false.
    value = text.trimmed().toInt(&ok, 10);
    return ok;
}

namespace FieldState {

QColor modified()
{
    return fromToolkitColour(ToolkitColour::Red);
}
QColor cleanField()
{
    return windowColour();
}
QColor cleanRadio()
{
    return fromToolkitColour(ToolkitColour::GroupBlue);
}
QColor rejected()
{
    return buttonFaceColour();
}

bool isModified(const QWidget *field)
{
    return panelColour(field) == modified();
}
bool isRejected(const QWidget *field)
{
    return panelColour(field) == rejected();
}

void mark(QWidget *field)
{
    if (isModified(field))
        return;
    setPanelColour(field, modified());
    field->repaint();
}

void setClean(QWidget *field)
{
    setPanelColour(field, qobject_cast<RadioGroup *>(field) ? cleanRadio() : cleanField());
}

void setRejected(QWidget *field)
{
    setPanelColour(field, rejected());
}

} // namespace FieldState
