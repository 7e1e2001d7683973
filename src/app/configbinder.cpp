#include "configbinder.h"

#include "colours.h"
#include "fieldrules.h"
#include "moduleconfig.h"
#include "radiogroup.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>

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

} // namespace FieldState

namespace {
constexpr int AccountTag = 132;
constexpr int SubscriberTag = 142;
constexpr int ServerOptionTag = 130;
constexpr int CraOptionTag = 140;
} // namespace

ConfigBinder::ConfigBinder(ModuleConfig &config, FieldRules &rules, QObject *parent)
    : QObject(parent), m_config(config), m_rules(rules)
{
    connect(&config, &ModuleConfig::valueChanged, this, &ConfigBinder::showValue);
    connect(&config, &ModuleConfig::stateChanged, this, &ConfigBinder::showState);
    connect(&config, &ModuleConfig::enabledChanged, this, [this](int tag) {
        if (QWidget *w = field(tag))
            w->setEnabled(m_config.isEnabled(tag));
    });
    connect(&rules, &FieldRules::lengthRefused, this, [this](int tag) {
        if (QWidget *w = field(tag))
            w->setFocus(Qt::OtherFocusReason);
    });
}

void ConfigBinder::bindEdit(QLineEdit *edit, int tag)
{
    m_fields.insert(tag, edit);
    // Any change of the text is the value; textEdited comes from the user alone.
    connect(edit, &QLineEdit::textChanged, this,
            [this, tag](const QString &text) { m_config.setText(tag, text); });
    connect(edit, &QLineEdit::textEdited, this, [this, tag](const QString &text) {
        m_config.setText(tag, text);
        m_rules.EditChange(tag);
    });
    if (tag == AccountTag || tag == SubscriberTag)
        edit->installEventFilter(this);
}

void ConfigBinder::bindList(QComboBox *list, int tag)
{
    m_fields.insert(tag, list);
    connect(list, &QComboBox::currentIndexChanged, this, [this, tag](int index) {
        if (index != m_config.index(tag))
            m_config.setIndex(tag, index);
    });
    // activated is the user's pick of an item; the program's selections raise nothing.
    connect(list, &QComboBox::activated, this, [this, tag](int index) {
        if (index != m_config.index(tag))
            m_config.setIndex(tag, index);
        if (ModuleConfig::isSpeedList(tag))
            m_rules.CBBaudrateSelect();
        else
            m_rules.ComboboxChange(tag);
    });
    // Typing into an option list's text is its change; picking an item is not.
    if (list->lineEdit() && (tag == ServerOptionTag || tag == CraOptionTag))
        connect(list->lineEdit(), &QLineEdit::textEdited, this, [this, tag] {
            if (tag == ServerOptionTag)
                m_rules.CBIPServidorChange();
            else
                m_rules.CBIPCRAChange();
        });
}

void ConfigBinder::bindRadio(RadioGroup *group, int tag)
{
    m_fields.insert(tag, group);
    // The configuration runs the type's rule on every selection, the user's or not.
    connect(group, &RadioGroup::itemIndexChanged, this, [this, tag](int index) {
        if (index != m_config.index(tag))
            m_config.setIndex(tag, index);
    });
}

void ConfigBinder::showValue(int tag)
{
    QWidget *w = field(tag);
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        const QString text = m_config.text(tag);
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto *list = qobject_cast<QComboBox *>(w)) {
        const int index = m_config.index(tag);
        if (list->currentIndex() != index)
            list->setCurrentIndex(index);
        // The text part follows too, even if the user had typed something else into it.
        if (list->isEditable()) {
            const QString text = index >= 0 ? list->itemText(index) : QString();
            if (list->currentText() != text)
                list->setEditText(text);
        }
    } else if (auto *group = qobject_cast<RadioGroup *>(w)) {
        group->setItemIndex(m_config.index(tag));
        group->repaint();
    }
}

void ConfigBinder::showState(int tag)
{
    QWidget *w = field(tag);
    if (!w)
        return;
    switch (m_config.state(tag)) {
    case ModuleConfig::State::Modified:
        setPanelColour(w, FieldState::modified());
        break;
    case ModuleConfig::State::Clean:
        setPanelColour(w, qobject_cast<RadioGroup *>(w) ? FieldState::cleanRadio()
                                                        : FieldState::cleanField());
        break;
    case ModuleConfig::State::Rejected:
        setPanelColour(w, FieldState::rejected());
        break;
    }
    // Shown at once, even while a write keeps the event loop busy with the module.
    w->repaint();
}

bool ConfigBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Only the user moving on to another control: not a message box taking the
        // focus, not the window losing it, not a field disabled by a reset or by the
        // module refusing its value (Qt moves the focus on from a field it disables
        // as if by Tab, with the field already disabled).
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool userLeft =
            (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
             || reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason)
            && static_cast<QWidget *>(watched)->isEnabled();
        if (userLeft && watched == field(SubscriberTag))
            m_rules.EAbonatExit();
        else if (userLeft && watched == field(AccountTag))
            m_rules.ECompteExit();
    }
    return QObject::eventFilter(watched, event);
}
