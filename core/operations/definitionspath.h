#pragma once

#include "find/modloader.h"

#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace velmora {

// The file a path names as pasted (trimmed, Explorer's quotes and file: URLs
// undone); a game or data folder stands for its file, even a gone one with a backup.
QString definitionsPath(const QString &text);

// The file the game reads for what a player or a script gives: the rules of
// the start's search applied to any path.
struct GameFile {
    QString named; // definitionsPath() of the text
    QString file;  // the file looked at, added to and restored
    // file is the mod's default.ide that Mod Loader makes the game read (a
    // folder given, or with gameFileWithHintFor the mod's file).
    bool modLoaderFile = false;
    // Told by gameFileWithHintFor: the game's own file, with Mod Loader and
    // mods' files there, on an exe that Mod Loader does not run on.
    bool modLoaderNotRunning = false;
    bool copy = false; // file is Windows' copy in VirtualStore, which the game reads
    // The path lies in the Definitive Edition: there is no file to work on.
    bool definitiveEdition = false;
    // Mod Loader in the named file's game, where read: once for each action.
    std::optional<ModLoaderSetup> setup;
};

// A file's own path is the file changed; a folder stands for the file its game
// reads. known: Mod Loader's setup in the named file's game, where read already.
GameFile gameFileFor(const QString &text, const QProcessEnvironment &environment,
                     const std::optional<ModLoaderSetup> &known = std::nullopt);

// The same with the path hint's word on Mod Loader for a file's own path, as a
// look tells it (the exe read, the mods listed: an Add and a restore need not).
GameFile gameFileWithHintFor(const QString &text, const QProcessEnvironment &environment,
                             const std::optional<ModLoaderSetup> &known = std::nullopt);

} // namespace velmora
