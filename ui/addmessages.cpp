#include "addmessages.h"

namespace velmora {

namespace {

QString reasonFor(const WriteResult &write)
{
    switch (write.failure) {
    case WriteFailure::NoPermission:
        return QStringLiteral("нет прав на запись");
    case WriteFailure::NoSpace:
        return QStringLiteral("на диске нет места");
    case WriteFailure::ReadOnlyMedium:
        return QStringLiteral("диск доступен только для чтения");
    case WriteFailure::ChangedMeanwhile:
        return QStringLiteral("файл изменён другой программой");
    case WriteFailure::Busy:
        return QStringLiteral("файл занят другой программой");
    case WriteFailure::Gone:
        return QStringLiteral("файл удалён или перемещён другой программой");
    case WriteFailure::NameTooLong:
        return QStringLiteral("слишком длинный путь к файлу");
    case WriteFailure::None:
    case WriteFailure::Other:
        break;
    }
    return write.systemError;
}

} // namespace

QString messageFor(const AddOutcome &outcome)
{
    switch (outcome.status) {
    case AddOutcome::Status::Added:
        return outcome.report;
    case AddOutcome::Status::FileNotFound:
        break;
    case AddOutcome::Status::LineDiffers:
        return QStringLiteral("Ошибка! Строка машины %1 в файле отличается от стандартной.\n"
                              "Файл не изменён.")
            .arg(reportLabelOf(vehicleEntry(static_cast<std::size_t>(outcome.failedIndex)))
                     .trimmed());
    case AddOutcome::Status::NotWritten:
        return QStringLiteral("Ошибка! Не удалось записать файл: %1.\nФайл не изменён.")
            .arg(reasonFor(outcome.write));
    }
    return QStringLiteral("Ошибка! Файл не найден! ");
}

} // namespace velmora
