#pragma once

#include "moduleconfig.h"
#include "writesequencer.h"

#include <functional>

// The three parameter stages: text boxes ("edit"), lists ("ComboBox") and the radio
// group ("RadioGroup"). Each writes the modified parameters of its kind, in order.
class ParameterStage : public WriteStage {
public:
    using Kind = ModuleConfig::Kind;

    ParameterStage(Kind kind, ModuleConfig &config) : m_kind(kind), m_config(config) {}

    std::function<void(const QString &)> showGprsPort; // on a confirmed tag 120

    bool sendNext(WriteSequencer &seq) override;
    bool takeEcho(WriteSequencer &seq) override;
    void skipItem(WriteSequencer &seq) override { ++seq.ProgIndex; }
    QStringList itemsLeft(const WriteSequencer &seq, bool fromStart) const override;

private:
    int tagAt(int index) const; // 0 past the last
    bool toWrite(const WriteSequencer &seq, int tag) const;
    QString valueToSend(int tag);
    bool confirms(int tag, const QString &echo) const;

    Kind m_kind;
    ModuleConfig &m_config;
};
