#pragma once

#include "writesequencer.h"

#include <functional>

class QWidget;
struct ParameterFields;

// The three parameter stages: edit boxes ("edit"), lists ("ComboBox") and the radio
// group ("RadioGroup"). Each writes the red fields of its table, in table order.
class ParameterStage : public WriteStage {
public:
    enum class Kind { Edit, Combo, Radio };

    ParameterStage(Kind kind, ParameterFields &fields) : m_kind(kind), m_fields(fields) {}

    std::function<void(const QString &)> showGprsPort; // on a confirmed tag 120

    bool sendNext(WriteSequencer &seq) override;
    bool takeEcho(WriteSequencer &seq) override;
    void skipItem(WriteSequencer &seq) override { ++seq.ProgIndex; }
    QStringList itemsLeft(const WriteSequencer &seq, bool fromStart) const override;

private:
    QWidget *fieldAt(int index) const;
    bool toWrite(const WriteSequencer &seq, QWidget *field) const;
    QString valueToSend(QWidget *field) const;
    bool confirms(QWidget *field, const QString &echo) const;
    void confirm(QWidget *field, const QString &echo);
    void refuse(QWidget *field);

    Kind m_kind;
    ParameterFields &m_fields;
};
