#include "parameterstage.h"

#include "parameterfields.h"
#include "radiogroup.h"

#include <QComboBox>
#include <QLineEdit>

QWidget *ParameterStage::fieldAt(int index) const
{
    switch (m_kind) {
    case Kind::Edit:
        return index < int(m_fields.EditTable.size()) ? m_fields.EditTable[index] : nullptr;
    case Kind::Combo:
        return index < int(m_fields.ComboTable.size()) ? m_fields.ComboTable[index] : nullptr;
    case Kind::Radio:
        return index < int(m_fields.RadioTable.size()) ? m_fields.RadioTable[index] : nullptr;
    }
    return nullptr;
}

bool ParameterStage::toWrite(const WriteSequencer &seq, QWidget *field) const
{
    const int tag = fieldTag(field);
    return FieldState::isModified(field) && tag > seq.TagLow && tag < seq.TagHigh;
}

bool ParameterStage::sendNext(WriteSequencer &seq)
{
    for (QWidget *field; (field = fieldAt(seq.ProgIndex)); ++seq.ProgIndex) {
        if (toWrite(seq, field) && seq.sendItem(fieldTagText(field), valueToSend(field)))
            return true;
    }
    return false;
}

QStringList ParameterStage::itemsLeft(const WriteSequencer &seq, bool fromStart) const
{
    QStringList left;
    for (int index = fromStart ? 0 : seq.ProgIndex; QWidget *field = fieldAt(index); ++index)
        if (toWrite(seq, field))
            left << fieldTagText(field);
    return left;
}

QString ParameterStage::valueToSend(QWidget *field) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    if (auto *list = qobject_cast<QComboBox *>(field)) {
        if (m_fields.isSpeedList(list))
            return list->currentText();
        if (list->currentIndex() < 0)
            list->setCurrentIndex(0);
        return QString::number(list->currentIndex());
    }
    if (auto *group = qobject_cast<RadioGroup *>(field)) {
        if (group->itemIndex() < 0)
            group->setItemIndex(0);
        return QString::number(group->itemIndex());
    }
    return {};
}

bool ParameterStage::confirms(QWidget *field, const QString &echo) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return echo == edit->text();
    int value = 0;
    const bool isNumber = readDecimal(echo, value);
    if (auto *list = qobject_cast<QComboBox *>(field)) {
        if (m_fields.isSpeedList(list))
            return echo == list->currentText();
        return (isNumber ? value : 9) == list->currentIndex();
    }
    if (auto *group = qobject_cast<RadioGroup *>(field))
        return ((!isNumber || value > 1) ? 0 : value) == group->itemIndex();
    return false;
}

void ParameterStage::confirm(QWidget *field, const QString &echo)
{
    FieldState::setClean(field);
    field->repaint();
    if (fieldTag(field) == 120 && showGprsPort)
        showGprsPort(echo);
}

void ParameterStage::refuse(QWidget *field)
{
    FieldState::setRejected(field);
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->clear();
    } else if (auto *list = qobject_cast<QComboBox *>(field)) {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    } else if (auto *group = qobject_cast<RadioGroup *>(field)) {
        group->setItemIndex(-1);
        group->repaint();
    }
    field->setEnabled(false);
}

bool ParameterStage::takeEcho(WriteSequencer &seq)
{
    QWidget *field = fieldAt(seq.ProgIndex);
    if (!field) {
        seq.stageOver();
        return false;
    }
    const QString &line = seq.state.ReplyLine;
    if (!line.contains(u'+' + fieldTagText(field) + u':')) {
        seq.echoMissing();
        return true;
    }
    const QString echo = WriteSequencer::echoValue(line);
    if (echo == u"errprg") {
        seq.itemRejected(fieldTagText(field));
        refuse(field);
    } else if (confirms(field, echo)) {
        confirm(field, echo);
    } else {
        seq.echoDisagreed();
        return true;
    }
    ++seq.ProgIndex;
    seq.itemDone();
    return true;
}
