#pragma once

#include <QString>
#include <functional>

namespace velmora {

// Reads one registry value, such as ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Valve\\Steam",
// "InstallPath"); empty where there is none.
using RegistryReader = std::function<QString(const QString &key, const QString &value)>;

// HKLM and HKCU, the 64-bit view then the 32-bit installers' one, by read-only calls alone: a look
// must create no key that reads as an installed Steam or game. Empty without a registry.
RegistryReader systemRegistry();

} // namespace velmora
