#pragma once

#include "find/modloader.h"

#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace velmora {

// The file that a path names, as people paste it: surrounding white space
// and line breaks trimmed, one pair of surrounding double quotes (Explorer's
// "Copy as path") removed, and a file: URL (from a file manager) turned into
// its local path. A folder that holds the file, the game's or its data
// folder, stands for the file; one whose file is gone but whose backup of it
// lies there stands for the gone file, so that a restore can bring it back.
QString definitionsPath(const QString &text);

// The file the game reads for what a player or a script gives: the rules of
// the start's search applied to any path.
struct GameFile {
    QString named; // definitionsPath() of the text
    QString file;  // the file looked at, added to and restored
    // A folder was given whose game reads a mod's default.ide through Mod
    // Loader (or, told by gameFileWithHintFor, that mod's file): file is
    // the mod's.
    bool modLoaderFile = false;
    // Told by gameFileWithHintFor: the game's own file, with Mod Loader and
    // mods' files there, on an exe that Mod Loader does not run on.
    bool modLoaderNotRunning = false;
    bool copy = false; // file is Windows' copy in VirtualStore, which the game reads
    // The path lies in the Definitive Edition: there is no file to work on.
    bool definitiveEdition = false;
    // What Mod Loader loads in the named file's game, where it was read to
    // tell the above: read once for each action.
    std::optional<ModLoaderSetup> setup;
};

// Where a file's own path is given, that file is the one changed (a report
// then says which files the game reads instead); a folder stands for the
// file its game reads.
// known: Mod Loader's setup in the named file's game, where the caller read it.
GameFile gameFileFor(const QString &text, const QProcessEnvironment &environment,
                     const std::optional<ModLoaderSetup> &known = std::nullopt);

// The same with what the path's hint says of Mod Loader where a file's own
// path is given, as the start's search says it: what a look tells. It reads
// the game's exe and lists its mods, which an Add and a restore need not.
GameFile gameFileWithHintFor(const QString &text, const QProcessEnvironment &environment,
                             const std::optional<ModLoaderSetup> &known = std::nullopt);

} // namespace velmora
