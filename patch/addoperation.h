#pragma once

#include "patcher.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace velmora {

// One text per vehicle entry, owned by the window for its whole life: set when
// the entry reaches the file, never cleared.
using ReportSlots = std::array<QString, VehicleCount>;

// Why the new content could not replace the file.
enum class WriteFailure {
    None,
    NoPermission,     // read-only file, or the system refuses the file or its folder
    NoSpace,          // disk or quota full, or a file-size limit
    ReadOnlyMedium,   // read-only mount or write-protected medium
    ChangedMeanwhile, // another program changed the file after it was read
    Other,            // see the system's own text
};

struct WriteResult {
    WriteFailure failure = WriteFailure::None;
    QString systemError; // the system's text for Other
    bool succeeded() const { return failure == WriteFailure::None; }
};

// How an Add ended. The window turns it into the text it shows.
struct AddOutcome {
    enum class Status {
        Added,        // report holds the success report
        FileNotFound, // no readable regular file, or a selected key is missing
        LineDiffers,  // failedIndex names the entry whose line is not stock
        NotWritten,   // write says why
    };

    Status status = Status::Added;
    QString report;
    int failedIndex = -1;
    WriteResult write;

    bool succeeded() const { return status == Status::Added; }
};

// The definitions file as it was read: what it held, and what it looked like
// then, so that the replace can tell whether anything touched it since.
struct DefinitionsFile {
    QString target; // the resolved file: a symbolic link is patched at its target
    QByteArray content;
    QDateTime modified;
};

// The Add in its three steps, so that each can be driven on its own. Reading
// takes only a regular file of a sane size, whole.
std::optional<DefinitionsFile> readDefinitions(const QString &path);

// Replaces the file's whole content by pieces in one atomic step: the file is
// always either the old content or the new. Refuses, changing nothing, when the
// file is read-only or no longer holds what was read.
WriteResult replaceDefinitions(const DefinitionsFile &file, const QList<QByteArrayView> &pieces);

QString successReport(const ReportSlots &reportSlots);

// Reads the definitions file at path, applies the selected entries and replaces
// the file. The reportSlots of the selected entries are set only once the new
// content is safely on disk; on any failure the file and the reportSlots are
// left as they were.
AddOutcome addVehicles(const QString &path, Selection selected, ReportSlots &reportSlots);

} // namespace velmora
