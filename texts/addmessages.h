#pragma once

#include "operations/addoperation.h"

#include <QString>
#include <array>

namespace velmora {

// One text per vehicle entry, owned by the window for its whole life: set
// when the entry reaches the file, and cleared once the file no longer holds
// the vehicle in traffic, so that the report never names one it lacks. The
// report names each slot set in the language shown when it is written.
using ReportSlots = std::array<QString, VehicleCount>;

// Brings the slots up to date after an Add of selected that reached the file.
void noteAdded(ReportSlots &reportSlots, Selection selected, const AddOutcome &outcome);

QString successReport(const ReportSlots &reportSlots);

// Why a write failed, in a few words; name is the file's, for a folder in
// its place.
QString reasonFor(const WriteResult &write, const QString &name = QStringLiteral("default.ide"));

// The text of the box that ends an Add: the success report or the error.
QString messageFor(const AddOutcome &outcome, const ReportSlots &reportSlots = {});

// The text of the box that ends a restore.
QString messageFor(const RestoreOutcome &outcome);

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
