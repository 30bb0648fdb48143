#include "addoperation.h"

#include "fileplatform.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <optional>

namespace velmora {

namespace {

// The stock file is about 70 KB. Anything far larger is not a definitions
// file, and reading it whole could exhaust memory.
constexpr qint64 MaximumFileSize = qint64(512) * 1024 * 1024;

// Small pieces (the replacement lines and the stretches between them) are
// gathered into one write; large stretches go out as they are, uncopied.
bool writePieces(QIODevice &device, const QList<QByteArrayView> &pieces)
{
    constexpr qsizetype ChunkSize = 64 * 1024;
    QByteArray gathered;
    auto writeOut = [&device](QByteArrayView bytes) {
        return device.write(bytes.data(), bytes.size()) == bytes.size();
    };
    auto flush = [&] {
        const bool written = gathered.isEmpty() || writeOut(gathered);
        gathered.clear();
        return written;
    };
    for (QByteArrayView piece : pieces) {
        if (gathered.size() + piece.size() > ChunkSize && !flush())
            return false;
        if (piece.size() < ChunkSize)
            gathered.append(piece);
        else if (!writeOut(piece))
            return false;
    }
    return flush();
}

// Whether the file still holds what was read: its size and time first, then,
// as the cheap checks can miss a change within the same second, its bytes.
bool unchangedSinceRead(const DefinitionsFile &read)
{
    const QFileInfo now(read.target);
    if (!now.isFile() || now.size() != read.content.size() || now.lastModified() != read.modified)
        return false;
    QFile file(read.target);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 ChunkSize = 1024 * 1024;
    QByteArray chunk;
    const qint64 size = read.content.size();
    for (qint64 at = 0; at < size; at += chunk.size()) {
        chunk = file.read(ChunkSize);
        if (chunk.isEmpty() ||
            QByteArrayView(read.content).sliced(at, std::min(chunk.size(), size - at)) !=
                QByteArrayView(chunk))
            return false;
    }
    return file.read(1).isEmpty();
}

WriteResult failedWith(const platform::SystemError &error, const QFileDevice &file)
{
    if (error.kind != WriteFailure::Other)
        return {error.kind, {}};
    // Qt's text where it has one; for some failures (a name too long for the
    // temporary file) it has lost the reason and says only "Unknown error".
    QString text = file.errorString();
    if ((text.isEmpty() || text == QLatin1String("Unknown error")) && !error.text.isEmpty())
        text = error.text;
    return {WriteFailure::Other, text};
}

} // namespace

// Only regular files are read: opening a FIFO would block, and a device has
// no end to read to. A symbolic link is resolved once, here, so that the same
// file is read and replaced and the link stays a link.
std::optional<DefinitionsFile> readDefinitions(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaximumFileSize)
        return std::nullopt;
    DefinitionsFile read;
    read.target = info.canonicalFilePath();
    if (read.target.isEmpty())
        return std::nullopt;
    QFile file(read.target);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QFileInfo opened(read.target);
    read.modified = opened.lastModified();
    read.content = file.readAll();
    if (file.error() != QFileDevice::NoError || read.content.size() != opened.size())
        return std::nullopt;
    return read;
}

// QSaveFile writes a temporary file beside the target and renames it over the
// target. It never falls back to writing in place: a write in place that fails
// half-way, or is killed, leaves a file cut short.
WriteResult replaceDefinitions(const DefinitionsFile &read, const QList<QByteArrayView> &pieces)
{
    // A file whose owner may not write it is read-only to the user, even when
    // the process (an administrator, root) could replace it anyway.
    if (!QFileInfo(read.target).permissions().testFlag(QFileDevice::WriteOwner))
        return {WriteFailure::NoPermission, {}};

    QSaveFile file(read.target);
    file.setDirectWriteFallback(false);
    // Unbuffered: QSaveFile misses an error in the flush of its write buffer
    // and commits a file cut short when the disk fills up. Written unbuffered,
    // every failed or short write is seen here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failedWith(platform::lastError(), file);
    if (!writePieces(file, pieces)) {
        const WriteResult failed = failedWith(platform::lastError(), file);
        file.cancelWriting();
        return failed;
    }
    platform::keepOwner(file.handle(), read.target);
    if (!unchangedSinceRead(read)) {
        file.cancelWriting();
        return {WriteFailure::ChangedMeanwhile, {}};
    }
    if (!file.commit())
        return failedWith(platform::lastError(), file);
    return {};
}

QString successReport(const ReportSlots &reportSlots)
{
    QString report = QStringLiteral("В игру успешно добавлены :\n");
    for (const QString &label : reportSlots)
        report += label;
    return report;
}

AddOutcome addVehicles(const QString &path, Selection selected, ReportSlots &reportSlots)
{
    using Status = AddOutcome::Status;
    const std::optional<DefinitionsFile> read = readDefinitions(path);
    if (!read)
        return {Status::FileNotFound, {}, -1, {}};

    const PatchResult patch = patchDefinitions(read->content, selected);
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
        const WriteResult written = replaceDefinitions(*read, patch.pieces);
        if (!written.succeeded())
            return {Status::NotWritten, {}, -1, written};
    }

    for (const VehicleEntry &entry : vehicleTable()) {
        if (selected.test(static_cast<std::size_t>(entry.index)))
            reportSlots[static_cast<std::size_t>(entry.index)] = reportLabelOf(entry);
    }
    return {Status::Added, successReport(reportSlots), -1, {}};
}

} // namespace velmora
