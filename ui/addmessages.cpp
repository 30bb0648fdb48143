/*
 * Words the outcome of an Add or a restore as the Russian text of its box. Each messageFor()
 * switches on the outcome's status, and both go through notWritten() and reasonFor() for a failed
 * write, so the same cause reads the same in either box. Vehicles are listed by namesOf(). Nothing
 * is kept between calls: each text comes from the arguments and the vehicle table alone.
 */
#include "addmessages.h"

#include <QStringList>

namespace velmora {

namespace {

QString reasonFor(const WriteResult &write)
{
    switch (write.failure) {
    case WriteFailure::ReadOnlyFile:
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
    // These two have no wording here, so the box quotes the system's own error text. With no
    // default label, a compiler that checks enum switches can point here when a WriteFailure is
    // added.
    case WriteFailure::None:
    case WriteFailure::Other:
        break;
    }
    return write.systemError;
}

QString notWritten(const WriteResult &write)
{
    return QStringLiteral("Ошибка! Не удалось записать файл: %1.\nФайл не изменён.")
        .arg(reasonFor(write));
}

// "Stretch, Bus": the vehicles' names as the report spells them.
QString namesOf(Selection vehicles)
{
    // The names follow the table's order, and an empty selection gives an empty string.
    QStringList names;
    for (const VehicleEntry &entry : vehicleTable()) {
        // The bit tested is the entry's own index, not its position in this loop.
        if (vehicles.test(std::size_t(entry.index)))
            names << reportLabelOf(entry).trimmed();
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

QString messageFor(const RestoreOutcome &outcome)
{
    using Status = RestoreOutcome::Status;
    // The two outcomes that are not errors break and may gain a line below; the errors return at
    // once.
    QString text;
    switch (outcome.status) {
    case Status::Restored:
        text = QStringLiteral("Восстановлены исходные строки машин:\n") + namesOf(outcome.restored);
        break;
    case Status::NothingToRestore:
        text = QStringLiteral("Строки машин уже совпадают с копией.\nФайл не изменён.");
        break;
    case Status::FileNotFound:
        return QStringLiteral("Ошибка! Файл не найден! ");
    case Status::NoBackup:
        return QStringLiteral("Ошибка! Копия файла не найдена или не читается.\nФайл не изменён.");
    case Status::NotWritten:
        return notWritten(outcome.write);
    }
    // With Stretch restored and Bus left alone the text has three lines: the heading, "Stretch",
    // and this one ending in "Bus".
    if (outcome.leftAlone.any())
        text += QStringLiteral("\nВ копии нет строк машин (оставлены как есть): ") +
                namesOf(outcome.leftAlone);
    return text;
}

QString restoreQuestion()
{
    // The number of vehicles is spelt out in the text, not counted from vehicleTable(), so the two
    // must be changed together.
    return QStringLiteral("Вернуть строки восьми машин такими, какими они были в копии файла?\n"
                          "Остальные строки файла не изменятся.");
}

QString elevationQuestion()
{
    return QStringLiteral("Запустить Velmora от имени администратора?");
}

QString virtualStoreLine(const QString &copy)
{
    return QStringLiteral("Изменена копия файла, которую читает игра: %1").arg(copy);
}

QString messageFor(const AddOutcome &outcome)
{
    switch (outcome.status) {
    case AddOutcome::Status::Added:
        return outcome.report;
    // Leaves the switch for the return at the end, which also gives a status outside the enum a
    // text.
    case AddOutcome::Status::FileNotFound:
        break;
    // failedIndex must hold a real table index here: the cast would turn a negative one into a
    // huge number.
    case AddOutcome::Status::LineDiffers:
        return QStringLiteral("Ошибка! Строка машины %1 в файле отличается от стандартной.\n"
                              "Файл не изменён.")
            .arg(reportLabelOf(vehicleEntry(static_cast<std::size_t>(outcome.failedIndex)))
                     .trimmed());
    case AddOutcome::Status::NotWritten:
        // Here the write that failed is the backup's, so its reason is put after words about the
        // copy.
        if (outcome.backupNotWritten)
            return QStringLiteral("Ошибка! Не удалось сохранить копию файла: %1.\nФайл не изменён.")
                .arg(reasonFor(outcome.write));
        return notWritten(outcome.write);
    }
    return QStringLiteral("Ошибка! Файл не найден! ");
}

} // namespace velmora
