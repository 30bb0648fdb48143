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

// The game reads its vehicles from more files than data\default.ide: every
// IDE file that data\default.dat names, then every one that data\gta_vc.dat
// names, in their order. A later "cars" line with a vehicle's id sets that
// vehicle again, and every "cars" line of every file adds a model to its
// class.

// The game's dat files, relative to its folder, in the order it reads them.
inline constexpr std::array<const char *, 2> DatFiles{"data/default.dat", "data/gta_vc.dat"};

// The IDE files a dat file's text names, in its order, as the game takes
// them: every line that starts with "IDE", the path from its fifth byte to
// its end, read as the loader reads lines (commas and bytes below a space
// or past ASCII are blanks to it), blanks around it trimmed. Lines starting
// with "#" are comments. The path is as written: backslashes, any case,
// relative to the game's folder.
QStringList ideFilesIn(QByteArrayView datText);

// The IDE files of a dat file that Mod Loader merges with the mods' files of
// its name: the game's, then each mod's that the game's lacks (a path in any
// case, either slash), in the mods' order.
QStringList mergedIdeFiles(const QStringList &game, const QList<QStringList> &mods);

// Whether an IDE path from a dat file names the game's own data\default.ide,
// the file an Add writes (or the mod's file Mod Loader reads in its place).
bool isOwnDefinitions(const QString &ideFile);

// What the game's other IDE files hold for an Add or a restore of its own.
struct OtherDefinitions {
    ClassTally classes{}; // every "cars" line of every other IDE file the game reads
    // The files read after the own one with a "cars" line for some of the
    // vehicles, each with those vehicles, in the game's order: the game
    // takes a vehicle from the last of them.
    QList<std::pair<QString, Selection>> later;
    bool unreadable = false; // some file the game reads could not be read
    // The file at which the reading stopped, the bound of one look reached
    // (as the dat file names it): it and the files after it were not read.
    QString stoppedAt;
};

// The most bytes of the other IDE files one look reads, all of them
// together: the game's own are under 1 MiB.
inline constexpr qint64 OtherFilesBound = 16 * 1024 * 1024;

// The game's other IDE files in ideFiles' order, each as scanOf finds it
// (nothing: not there, or unreadable). A file named twice is counted twice,
// as the game reads it, and read once.
using ScanOf = std::function<std::optional<DefinitionsScan>(const QString &ideFile)>;
OtherDefinitions otherDefinitionsOf(const QStringList &ideFiles, const ScanOf &scanOf);

// The files of others that set some of vehicles after the own file, each
// once, in the game's order.
QStringList laterFilesFor(const OtherDefinitions &others, Selection vehicles);

// The game folder that reads definitionsFile: the folder of its data folder
// for the game's own file, the folder above modloader for a mod's; empty for
// any other file.
QString gameFolderReading(const QString &definitionsFile);

// Reads the other IDE files of the game in gameFolder, whose Mod Loader
// loads mods, each a regular file, at most OtherFilesBound bytes of them
// all: nothing for no game folder. They are those its dat files name (each
// read up to a bound far above any real one), merged with the dat files of
// the mods that Mod Loader loads there.
OtherDefinitions otherDefinitionsIn(const QString &gameFolder, const ModLoaderSetup &mods);
// The same for the game that reads definitionsFile, its mods looked up.
OtherDefinitions otherDefinitionsFor(const QString &definitionsFile);

} // namespace velmora
