#pragma once

#include "gamedata/patcher.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// Where Windows put a manifest-less 32-bit program's write under Program Files (either) or the
// Windows folder: %LOCALAPPDATA%\VirtualStore\<path without drive>, else empty. Pure, any system.
QString virtualStorePath(const QString &path, const QProcessEnvironment &environment);

// What the game, itself such a program, reads without an administrator's rights: Windows' copy
// where there is one, else path.
QString fileTheGameReads(const QString &path, const QProcessEnvironment &environment);

// The path box and the ticks, handed to a copy of Velmora started with an administrator's rights
// and read back there.
QStringList elevatedArguments(const QString &path, Selection ticks);
struct ElevatedStart {
    QString path;
    Selection ticks;
};
std::optional<ElevatedStart> parseElevatedArguments(const QStringList &arguments);

// One command line from arguments, quoted so that Windows splits it back
// into exactly those (the rules of CommandLineToArgvW).
QString windowsCommandLine(const QStringList &arguments);

// Whether a refused replace may be tried again with an administrator's
// rights: on Windows, when this process does not have them yet.
bool canStartElevated();

enum class ElevatedLaunch { Started, Refused, Failed };

// Starts this program again with an administrator's rights (Windows asks the
// player first); Refused when the player said no.
ElevatedLaunch startElevated(const QString &path, Selection ticks);

} // namespace velmora
