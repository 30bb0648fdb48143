#include "addoperation.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

} // namespace

// Only regular files are read: opening a FIFO would block, and a device has
// no end to read to.
std::optional<QByteArray> readDefinitions(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > MaximumFileSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

// QSaveFile writes beside the file and renames over it, so the file is always
// either the old content or the new. Writing to the resolved path keeps a
// symbolic link a link, pointing at its patched target.
bool writeDefinitions(const QString &path, const QList<QByteArrayView> &pieces)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;

    // A file whose owner may not write it is read-only to the user, even when
    // the process (an administrator, root) could replace it anyway.
    if (!QFileInfo(target).permissions().testFlag(QFileDevice::WriteOwner))
        return false;

    QSaveFile file(target);
    file.setDirectWriteFallback(true);
    // Unbuffered: QSaveFile misses an error in the flush of its write buffer
    // and commits a file cut short when the disk fills up. Written unbuffered,
    // every failed or short write is seen here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (!writePieces(file, pieces)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString successReport(const ReportSlots &reportSlots)
{
    QString report = QStringLiteral("В игру успешно добавлены :\n");
    for (const QString &label : reportSlots)
        report += label;
    return report;
}

QString fileNotFoundMessage()
{
    return QStringLiteral("Ошибка! Файл не найден! ");
}

QString lineDiffersMessage(const VehicleEntry &entry)
{
    const QString name = reportLabelOf(entry).trimmed();
    return QStringLiteral("Ошибка! Строка машины %1 в файле отличается от стандартной.\n"
                          "Файл не изменён.")
        .arg(name);
}

AddOutcome addVehicles(const QString &path, Selection selected, ReportSlots &reportSlots)
{
    const std::optional<QByteArray> original = readDefinitions(path);
    if (!original)
        return {false, fileNotFoundMessage()};

    const PatchResult patch = patchDefinitions(*original, selected);
    switch (patch.status) {
    case PatchResult::Status::KeyMissing:
        return {false, fileNotFoundMessage()};
    case PatchResult::Status::LineDiffers:
        return {false,
                lineDiffersMessage(vehicleEntry(static_cast<std::size_t>(patch.failedIndex)))};
    case PatchResult::Status::Patched:
        break;
    }

    // Nothing to change (no box ticked, or every vehicle already in): leave the
    // file untouched rather than rewrite the same bytes.
    if (patch.changed && !writeDefinitions(path, patch.pieces))
        return {false, fileNotFoundMessage()};

    for (const VehicleEntry &entry : vehicleTable()) {
        if (selected.test(static_cast<std::size_t>(entry.index)))
            reportSlots[static_cast<std::size_t>(entry.index)] = reportLabelOf(entry);
    }
    return {true, successReport(reportSlots)};
}

} // namespace velmora
