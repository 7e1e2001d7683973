#pragma once

#include "moduleconfig.h"
#include "writesequencer.h"

// The three parameter stages: text boxes, lists and the radio group. Each writes the
// modified parameters of its kind, in order.
class ParameterStage : public WriteStage {
public:
    using Kind = ModuleConfig::Kind;

    ParameterStage(Kind kind, ModuleConfig &config) : m_kind(kind), m_config(config) {}

    QList<PassItem> plan() const override;
    std::optional<QString> valueToSend(const PassItem &item) override;
    ItemResult judge(const PassItem &item, const QString &echo) override;

private:
    // The held value as a write would send it.
    QString heldValue(int tag) const;
    bool confirms(int tag, const QString &echo, const QString &sent) const;

    Kind m_kind;
    ModuleConfig &m_config;
};
