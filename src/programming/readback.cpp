#include "readback.h"

#include "writesequencer.h"

#include "parameterfields.h"
#include "protocol.h"
#include "radiogroup.h"

#include <QComboBox>
#include <QLineEdit>

const QString ParameterReadBack::ReadingText = QStringLiteral("Leyendo la programación");

namespace {

template <typename Table>
auto findByTag(const Table &table, const QString &tag) -> typename Table::value_type
{
    for (auto *field : table) {
        if (!field)
            break;
        if (fieldTagText(field) == tag)
            return field;
    }
    return nullptr;
}

} // namespace

void ParameterReadBack::BBLlegirClick()
{
    if (m_writer)
        m_writer->endForReadBack();
    m_state.ProgStage = QStringLiteral("xxx");
    m_activity.setKind(SessionActivity::Kind::ReadingBack);
    m_sender.send(protocol::readBack());
    m_activity.setBusy(true);
    if (showActivity)
        showActivity(ReadingText);
    m_state.PendingCommand.clear();
    m_state.RetryCount = LinkState::FullRetries;
    m_state.ReplyLine.clear();
}

void ParameterReadBack::Llegir_pantalla()
{
    QString &line = m_state.ReplyLine;
    if (line.contains(u"xx:ok")) {
        m_activity.setBusy(false);
        m_activity.setKind(SessionActivity::Kind::Idle);
        if (showActivity)
            showActivity(QString());
        m_state.ProgStage.clear();
        line.clear();
        return;
    }
    // The supervisor may have put the normal cursor back meanwhile.
    m_activity.setBusy(true);
    if (showActivity)
        showActivity(ReadingText);

    if (line.indexOf(u'+') != 0 || line.indexOf(u':') != 4) {
        line.clear();
        return;
    }
    const QString tag = line.mid(1, 3);
    QString value = line.mid(5);
    const qsizetype cr = value.indexOf(u'\r');
    value = cr < 0 ? QString() : value.left(cr);
    value = QString::fromLatin1(value.toLatin1()); // beyond ISO-8859-1 becomes '?'
    line.clear();

    if (QLineEdit *edit = findByTag(m_fields.EditTable, tag)) {
        FieldState::setClean(edit);
        edit->setEnabled(true);
        edit->setText(value);
        if (tag == u"120" && showGprsPort)
            showGprsPort(value);
        return;
    }
    if (QComboBox *list = findByTag(m_fields.ComboTable, tag)) {
        FieldState::setClean(list);
        list->setEnabled(true);
        int index = -1;
        // A value that is no decimal item index selects nothing.
        if (!readDecimal(value, index) || index < 0 || index >= list->count())
            index = -1;
        list->setCurrentIndex(index);
        if (index < 0)
            list->setEditText(QString());
        return;
    }
    if (RadioGroup *group = findByTag(m_fields.RadioTable, tag)) {
        int index = 0;
        if (!readDecimal(value, index) || index > 2)
            index = 0;
        FieldState::setClean(group);
        group->setItemIndex(index < 0 ? -1 : qMin(index, group->count() - 1));
        group->setEnabled(true);
        group->repaint();
    }
}
