#pragma once

#include "patcher.h"
#include "safefile.h"

#include <QString>
#include <array>

namespace velmora {

// One text per vehicle entry, owned by the window for its whole life: set when
// the entry reaches the file, never cleared.
using ReportSlots = std::array<QString, VehicleCount>;

// How an Add ended. The window turns it into the text it shows.
struct AddOutcome {
    enum class Status {
        Added,        // report holds the success report
        FileNotFound, // no readable regular file, or a selected key is missing
        LineDiffers,  // failedIndex names the entry whose line cannot be patched
        NotWritten,   // write says why
    };

    Status status = Status::Added;
    QString report;
    int failedIndex = -1;
    WriteResult write;

    bool succeeded() const { return status == Status::Added; }
};

struct AddOptions {
    std::chrono::milliseconds lockWait = DefaultLockWait;
    ReplaceHooks hooks;
};

QString successReport(const ReportSlots &reportSlots);

// Reads the definitions file at path under the lock, applies the selected
// entries and replaces the file. The reportSlots of the selected entries are
// set only once the new content is safely on disk, and those of vehicles the
// file no longer holds are cleared; on any failure the file and the
// reportSlots are left as they were.
AddOutcome addVehicles(const QString &path, Selection selected, ReportSlots &reportSlots,
                       const AddOptions &options = {});

} // namespace velmora
