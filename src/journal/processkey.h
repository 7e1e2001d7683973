#pragma once

#include <QString>

// A key for this process that no other process on this machine will ever have, even
// after a reboot or with its number reused, and whether the process a key names
// still runs. A journal pass left without an end is interrupted when its writer's
// key names no running process.
namespace processkey {

QString current();
bool isRunning(const QString &key);

} // namespace processkey
