#pragma once

#include "operations/gamefile.h"

#include <QString>

namespace velmora {

// Who shows a report: the window's Russian success report keeps the form
// its players know; every other one names the vehicles in one line.
enum class ReportForm { Window, CommandLine };

// The text of an Add's outcome: the success report, naming the vehicles
// named tells of, or the error.
QString messageFor(const AddOutcome &outcome, const AddedVehicles &named = {},
                   ReportForm form = ReportForm::Window);

// The whole report of an Add: its outcome's text, then Windows' copy and the
// running game, told only where the Add changed the file.
QString addReport(const AddDone &done, const AddedVehicles &named, ReportForm form);

// Why a write failed, in a few words; name is the file's, for a folder in
// its place.
QString reasonFor(const WriteResult &write, const QString &name = QStringLiteral("default.ide"));

// The text of a restore's outcome, and the whole report of a restore.
QString messageFor(const RestoreOutcome &outcome);
QString restoreReport(const RestoreDone &done);

// What the restore box asks first; where the path names no file or a
// damaged one, whether to put the backup back as missingFile.
QString restoreQuestion(const QString &missingFile = {});
// What the restore box asks instead where the whole file would come back
// from a copy no record vouches for: Нет is its default.
QString unvouchedCopyQuestion(const QString &file);

// The path box's tooltip where the path names no file but Velmora's backup
// of it lies beside it.
QString missingFileHint(const QString &file);

// What a refused Add asks on Windows, after its message, where Velmora can
// start again with an administrator's rights.
QString elevationQuestion();

// The line the report adds where Windows' copy of the file was patched.
QString virtualStoreLine(const QString &copy);

// The path box's tooltip where it holds the file of a mod that Mod Loader
// makes the game read in place of its own.
QString modLoaderBoxHint();

// The line that ends a success report, after an empty one, while the game
// runs: it read the file when it started.
QString gameRunningLine();

} // namespace velmora
