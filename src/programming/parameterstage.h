#pragma once

#include "moduleconfig.h"
#include "writesequencer.h"

// The three parameter stages: text boxes, lists and the radio group. Each writes the
// modified parameters of its kind, in order.
class ParameterStage : public WriteStage {
public:
    using Kind = ModuleConfig::Kind;

    ParameterStage(Kind kind, ModuleConfig &config) : m_kind(kind), m_config(config) {}

    bool sendNext(WriteSequencer &seq) override;
    void takeEcho(WriteSequencer &seq) override;
    void skipItem(WriteSequencer &seq) override { ++seq.ProgIndex; }
    QStringList itemsLeft(const WriteSequencer &seq, bool fromStart) const override;

private:
    int tagAt(int index) const; // 0 past the last
    bool toWrite(int tag) const { return m_config.isModified(tag); }
    QString valueToSend(int tag);
    bool confirms(int tag, const QString &echo) const;

    Kind m_kind;
    ModuleConfig &m_config;
};
