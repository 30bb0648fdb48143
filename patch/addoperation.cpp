#include "addoperation.h"

namespace velmora {

QString successReport(const ReportSlots &reportSlots)
{
    QString report = QStringLiteral("В игру успешно добавлены :\n");
    for (const QString &label : reportSlots)
        report += label;
    return report;
}

AddOutcome addVehicles(const QString &path, Selection selected, ReportSlots &reportSlots,
                       const AddOptions &options)
{
    using Status = AddOutcome::Status;
    LockedFile file;
    switch (LockedFile::open(path, options.lockWait, file)) {
    case LockedFile::Status::NotAFile:
        return {Status::FileNotFound, {}, -1, {}};
    case LockedFile::Status::Busy:
        return {Status::NotWritten, {}, -1, {WriteFailure::Busy, {}}};
    case LockedFile::Status::Opened:
        break;
    }

    const PatchResult patch = patchDefinitions(file.content(), selected);
    switch (patch.status) {
    case PatchResult::Status::KeyMissing:
        return {Status::FileNotFound, {}, -1, {}};
    case PatchResult::Status::LineDiffers:
        return {Status::LineDiffers, {}, patch.failedIndex, {}};
    case PatchResult::Status::Patched:
        break;
    }

    // Nothing to change (no box ticked, or every vehicle already in): leave the
    // file untouched rather than rewrite the same bytes.
    if (patch.changed) {
        const WriteResult written = file.replace(patch.pieces, options.hooks);
        if (!written.succeeded())
            return {Status::NotWritten, {}, -1, written};
    }

    // The report never names a vehicle that the file does not hold, whatever
    // an earlier Add in this window reported.
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto index = static_cast<std::size_t>(entry.index);
        if (selected.test(index))
            reportSlots[index] = reportLabelOf(entry);
        else if (patch.states[index] != LineState::InTraffic)
            reportSlots[index].clear();
    }
    return {Status::Added, successReport(reportSlots), -1, {}};
}

} // namespace velmora
