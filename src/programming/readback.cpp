#include "readback.h"

#include "writesequencer.h"

#include "moduleconfig.h"
#include "protocol.h"


void ParameterReadBack::start()
{
    if (m_writer)
        m_writer->endForReadBack();
    m_state.ProgStage = QStringLiteral("xxx");
    m_activity.setKind(SessionActivity::Kind::ReadingBack);
    m_sender.send(protocol::readBack());
    m_activity.setBusy(true);
    if (showProgress)
        showProgress(ProgressNote::ReadingParameters, 0);
    m_state.PendingCommand.clear();
    m_state.RetryCount = LinkState::FullRetries;
    m_state.ReplyLine.clear();
}

void ParameterReadBack::Llegir_pantalla()
{
    QString &line = m_state.ReplyLine;
    if (line.contains(u"xx:ok")) {
        m_config.setReadBackComplete();
        m_activity.setBusy(false);
        m_activity.setKind(SessionActivity::Kind::Idle);
        if (showProgress)
            showProgress(ProgressNote::None, 0);
        m_state.ProgStage.clear();
        line.clear();
        return;
    }
    // The supervisor may have put the normal cursor back meanwhile.
    m_activity.setBusy(true);
    if (showProgress)
        showProgress(ProgressNote::ReadingParameters, 0);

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

    bool isNumber = false;
    const int tagNumber = tag.toInt(&isNumber);
    if (!isNumber || !ModuleConfig::has(tagNumber) || tag != QString::number(tagNumber))
        return;
    int index = 0;
    switch (ModuleConfig::kind(tagNumber)) {
    case ModuleConfig::Kind::Text:
        m_config.setClean(tagNumber);
        m_config.setEnabled(tagNumber, true);
        m_config.setText(tagNumber, value);
        if (tagNumber == 120 && showGprsPort)
            showGprsPort(value);
        break;
    case ModuleConfig::Kind::List:
        m_config.setClean(tagNumber);
        m_config.setEnabled(tagNumber, true);
        // A value that is no decimal item index selects nothing.
        if (!readDecimal(value, index) || index < 0 || index >= ModuleConfig::itemCount(tagNumber))
            index = -1;
        m_config.setIndex(tagNumber, index);
        break;
    case ModuleConfig::Kind::Radio:
        if (!readDecimal(value, index) || index > 2)
            index = 0;
        m_config.setClean(tagNumber);
        m_config.setIndex(tagNumber,
                          index < 0 ? -1 : qMin(index, ModuleConfig::itemCount(tagNumber) - 1));
        m_config.setEnabled(tagNumber, true);
        break;
    }
    m_config.hold(tagNumber);
}
