#pragma once

#include "patcher.h"

#include <QString>
#include <array>
#include <optional>

namespace velmora {

// One text per vehicle entry, owned by the window for its whole life: set when
// the entry reaches the file, never cleared.
using ReportSlots = std::array<QString, VehicleCount>;

struct AddOutcome {
    bool succeeded = false;
    QString message; // the success report, or the text of the error box
};

// The file at the edge of the patch. Reading takes only a regular file of a
// sane size, whole; writing replaces the file's content in one atomic step.
std::optional<QByteArray> readDefinitions(const QString &path);
bool writeDefinitions(const QString &path, const QList<QByteArrayView> &pieces);

// The texts that an Add can end with.
QString successReport(const ReportSlots &reportSlots);
QString fileNotFoundMessage();
QString lineDiffersMessage(const VehicleEntry &entry);

// Reads the definitions file at path, applies the selected entries and writes
// the file back in one atomic replace. The reportSlots of the selected entries are
// set only once the new content is safely on disk; on any failure the file and
// the reportSlots are left as they were.
AddOutcome addVehicles(const QString &path, Selection selected, ReportSlots &reportSlots);

} // namespace velmora
