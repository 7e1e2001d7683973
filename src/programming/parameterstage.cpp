#include "parameterstage.h"

#include "protocol.h"

int ParameterStage::tagAt(int index) const
{
    return ModuleConfig::tagsOf(m_kind).value(index, 0);
}

bool ParameterStage::sendNext(WriteSequencer &seq)
{
    for (int tag; (tag = tagAt(seq.ProgIndex)); ++seq.ProgIndex) {
        if (toWrite(tag) && seq.sendItem(QString::number(tag), valueToSend(tag)))
            return true;
    }
    return false;
}

QStringList ParameterStage::itemsLeft(const WriteSequencer &seq, bool fromStart) const
{
    QStringList left;
    for (int index = fromStart ? 0 : seq.ProgIndex, tag; (tag = tagAt(index)); ++index)
        if (toWrite(tag))
            left << QString::number(tag);
    return left;
}

QString ParameterStage::valueToSend(int tag)
{
    // A list or the radio group with nothing selected goes as its first item, and
    // shows it from then on.
    if (m_kind != Kind::Text && !ModuleConfig::isSpeedList(tag) && m_config.index(tag) < 0)
        m_config.setIndex(tag, 0);
    return m_config.wireValue(tag);
}

bool ParameterStage::confirms(int tag, const QString &echo) const
{
    if (m_kind == Kind::Text || ModuleConfig::isSpeedList(tag))
        return echo == m_config.wireValue(tag);
    int value = 0;
    const bool isNumber = readDecimal(echo, value);
    if (m_kind == Kind::List)
        return (isNumber ? value : 9) == m_config.index(tag);
    return ((!isNumber || value > 1) ? 0 : value) == m_config.index(tag);
}

void ParameterStage::takeEcho(WriteSequencer &seq)
{
    const int tag = tagAt(seq.ProgIndex);
    if (!tag)
        return;
    const QString name = QString::number(tag);
    const QString echo = WriteSequencer::echoValue(seq.echo());
    if (echo == u"errprg") {
        seq.itemRejected(name);
        m_config.reject(tag);
    } else if (confirms(tag, echo)) {
        m_config.setClean(tag);
        m_config.hold(tag);
        seq.itemConfirmed(name);
    } else {
        seq.echoDisagreed();
        return;
    }
    ++seq.ProgIndex;
    seq.itemDone();
}
