#pragma once

#include <QString>

namespace velmora {

// The command line's own texts, beside the reports it shares with the
// window (addmessages.h).

// What --help prints; vehicles lists the names a command takes.
QString cliUsage(const QString &vehicles);

// Usage errors, each naming the argument it is about.
QString unknownCommand(const QString &command);
QString unknownVehicle(const QString &vehicle, const QString &vehicles);
QString unknownOption(const QString &option);
QString unknownLanguage(const QString &code);
QString valueMissing(const QString &option);
QString extraArgument(const QString &argument);
QString noCommand();
QString noVehicle();
// The line after a usage error.
QString seeHelp();

// Where no path was given and no game was found.
QString cliNoGame();
// Where the path names no file but Velmora's backup of it lies beside it.
QString cliMissingFile(const QString &file, bool unvouched = false);
// The line after a restore refused for a copy no record vouches for: the
// option that puts it back all the same.
QString cliTrustCopyLine(const QString &copy);
// Where the path's name is not in UTF-8, which Velmora cannot open.
QString cliUndecodablePath(const QString &path);
// The line on stderr where the answer could not be written to stdout.
QString outputFailed(const QString &reason);

// The status report: the file, then one line per vehicle.
QString statusFileLine(const QString &file);
QString inTrafficLine(const QString &vehicle);
QString canAddLine(const QString &vehicle);
QString noLineLine(const QString &vehicle);
QString cannotPatchLine(const QString &vehicle);
QString otherGameLine(const QString &vehicle); // the file is another game's
// Where Mod Loader gives the game vehicles' lines from mods' files.
QString statusModLoaderLine(const QString &files, bool unsure);

} // namespace velmora
