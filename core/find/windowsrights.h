#pragma once

#include "gamedata/patcher.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// Windows' own copy of a file under a protected folder (Program Files,
// Program Files (x86), the Windows folder) that an old 32-bit program without
// a manifest once wrote there without an administrator's rights:
// %LOCALAPPDATA%\VirtualStore\<the path without its drive>. Empty where path
// lies under none of those folders. A pure function of its inputs, in
// Windows' spelling on any system.
QString virtualStorePath(const QString &path, const QProcessEnvironment &environment);

// The file that the game, itself such a program, reads when it runs without
// an administrator's rights: Windows' copy where there is one, else path.
// Only Windows keeps such copies.
QString fileTheGameReads(const QString &path, const QProcessEnvironment &environment);

// The arguments that hand the path box and the ticks to a copy of Velmora
// started with an administrator's rights, and their reading there. Only
// Velmora passes and reads them.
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
