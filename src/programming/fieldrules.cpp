#include "fieldrules.h"

#include "parameterfields.h"
#include "radiogroup.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>

const QString FieldRules::SubscriberLengthMessage =
    QStringLiteral("El número de abonado tiene que ser de 4 dígitos\r\nPor favor, entre 4 dígitos");
const QString FieldRules::AccountLengthMessage =
    QStringLiteral("El número de cuenta tiene que ser de 6 dígitos\r\nPor favor, entre 6 dígitos");

FieldRules::FieldRules(const SessionActivity &activity, const ParameterFields &fields,
                       const FieldRuleWidgets &widgets, QObject *parent)
    : QObject(parent), m_activity(activity), m_fields(fields), m_w(widgets)
{
    showError = [](const QString &text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                        QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
    };

    // textEdited comes from the user only; the program's setText() never raises it.
    for (QLineEdit *edit : fields.EditTable)
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, [this, edit] { EditChange(edit); });
    // activated is the user's pick of an item; the program's selections raise nothing.
    for (QComboBox *list : fields.ComboTable) {
        if (!list)
            continue;
        if (list == m_w.CBBaudrate)
            connect(list, &QComboBox::activated, this, [this, list] { CBBaudrateSelect(list); });
        else
            connect(list, &QComboBox::activated, this, [this, list] { ComboboxChange(list); });
    }
    // The radio group's click also fires when the program selects an item.
    for (RadioGroup *group : fields.RadioTable)
        if (group)
            connect(group, &RadioGroup::itemClicked, this, [this, group] { OpcioClick(group); });

    // Typing into an option list's text is its change; picking an item is not.
    if (m_w.CBIPServidor && m_w.CBIPServidor->lineEdit())
        connect(m_w.CBIPServidor->lineEdit(), &QLineEdit::textEdited, this,
                [this] { CBIPServidorChange(); });
    if (m_w.CBIPCRA && m_w.CBIPCRA->lineEdit())
        connect(m_w.CBIPCRA->lineEdit(), &QLineEdit::textEdited, this, [this] { CBIPCRAChange(); });

    if (m_w.EAbonat)
        m_w.EAbonat->installEventFilter(this);
    if (m_w.ECompte)
        m_w.ECompte->installEventFilter(this);
}

void FieldRules::EditChange(QLineEdit *edit)
{
    FieldState::mark(edit);
}

void FieldRules::ComboboxChange(QComboBox *list)
{
    if (FieldState::isRejected(list) || m_activity.busy())
        return;
    FieldState::mark(list);
}

void FieldRules::OpcioClick(RadioGroup *group)
{
    if (FieldState::isRejected(group) || m_activity.busy()
        || m_activity.kind() == SessionActivity::Kind::ReadingBack)
        return;
    FieldState::mark(group);
}

bool FieldRules::eventFilter(QObject *watched, QEvent *event)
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
        if (userLeft && watched == m_w.EAbonat)
            EAbonatExit();
        else if (userLeft && watched == m_w.ECompte)
            ECompteExit();
    }
    return QObject::eventFilter(watched, event);
}

void FieldRules::lengthCheck(QLineEdit *edit, int length, const QString &message)
{
    if (edit->text().size() == length)
        return;
    if (showError)
        showError(message);
    edit->setFocus(Qt::OtherFocusReason);
}

void FieldRules::EAbonatExit()
{
    lengthCheck(m_w.EAbonat, 4, SubscriberLengthMessage);
}

void FieldRules::ECompteExit()
{
    lengthCheck(m_w.ECompte, 6, AccountLengthMessage);
}

void FieldRules::CBIPServidorChange()
{
    const int index = m_w.CBIPServidor->currentIndex();
    if (index < 0 || index > 2)
        return;
    m_w.EIPServidor->clear();
    m_w.ECompte->clear();
    m_w.ETempsPolling->clear();
}

void FieldRules::CBIPCRAChange()
{
    const int index = m_w.CBIPCRA->currentIndex();
    if (index < 0 || index > 2)
        return;
    // Selecting "Ardelo" raises the group's click, so the marking rule runs on it.
    m_w.RGProtocol->setItemIndex(index == 2 ? 1 : -1);
    m_w.EIPCra->clear();
    m_w.EAbonat->clear();
    m_w.ETempsXec->clear();
}
