#pragma once

#include "find/modloader.h"
#include "gamedata/definitionlines.h"
#include "gamedata/patcher.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace velmora {

// The game also reads the IDE files data\default.dat names, then data\gta_vc.dat's, in order: a
// later "cars" line with a vehicle's id sets it again, and every "cars" line adds to its class.

// The game's dat files, relative to its folder, in the order it reads them.
inline constexpr std::array<const char *, 2> DatFiles{"data/default.dat", "data/gta_vc.dat"};

// Lines starting "IDE": the path from the fifth byte, read as the loader reads lines and trimmed.
// Paths stay as written: backslashes, any case, from the game's folder.
QStringList ideFilesIn(QByteArrayView datText);

// Mod Loader's merge with the mods' dat files of that name: the game's, then each mod's that it
// lacks (any case, either slash), in the mods' order.
QStringList mergedIdeFiles(const QStringList &game, const QList<QStringList> &mods);

// Whether an IDE path from a dat file names the game's own data\default.ide,
// the file an Add writes (or the mod's file Mod Loader reads in its place).
bool isOwnDefinitions(const QString &ideFile);

// What the game's other IDE files hold for an Add or a restore of its own.
struct OtherDefinitions {
    ClassTally classes{}; // every "cars" line of every other IDE file the game reads
    // Files read after the own one with a "cars" line for some vehicles, with those, in the
    // game's order: the game takes a vehicle from the last.
    QList<std::pair<QString, Selection>> later;
    bool unreadable = false; // some file the game reads could not be read
    // The file at which the reading stopped, the bound of one look reached
    // (as the dat file names it): it and the files after it were not read.
    QString stoppedAt;
};

// The most bytes of the other IDE files one look reads, all of them
// together: the game's own are under 1 MiB.
inline constexpr qint64 OtherFilesBound = 16 * 1024 * 1024;

// In ideFiles' order, each as scanOf finds it (none: absent or unreadable); a file named twice
// counts twice, as the game reads it, but is read once.
using ScanOf = std::function<std::optional<DefinitionsScan>(const QString &ideFile)>;
OtherDefinitions otherDefinitionsOf(const QStringList &ideFiles, const ScanOf &scanOf);

// The files of others that set some of vehicles after the own file, each
// once, in the game's order.
QStringList laterFilesFor(const OtherDefinitions &others, Selection vehicles);

// The data folder's parent for the game's own file, modloader's parent for a mod's; empty for any
// other.
QString gameFolderReading(const QString &definitionsFile);

// Those the dat files name, merged with the mods' that Mod Loader loads; regular files only, at
// most OtherFilesBound bytes in all; nothing for no game folder.
OtherDefinitions otherDefinitionsIn(const QString &gameFolder, const ModLoaderSetup &mods);
// The same for the game that reads definitionsFile, its mods looked up.
OtherDefinitions otherDefinitionsFor(const QString &definitionsFile);

} // namespace velmora
