/*
 * Decides which changes of a field count as the user's and marks those in ModuleConfig, checks two
 * fixed-length codes, and empties the fields that hang on an option list. Selections reported by
 * ModuleConfig's itemSelected signal arrive at OpcioClick(); the other handlers are called from
 * outside.
 */
#include "fieldrules.h"

#include "moduleconfig.h"

const QString FieldRules::SubscriberLengthMessage =
    QStringLiteral("El número de abonado tiene que ser de 4 dígitos\r\nPor favor, entre 4 dígitos");
const QString FieldRules::AccountLengthMessage =
    QStringLiteral("El número de cuenta tiene que ser de 6 dígitos\r\nPor favor, entre 6 dígitos");

FieldRules::FieldRules(const SessionActivity &activity, ModuleConfig &config, QObject *parent)
    : QObject(parent), m_activity(activity), m_config(config)
{
    connect(&config, &ModuleConfig::itemSelected, this, [this](int tag) { OpcioClick(tag); });
}

void FieldRules::EditChange(int tag)
{
    m_config.mark(tag);
}

void FieldRules::ComboboxChange(int tag)
{
    if (m_config.isRejected(tag) || m_activity.busy())
        return;
    m_config.mark(tag);
}

void FieldRules::OpcioClick(int tag)
{
    // Unlike ComboboxChange(), this also runs on the program's own selections, so it must hold
    // back while the module's values are being read in.
    if (m_config.isRejected(tag) || m_activity.busy()
        || m_activity.kind() == SessionActivity::Kind::ReadingBack)
        return;
    m_config.mark(tag);
}

void FieldRules::lengthCheck(int tag, int length, const QString &message)
{
    if (m_config.text(tag).size() == length)
        return;
    // showError may be unset; lengthRefused is emitted either way, after the message.
    if (showError)
        showError(message);
    emit lengthRefused(tag);
}

QString FieldRules::lengthError(int tag, const QString &text)
{
    const QString *message = tag == 142   ? &SubscriberLengthMessage
                             : tag == 132 ? &AccountLengthMessage
                                          : nullptr;
    // The 6 also falls to tags with no length rule, but for those `message` is null and the result
    // is empty.
    const int length = tag == 142 ? 4 : 6;
    if (!message || text.size() == length)
        return {};
    return message->section(QStringLiteral("\r\n"), 0, 0);
}

void FieldRules::EAbonatExit()
{
    lengthCheck(142, 4, SubscriberLengthMessage);
}

void FieldRules::ECompteExit()
{
    lengthCheck(132, 6, AccountLengthMessage);
}

void FieldRules::CBIPServidorChange()
{
    const int index = m_config.index(130);
    // With no listed item chosen (-1), the dependent texts are kept.
    if (index < 0 || index > 2)
        return;
    for (int tag : {131, 132, 133})
        m_config.setText(tag, QString());
}

void FieldRules::CBIPCRAChange()
{
    const int index = m_config.index(140);
    if (index < 0 || index > 2)
        return;
    // Selecting "Ardelo" is a selection like any other: the type's rule runs on it.
    m_config.setIndex(ModuleConfig::CraTypeTag, index == 2 ? 1 : -1);
    for (int tag : {141, 142, 143})
        m_config.setText(tag, QString());
}
