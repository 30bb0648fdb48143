#pragma once

#include <QString>
#include <functional>

namespace velmora {

// Reads one registry value, such as ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Valve\\Steam",
// "InstallPath"); empty where there is none.
using RegistryReader = std::function<QString(const QString &key, const QString &value)>;

// This system's registry, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, in its
// 64-bit view and then its 32-bit one, where 32-bit installers write. Read
// with read-only calls alone, so that a look creates no key other programs
// would take for an installed Steam or game. Empty where the system has no
// registry (registry_posix.cpp).
RegistryReader systemRegistry();

} // namespace velmora
