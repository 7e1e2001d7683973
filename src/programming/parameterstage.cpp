#include "parameterstage.h"

QList<PassItem> ParameterStage::plan() const
{
    QList<PassItem> plan;
    for (int tag : ModuleConfig::tagsOf(m_kind)) {
        if (!m_config.isModified(tag))
            continue;
        PassItem item;
        item.name = QString::number(tag);
        item.value = m_config.wireValue(tag);
        if (m_config.isHeld(tag))
            item.before = heldValue(tag);
        plan << item;
    }
    return plan;
}

QString ParameterStage::heldValue(int tag) const
{
    if (m_kind == Kind::Text)
        return m_config.heldText(tag);
    if (ModuleConfig::isSpeedList(tag))
        return ModuleConfig::speeds().value(m_config.heldIndex(tag));
    return QString::number(m_config.heldIndex(tag));
}

std::optional<QString> ParameterStage::valueToSend(const PassItem &item)
{
    const int tag = item.name.toInt();
    if (!m_config.isModified(tag))
        return std::nullopt;
    // A list or the radio group with nothing selected goes as its first item, and
    // shows it from then on.
    if (m_kind != Kind::Text && !ModuleConfig::isSpeedList(tag) && m_config.index(tag) < 0)
        m_config.setIndex(tag, 0);
    return m_config.wireValue(tag);
}

bool ParameterStage::confirms(int tag, const QString &echo, const QString &sent) const
{
    if (m_kind == Kind::Text || ModuleConfig::isSpeedList(tag))
        return echo == sent;
    // What went out was an item index; the module's echo of it is read as it reads
    // it back.
    const int index = sent.toInt();
    int value = 0;
    const bool isNumber = readDecimal(echo, value);
    if (m_kind == Kind::List)
        return (isNumber ? value : 9) == index;
    return ((!isNumber || value > 1) ? 0 : value) == index;
}

ItemResult ParameterStage::judge(const PassItem &item, const QString &echo)
{
    const int tag = item.name.toInt();
    const QString value = WriteSequencer::echoValue(echo);
    if (value == u"errprg") {
        m_config.reject(tag);
        return ItemResult::Refused;
    }
    if (!confirms(tag, value, item.value))
        return ItemResult::Differs;
    // The field is clean only if it still shows what went out: what was typed while
    // the item was on the wire waits for the next pass.
    if (m_config.wireValue(tag) == item.value) {
        m_config.setClean(tag);
        m_config.hold(tag);
    }
    return ItemResult::Confirmed;
}
