#pragma once

#include <QColor>
#include <QHash>
#include <QObject>

class FieldRules;
class ModuleConfig;
class QComboBox;
class QLineEdit;
class QWidget;
class RadioGroup;

// How a field shows its parameter's state: its background colour.
namespace FieldState {
QColor modified();   // red, 255
QColor cleanField(); // the window colour, edit boxes and lists
QColor cleanRadio(); // 15785934, the panel the radio group sits on
QColor rejected();   // the button-face colour
bool isModified(const QWidget *field);
bool isRejected(const QWidget *field);
} // namespace FieldState

// Binds the window's parameter fields to the module's configuration: a value the
// program sets in the configuration shows in its field, a state shows as the
// field's colour, and the user's edits go to the configuration through the field
// rules, which decide what marks. A value set on a field by other code reaches the
// configuration too, without marking.
class ConfigBinder : public QObject {
    Q_OBJECT
public:
    ConfigBinder(ModuleConfig &config, FieldRules &rules, QObject *parent = nullptr);

    void bindEdit(QLineEdit *edit, int tag);
    void bindList(QComboBox *list, int tag);
    void bindRadio(RadioGroup *group, int tag);

    QWidget *field(int tag) const { return m_fields.value(tag); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showValue(int tag);
    void showState(int tag);

    ModuleConfig &m_config;
    FieldRules &m_rules;
    QHash<int, QWidget *> m_fields;
};
