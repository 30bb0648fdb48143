#pragma once

#include "gamedata/patcher.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace velmora {

// Mod Loader, the most used way to mod the game, loads the mods in the
// game's modloader folder, and with them their default.ide: one such file
// replaces the game's data/default.ide, two or more are merged over it, a
// mod's line winning wherever it differs from the game's.
struct ModLoaderSetup {
    bool installed = false; // modloader.asi in the game's folder or in its scripts folder
    // Settings Velmora does not follow (ExcludeAllMods, IncludeMods, a parent
    // profile, ...) may load fewer of the mods below, or leave files out.
    bool unsure = false;
    QStringList activeMods; // folder names under modloader, as listed, sorted
    // The active mods' default.ide, relative to the game's folder as listed.
    QStringList definitionsFiles;
    // The active mods' default.dat and gta_vc.dat, merged with the game's.
    QStringList dataFiles;
    // Installed with mods' default.ide files, on an exe it does not run on:
    // it loads nothing, and the game reads its own files.
    bool notRunning = false;

    bool replaces() const { return definitionsFiles.size() == 1; }
};

// What Mod Loader does in a game folder: files are the folder's files (paths
// relative to it, '/' between names, as a listing gives them, names in any
// case), ini the text of modloader/modloader.ini (none: the ini Mod Loader
// ships). Nothing is read from a disk.
ModLoaderSetup modLoaderSetup(const QStringList &files, const std::optional<QString> &ini);

// For each vehicle, the files of setup that decide its line in the game once
// the game's own file holds its vehicles in the classes game: the replacing
// file decides every vehicle; of merged ones, each that has a line for the
// vehicle whose class is not the game's (a damaged line counts, its class
// unknown). contents holds each file's bytes by its path in setup; a file
// missing there counts as deciding every vehicle.
std::array<QStringList, VehicleCount> decidingFiles(const ModLoaderSetup &setup,
                                                    const VehicleClasses &game,
                                                    const QMap<QString, QByteArray> &contents);

// The game folder of the game's own file, <game>/data/default.ide in any
// case; empty for any other file (a mod's own default.ide among them).
QString gameFolderOf(const QString &definitionsFile);

// The files of a game folder that Mod Loader's rules look at, relative to it:
// modloader.asi in it and in its scripts folder, and every file in the mods'
// folders under modloader (those whose name starts with "." passed over), at
// most limit of them; cut says there were more. The default limit is far
// above the largest mod collections: a listing stops there rather than walk
// a whole disk linked in.
struct GameListing {
    QStringList files;
    bool cut = false;
};
GameListing listModLoaderFiles(const QString &gameFolder, qsizetype limit = 50000);

// Mod Loader runs only on the 1.0 exe: on the others it loads no mod, and
// the game reads its own files. Where Velmora cannot tell the exe, it
// follows the mods as on 1.0.

// What Mod Loader loads in gameFolder, as its files are now: nothing (and
// notRunning) where the game's exe is one it does not run on, which is read
// only where Mod Loader is installed. One look for each action: the exe
// read and the mods' folders listed once.
ModLoaderSetup modLoaderSetupIn(const QString &gameFolder);

// The mod's default.ide that the game surely reads in place of its own
// file, as a full path, of setup in gameFolder; empty where there is none
// or Velmora is unsure.
QString modLoaderReplacement(const QString &gameFolder, const ModLoaderSetup &setup);

// What a report says of Mod Loader after a write: the mods' files, full
// native paths, that decide some of the vehicles in the game instead of the
// file written; unsure where they only may.
struct ModLoaderFiles {
    QStringList files;
    bool unsure = false;
};

// For the game's own file definitionsFile, whose vehicles' classes are
// classes now, with setup what Mod Loader loads in its game: the mods'
// files that decide the vehicles.
ModLoaderFiles modLoaderFilesFor(const QString &definitionsFile, const ModLoaderSetup &setup,
                                 const VehicleClasses &classes, Selection vehicles);

} // namespace velmora
