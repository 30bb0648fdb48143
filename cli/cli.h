#pragma once

#include "find/gamefinder.h"
#include "language.h"
#include "operations/gamefile.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmora::cli {

// What a script reads from the exit code.
enum ExitCode {
    Done = 0,        // done, or nothing to do
    Failed = 1,      // refused or failed: the file is as it was
    UsageError = 2,  // an unknown vehicle, command or option
    FileChanged = 3, // a failure after which the file is not as it was
};

enum class Command { Status, Add, Restore, Help, Version };

// What the arguments ask for. A usage error is kept as its kind and the
// argument it is about, to be told once the language is in place.
struct Request {
    enum class Error {
        None,
        NoCommand,
        UnknownCommand,
        UnknownOption,
        UnknownVehicle,
        UnknownLanguage,
        ValueMissing,
        ExtraArgument,
        NoVehicle,
    };

    Command command = Command::Help;
    std::optional<QString> path; // none: the game found as at start
    Selection vehicles;
    bool json = false;
    bool trustCopy = false;           // restore: put back a copy no record vouches for
    std::optional<Language> language; // none: the window's choice
    // The path's name came in bytes the system's decoding could not keep.
    bool undecodablePath = false;
    Error error = Error::None;
    QString errorArgument;
};

// The arguments after the program's name. --lang is taken wherever it
// stands, so that even a usage error is told in the language asked for.
Request parseArguments(const QStringList &arguments);

// The model names a command takes, in the window's order, as the game's
// file spells them (stretch, patriot, ...).
QStringList vehicleNames();

// What the command line needs from the system: given by a test as it
// wants, by main() as the window has it.
struct System {
#ifdef Q_OS_WIN
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#else
    QProcessEnvironment environment; // read only for Windows' VirtualStore
#endif
    // The game found as at start, where no path is given.
    std::function<StartPaths()> start;
    GameLookup gameRuns;
};

// The output of one run: stdout's text and stderr's, and the exit code.
struct Output {
    QString out;
    QString err;
    int exitCode = Done;
    bool fileChanged = false; // the file is not as it was before the run
};

// What a usage error prints: its text, with the line that points to
// --help, and with --json also as JSON.
Output usageError(const Request &request);

// Runs a parsed request without a usage error (Help and Version included).
Output run(const Request &request, const System &system);

// Returns the exit code. Where stdout cannot take the output, says so on stderr and exits 3 if
// the file was changed, 1 if not, whatever the run's own code.
int deliver(const Output &output);

} // namespace velmora::cli
