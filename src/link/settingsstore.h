#pragma once

#include <QString>

#include <memory>

class QSettings;

// The per-user settings store, key "Ardelo": the user's registry key on Windows,
// Ardelo.conf in the user's configuration folder elsewhere (XDG_CONFIG_HOME is
// honoured).
std::unique_ptr<QSettings> openSettingsStore();

inline constexpr char PortSettingName[] = "Port USB";

// The saved port name; empty when none is saved or the store cannot be read.
QString savedPortName(const QSettings *store);

// A centre's shared journal: a PostgreSQL address ("postgresql://user@host/name"),
// never with its password. Empty: the journal is this machine's file.
inline constexpr char JournalDatabaseSettingName[] = "Registro/BaseDeDatos";
QString savedJournalDatabase(const QSettings *store);

// How long any wait on the journal's database may last before it counts as
// unwritable, in seconds; 0 when not set (the journal's own default).
inline constexpr char JournalWaitSettingName[] = "Registro/EsperaMaxima";
int savedJournalWaitSeconds(const QSettings *store);
