#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <map>
#include <optional>

// The module's twelve programming parameters, kept the way the module reports them:
// the list parameters as item indexes, everything else as text.
class ParameterStore {
public:
    // Also the order of the read-back.
    static constexpr std::array<int, 12> Tags{100, 120, 130, 131, 132, 133,
                                              140, 141, 142, 143, 144, 180};
    static constexpr int SerialSpeedTag = 100;
    static constexpr int SmsCodeTag = 180;
    // The address parameters take free text; the module's memory slot is not endless.
    static constexpr qsizetype MaxAddressLength = 64;

    // The speeds towards the panel, by item index (the sixth is 56000, not 57600).
    static const QStringList &serialSpeeds();

    ParameterStore();

    // The tag named by a write ("120"), or nothing when no parameter has that name.
    static std::optional<int> tagFromName(QStringView name);
    // Whether the module takes this value for this tag (the speed as its text).
    static bool accepts(int tag, QStringView value);

    // The value as the read-back reports it; empty for an unknown tag.
    QString value(int tag) const;
    // Stores the value when the module takes it; the speed is kept as its index.
    bool write(int tag, const QString &value);

private:
    std::map<int, QString> m_values;
};
