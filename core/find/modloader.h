#pragma once

#include "gamedata/patcher.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace velmora {

// Mod Loader loads the mods' default.ide: one replaces the game's own, two or
// more are merged over it, a mod's line winning where it differs.
struct ModLoaderSetup {
    bool installed = false; // modloader.asi in the game's folder or in its scripts folder
    // Settings Velmora does not follow (IncludeMods, a parent profile, ...) may load fewer.
    bool unsure = false;
    QStringList activeMods; // folder names under modloader, as listed, sorted
    // The active mods' default.ide, relative to the game's folder as listed.
    QStringList definitionsFiles;
    // The active mods' default.dat and gta_vc.dat, merged with the game's.
    QStringList dataFiles;
    // Installed on an exe it does not run on: it loads nothing.
    bool notRunning = false;

    bool replaces() const { return definitionsFiles.size() == 1; }
};

// files: relative to the game folder, '/' between names, as listed; ini: modloader.ini's
// text (none: the one Mod Loader ships). Reads no disk.
ModLoaderSetup modLoaderSetup(const QStringList &files, const std::optional<QString> &ini);

// Per vehicle, the mods' files that decide its line over game's classes: a replacing file
// decides all; a merged one, where its line's class differs (or is damaged, or unread).
std::array<QStringList, VehicleCount> decidingFiles(const ModLoaderSetup &setup,
                                                    const VehicleClasses &game,
                                                    const QMap<QString, QByteArray> &contents);

// <game> of <game>/data/default.ide in any case; empty for any other file (a mod's own).
QString gameFolderOf(const QString &definitionsFile);

// modloader.asi (in the game or scripts folder) and the mods' files ("." names passed over).
// The limit is far above any mod collection: a whole disk linked in is not walked.
struct GameListing {
    QStringList files;
    bool cut = false;
};
GameListing listModLoaderFiles(const QString &gameFolder, qsizetype limit = 50000);

// What Mod Loader loads now. It runs only on the 1.0 exe (an exe not told is taken as 1.0),
// which is read only where it is installed. Once per action: the exe and the mods listed once.
ModLoaderSetup modLoaderSetupIn(const QString &gameFolder);

// The mod's default.ide the game surely reads instead of its own, full path; else empty.
QString modLoaderReplacement(const QString &gameFolder, const ModLoaderSetup &setup);

// For a report after a write: the mods' files (native paths) that decide vehicles instead.
struct ModLoaderFiles {
    QStringList files;
    bool unsure = false;
};

ModLoaderFiles modLoaderFilesFor(const QString &definitionsFile, const ModLoaderSetup &setup,
                                 const VehicleClasses &classes, Selection vehicles);

} // namespace velmora
