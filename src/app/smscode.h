#pragma once

#include <QString>

class QSettings;

// The SMS code a module leaves the factory with. The hints quote it as the example;
// a reseller whose modules ship with another code sets "Codigo SMS de fabrica" in
// the settings store instead of rebuilding the program.
inline constexpr char FactorySmsCodeKey[] = "Codigo SMS de fabrica";
inline constexpr char FactorySmsCodeDefault[] = "1234";

QString factorySmsCode(const QSettings &settings);
QString factorySmsCode(); // from the program's own settings store
