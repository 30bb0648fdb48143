#pragma once

#include "find/registry.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velmora {

// Everything the search for the game looks at besides the files themselves.
struct FinderInputs {
    enum class System { Windows, Linux };
    System system = System::Linux;
    QProcessEnvironment environment;
    QString home;
    RegistryReader registry; // may be empty: no registry
};

// The inputs of this process: its environment, its home folder and, on
// Windows, the registry in both its 64-bit and its 32-bit view.
FinderInputs systemInputs();

// Folders where an edition of the game may be installed, best first: every
// registry key and every usual folder is a hint, not yet a proof.
QStringList gameFolderHints(const FinderInputs &inputs);

// The definitions file of the game in gameFolder (data/default.ide, its
// name matched without regard to case), or empty when it has none.
QString definitionsFileIn(const QString &gameFolder);

// data/default.ide in the game's folder, default.ide in its data folder (any case); empty for
// neither. Nothing is opened.
QString definitionsFileForFolder(const QString &folder);

// The first game found whose definitions file is there, or empty. The
// Definitive Edition is never taken for the game.
QString findDefinitionsFile(const FinderInputs &inputs);

// The game's program in gameFolder, gta-vc.exe in any case, or empty.
QString gameProgramIn(const QString &gameFolder);

// The Definitive Edition folder (with Gameface/Binaries/Win64/ViceCity.exe, any case) path is or
// lies in, there or not; its vehicles are in its archives, so no default.ide of its is the game's.
QString definitiveEditionFolder(const QString &path);

// libraryfolders.vdf in its old format or the current one; anything else in it is passed over,
// and a damaged file gives what could be read.
QStringList steamLibraries(const QByteArray &vdf);

// Where the game's own installer puts the file on Windows; empty elsewhere.
QString defaultDefinitionsPath();

// The definitions file (native separators; the default path where no game is found) and the folder
// to browse in when it names no file (empty: home); with no game, Program Files (x86) on Windows.
struct StartPaths {
    QString definitionsFile;
    QString browseFolder;
    bool gameFound = true; // false: no game anywhere, and the default path names no file
    // definitionsFile names a mod's default.ide that Mod Loader makes the game read
    // in place of its own.
    bool modLoaderFile = false;
    // Mod Loader has mods' default.ide files but does not run on this exe: definitionsFile is
    // the game's own, which the game reads.
    bool modLoaderNotRunning = false;
};

// The default path where it names a file, else the first game found, else the default path; a
// mod's default.ide where the game surely reads that instead. Window and command line alike.
StartPaths startPaths(const FinderInputs &inputs, const QString &defaultPath);

} // namespace velmora
