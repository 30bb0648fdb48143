/*
 * Turns the outcomes of an Add and of a restore into the texts the user reads, in the language
 * installed at the moment of the call. Each messageFor switches on the outcome's status: failures
 * mostly return a single text, while successes put a report together and hang tails on it. A tail
 * function returns an empty string when it has nothing to tell, so the tails are chained without
 * checks. Why a write failed is worded by reasonFor, and notWritten adds what became of the file.
 * Slots filled by noteAdded carry the vehicles from one Add to the next report.
 */
#include "addmessages.h"

#include "vehicletexts.h"
#include "write/backuprecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace velmora {

// The translation's context of this file's texts.
struct AddMessages {
    // Gives free functions a tr() whose context is the struct's name. The QT_TRANSLATE_NOOP texts
    // further down spell out the same context, so a new name here has to be carried over there and
    // into the translations, or the texts would no longer be found.
    Q_DECLARE_TR_FUNCTIONS(AddMessages)
};

// Gives a phrase without a capital or a full stop, because callers set it into a sentence of their
// own. name is used for IsFolder alone. What write.measure means depends on the failure: a size in
// bytes for TooLarge, the width of the encoding for WideText.
QString reasonFor(const WriteResult &write, const QString &name)
{
    switch (write.failure) {
    case WriteFailure::ReadOnlyFile:
        return AddMessages::tr("файл только для чтения");
    case WriteFailure::NoPermission:
        return AddMessages::tr("нет прав на запись");
    case WriteFailure::NoSpace:
        return AddMessages::tr("на диске нет места");
    case WriteFailure::ReadOnlyMedium:
        return AddMessages::tr("диск доступен только для чтения");
    case WriteFailure::ChangedMeanwhile:
        return AddMessages::tr("файл изменён другой программой");
    case WriteFailure::Busy:
        return AddMessages::tr("файл занят другой программой");
    case WriteFailure::Gone:
        return AddMessages::tr("файл удалён или перемещён другой программой");
    case WriteFailure::NameTooLong:
        return AddMessages::tr("слишком длинный путь к файлу");
    case WriteFailure::BackupNotAFile:
        return AddMessages::tr("на месте копии лежит не файл");
    case WriteFailure::DriveGone:
        return AddMessages::tr("диск отключён или не отвечает");
    case WriteFailure::DiskError:
        return AddMessages::tr("ошибка чтения или записи на диске");
    case WriteFailure::TooManyFiles:
        return AddMessages::tr("слишком много открытых файлов");
    case WriteFailure::NoLock:
        return AddMessages::tr("диск не даёт заблокировать файл от других копий Velmora");
    case WriteFailure::BackupMismatch:
        return AddMessages::tr("копия на диске не совпала с файлом");
    case WriteFailure::IsFolder:
        return AddMessages::tr("%1 — это папка, а не файл").arg(name);
    case WriteFailure::NotRegularFile:
        return AddMessages::tr("это не обычный файл");
    case WriteFailure::LinkLoop:
        return AddMessages::tr("ссылка указывает сама на себя");
    case WriteFailure::TooLarge:
        // Half a megabyte is added before the division, which rounds to the nearest megabyte
        // instead of down. A file of 19.5 MB, 20447232 bytes, is told as 20, one of 19.4 MB as 19.
        return AddMessages::tr("файл слишком большой для файла игры (%1 МБ)")
            .arg((write.measure + 512 * 1024) / (1024 * 1024));
    case WriteFailure::WideText:
        // 32 stands for UTF-32; any other measure is told as UTF-16.
        return AddMessages::tr("файл в кодировке %1, а игра читает только однобайтовый текст")
            .arg(write.measure == 32 ? QStringLiteral("UTF-32") : QStringLiteral("UTF-16"));
    case WriteFailure::LockIsFolder:
        return AddMessages::tr("на месте файла блокировки .velmora-lock лежит папка: удалите её");
    case WriteFailure::SystemBusy:
        return AddMessages::tr("файл или папка заняты системой: например, к ним подключён диск");
    case WriteFailure::RunningProgram:
        return AddMessages::tr("файл занят: это программа, которая сейчас запущена");
    case WriteFailure::InvalidName:
        return AddMessages::tr("в пути к файлу есть знаки, которых диск не допускает");
    case WriteFailure::AlreadyExists:
        return AddMessages::tr("другая программа только что создала файл с тем же именем");
    case WriteFailure::NoMemory:
        return AddMessages::tr("системе не хватает памяти");
    case WriteFailure::NotSupported:
        return AddMessages::tr("диск не поддерживает нужное действие");
    // These two have no wording of their own and go on to the system's code below. The switch has
    // no default, so a compiler that checks enum switches can point out a failure added without a
    // text.
    case WriteFailure::None:
    case WriteFailure::Other:
        break;
    }
    // Only a code no text here names: the system's own words, after its number.
    if (write.systemError.isEmpty())
        return AddMessages::tr("системная ошибка %1").arg(write.systemCode);
    // The system's words go in last. Put in first, a percent sign with a digit in them could be
    // taken for a place to fill.
    return AddMessages::tr("системная ошибка %1: %2").arg(write.systemCode).arg(write.systemError);
}

namespace {

QString nameOf(const QString &file)
{
    // With no path known, the game's usual name is used, so that a message still has a file to
    // speak of.
    return file.isEmpty() ? QStringLiteral("default.ide") : QFileInfo(file).fileName();
}

// What the disk holds after the failure, as looked at then. The copy is
// named as the way back only where a whole one lies beside the file.
QString notWritten(const WriteResult &write, const QString &file, bool copyWhole)
{
    const QString name = nameOf(file);
    // Ends in a line break because each way out of the function puts a text on the state of the
    // file behind it.
    const QString failed =
        AddMessages::tr("Ошибка! Не удалось записать файл: %1.\n").arg(reasonFor(write, name));
    // Without a path the copy's name is derived from the default name, so that both names in a
    // message belong together.
    const QString backup = nameOf(backupPathOf(file.isEmpty() ? name : file));
    // An unchanged file leaves the switch for the short text at the end. Missing, damaged and
    // unseen files each have two texts, chosen by copyWhole: the advice to restore would lead
    // nowhere if there were no whole copy to restore from.
    switch (write.file) {
    case FileAfter::Unchanged:
    case FileAfter::Replaced: // reported as written, not here
        break;
    case FileAfter::Missing:
        if (!copyWhole)
            return failed +
                   AddMessages::tr("Файла %1 больше нет, а целой копии %2 рядом с ним нет.")
                       .arg(name, backup);
        // Both names are handed to one arg call, which fills the places in a single pass. With two
        // calls in a row, a file name that itself contains "%2" would be filled in as well.
        return failed + AddMessages::tr("Файла %1 больше нет.\nИсходный файл сохранён в копии %2: "
                                        "«Файл» > «Восстановить исходный файл» вернёт его.")
                            .arg(name, backup);
    case FileAfter::Damaged:
        if (!copyWhole)
            return failed + AddMessages::tr("Файл %1 повреждён: проверьте диск (chkdsk в Windows, "
                                            "fsck в Linux). Целой копии %2 рядом с ним нет.")
                                .arg(name, backup);
        return failed + AddMessages::tr("Файл %1 повреждён: проверьте диск (chkdsk в Windows, fsck "
                                        "в Linux) и верните файл из копии %2: «Файл» > "
                                        "«Восстановить исходный файл».")
                            .arg(name, backup);
    // Here nothing is known about the file, so the text asks for a look at it first and offers the
    // restore just for the case that it is gone.
    case FileAfter::Unseen:
        if (!copyWhole)
            return failed +
                   AddMessages::tr("Неизвестно, что теперь в файле %1: подключите диск снова и "
                                   "проверьте файл в Velmora.\nЦелой копии %2 на диске нет.")
                       .arg(name, backup);
        return failed +
               AddMessages::tr("Неизвестно, что теперь в файле %1: подключите диск снова и "
                               "проверьте файл в Velmora.\nЕсли файла %1 нет, «Файл» > "
                               "«Восстановить исходный файл» вернёт исходный из копии %2.")
                   .arg(name, backup);
    }
    return failed + AddMessages::tr("Файл не изменён.");
}

// The line that ends a success report where the drive failed once the file
// was whole.
QString failedAfterTheWrite(const WriteResult &write)
{
    // An empty result lets callers append this to any success. The text brings its own line break.
    if (write.succeeded())
        return {};
    return AddMessages::tr("\nФайл записан целиком, но после записи диск дал сбой: %1.")
        .arg(reasonFor(write));
}

// "Stretch, Bus": the vehicles' names as the report spells them.
QString namesOf(Selection vehicles)
{
    QStringList names;
    // The names come in table order, not in the order of ticking: a selection of 2 and 0 gives
    // "Stretch, Bus". An empty selection gives an empty string.
    for (const VehicleEntry &entry : vehicleTable()) {
        if (vehicles.test(std::size_t(entry.index)))
            names << vehicleName(entry);
    }
    return names.join(QStringLiteral(", "));
}

// Files named in a report, one to a line where there are several, so that
// no report grows wider than its longest path.
QString filesList(const QStringList &files)
{
    return files.join(u'\n');
}

// The end of a report where Mod Loader gives the game the vehicles from
// other files than the one written.
QString modLoaderTail(const ModLoaderFiles &modLoader)
{
    if (modLoader.files.isEmpty())
        return {};
    // The two texts differ in one verb: the vehicles may come from these files where the look at
    // Mod Loader was unsure, and will come from them otherwise. Two line breaks set the tail off
    // as a paragraph of its own.
    return (modLoader.unsure
                ? AddMessages::tr("\n\nMod Loader: в игре эти машины могут взяться из %1.")
                : AddMessages::tr("\n\nMod Loader: в игре эти машины возьмутся из %1."))
        .arg(filesList(modLoader.files));
}

// The end of a report where IDE files the game reads later set some of the
// vehicles again.
QString laterFilesTail(const QStringList &files)
{
    if (files.isEmpty())
        return {};
    return AddMessages::tr("\n\nИгра возьмёт эти машины из %1: там их строки читаются позже.")
        .arg(filesList(files));
}

// The end of an Add's report where the look at the other IDE files stopped
// at its bound: the classes' counts lack what it did not read.
QString stoppedTail(const QString &file)
{
    // An empty name means that the look did not stop early, and the report needs no such note.
    if (file.isEmpty())
        return {};
    return AddMessages::tr("\n\nVelmora прочла не все файлы IDE игры: больше 16 МБ. Она "
                           "остановилась на %1, и машины в нём и после него не посчитаны.")
        .arg(file);
}

// The end of an Add's report where classes the game overruns stayed so.
QString pastTheLimitTail(const QList<ClassCount> &classes)
{
    // One line for each class, for example 27 models where the game holds 25. The blank line
    // before them is added just when there is a class to tell of, so an empty list leaves the
    // report as it is.
    QStringList lines;
    for (const ClassCount &count : classes)
        lines << AddMessages::tr("В классе %1 уже %2 машин, а игра держит не больше %3.")
                     .arg(QString::fromLatin1(count.trafficClass))
                     .arg(count.models)
                     .arg(MostModelsOfAClass);
    return lines.isEmpty() ? QString() : QStringLiteral("\n\n") + lines.join(u'\n');
}

// Used by both messageFor functions, as is definitiveEditionError, so that an Add and a restore
// turn such a file down in the same words.
QString otherGameMessage()
{
    return AddMessages::tr("Ошибка! Это файл default.ide другой игры, не GTA: Vice City.\n"
                           "Файл не изменён.");
}

QString definitiveEditionError()
{
    return AddMessages::tr("Ошибка! Это GTA: Vice City – Definitive Edition: машины в ней хранятся "
                           "не в файле default.ide, и Velmora её не меняет.");
}

} // namespace

// Statuses that concern the file or its copy as a whole return from the switch. The three that
// come from looking at the vehicles' lines leave it and get a report grouped by what happened to
// each line.
QString messageFor(const RestoreOutcome &outcome)
{
    using Status = RestoreOutcome::Status;
    switch (outcome.status) {
    case Status::Restored:
    case Status::NothingToRestore:
    case Status::NothingRestorable:
        break;
    case Status::FileNotFound:
        return AddMessages::tr("Ошибка! Файл не найден! ");
    case Status::DefinitiveEdition:
        return definitiveEditionError();
    case Status::FileUnreadable:
        return AddMessages::tr("Ошибка! Файл не читается.\nФайл не изменён.");
    case Status::FileEmpty:
        return AddMessages::tr("Ошибка! Файл пуст.\nФайл не изменён.");
    case Status::OtherGame:
        return otherGameMessage();
    case Status::NoBackup:
        return AddMessages::tr("Ошибка! Копия файла не найдена или не читается.\nФайл не изменён.");
    case Status::BackupEmpty:
        return AddMessages::tr("Ошибка! Копия файла пуста.\nФайл не изменён.");
    case Status::BackupNoLines:
        return AddMessages::tr("Ошибка! В копии файла нет строк машин.\nФайл не изменён.");
    case Status::BackupDamaged:
        return AddMessages::tr("Ошибка! Копия файла повреждена: она не такая, какой Velmora её "
                               "сохранила.\nФайл не изменён.");
    case Status::NotBroughtBack: {
        // The restore itself is what failed: the copy is taken by hand.
        const QString name = nameOf(outcome.file);
        // The user has to find this folder by hand, so its path is shown with the separators of
        // the system. The copy and the file are named without a folder, as both lie in it.
        return AddMessages::tr("Ошибка! Не удалось вернуть файл: %1.\nКопия цела: скопируйте %2 "
                               "из папки %3 под именем %4, когда диск это позволит.")
            .arg(reasonFor(outcome.write, name), nameOf(backupPathOf(outcome.file)),
                 QDir::toNativeSeparators(QFileInfo(outcome.file).path()), name);
    }
    case Status::NotWritten:
        return notWritten(outcome.write, outcome.file, outcome.copyWhole);
    // The record's path is derived from the copy's and the copy's from the file's, so the steps
    // have to be nested in this order.
    case Status::RecordDamaged:
        return AddMessages::tr("Ошибка! Запись о копии %1 повреждена, поэтому Velmora не может "
                               "проверить копию.\nФайл не изменён.")
            .arg(nameOf(recordPathOf(backupPathOf(outcome.file))));
    // outcome.write holds the reason why the copy could not be read, although nothing was written.
    // That lets reasonFor serve here too.
    case Status::BackupUnread:
        return AddMessages::tr("Ошибка! Не удалось прочитать копию %1: %2.\nФайл не изменён.")
            .arg(nameOf(backupPathOf(outcome.file)), reasonFor(outcome.write));
    // Says as an error what unvouchedCopyQuestion asks as a question: without a record there is
    // nothing to check the copy against.
    case Status::CopyUnvouched:
        return AddMessages::tr("Ошибка! Копию %1 нельзя проверить: о ней нет записи.\n"
                               "Файл не изменён.")
            .arg(nameOf(backupPathOf(outcome.file)));
    // Here and for BroughtBack the whole file was put back, so no vehicles are listed. The drive
    // may still have failed once the file was whole, hence the tail.
    case Status::Repaired:
        return AddMessages::tr("Файл %1 повреждён, и Velmora вернула его из копии %2: он такой, "
                               "каким был до первого изменения Velmora.")
                   .arg(nameOf(outcome.file), nameOf(backupPathOf(outcome.file))) +
               failedAfterTheWrite(outcome.write);
    case Status::BroughtBack:
        return AddMessages::tr("Файл %1 возвращён из копии %2: он такой, каким был до первого "
                               "изменения Velmora.")
                   .arg(nameOf(outcome.file), nameOf(backupPathOf(outcome.file))) +
               failedAfterTheWrite(outcome.write);
    }

    // One line per group, in this order, each naming its vehicles as %1.
    static const std::pair<LineRestore, const char *> groups[] = {
        {LineRestore::LineBack,
         QT_TRANSLATE_NOOP("AddMessages", "Восстановлены исходные строки машин: %1")},
        {LineRestore::ClassBack,
         QT_TRANSLATE_NOOP("AddMessages",
                           "Возвращён только класс (другие изменения сохранены): %1")},
        {LineRestore::OtherClass,
         QT_TRANSLATE_NOOP("AddMessages",
                           "Класс машин изменён другой программой (оставлены как есть): %1")},
        {LineRestore::NotInBackup,
         QT_TRANSLATE_NOOP("AddMessages", "В копии нет строк машин (оставлены как есть): %1")},
        {LineRestore::CutInBackup,
         QT_TRANSLATE_NOOP(
             "AddMessages",
             "В копии строки машин обрезаны или повреждены (оставлены как есть): %1")},
        {LineRestore::NotInFile,
         QT_TRANSLATE_NOOP("AddMessages", "В файле нет строк машин (не восстановлены): %1")},
        {LineRestore::DamagedInFile,
         QT_TRANSLATE_NOOP("AddMessages",
                           "В файле строки машин повреждены (оставлены как есть): %1")},
        {LineRestore::TooLong,
         QT_TRANSLATE_NOOP(
             "AddMessages",
             "Строки машин стали бы длиннее, чем читает игра (оставлены как есть): %1")},
    };
    // The lines come in a fixed order: a heading, the groups, a closing line. Restored has no
    // heading, as its groups already say what was done.
    QStringList lines;
    if (outcome.status == Status::NothingToRestore) {
        // Where another program's class stays, the lines differ from the copy.
        lines << (outcome.vehiclesWith(LineRestore::OtherClass).any()
                      ? AddMessages::tr("Изменений Velmora в строках машин не осталось.\n"
                                        "Файл не изменён.")
                      : AddMessages::tr("Строки машин уже совпадают с копией.\nФайл не изменён."));
    }
    // The error opens the list and the unchanged file closes it further down, so that the groups
    // between them read as the reasons.
    if (outcome.status == Status::NothingRestorable)
        lines << AddMessages::tr("Ошибка! Строки машин не восстановлены.");
    // The headers in the table are merely marked for translation, because the table is built once
    // and kept. tr looks them up here at each call, so they follow a later change of language.
    for (const auto &[what, header] : groups) {
        // A group without vehicles is left out. A result that has no row in the table is not told
        // at all, so a new LineRestore value that users should hear of needs a row there.
        const Selection vehicles = outcome.vehiclesWith(what);
        if (vehicles.any())
            lines << AddMessages::tr(header).arg(namesOf(vehicles));
    }
    if (outcome.status == Status::NothingRestorable)
        lines << AddMessages::tr("Файл не изменён.");
    // The note on the drive starts with one line break and stays with the lines above; the other
    // two tails start paragraphs of their own.
    return lines.join(u'\n') + failedAfterTheWrite(outcome.write) +
           modLoaderTail(outcome.modLoader) + laterFilesTail(outcome.laterFiles);
}

QString restoreQuestion(const QString &missingFile)
{
    // With a path, the question is about bringing the whole file back. An empty one means that the
    // file is there, and the question is about undoing changes in its lines.
    if (!missingFile.isEmpty()) {
        return AddMessages::tr("Вернуть файл %1 из копии %2, сделанной Velmora до первого "
                               "изменения?")
            .arg(nameOf(missingFile), nameOf(backupPathOf(missingFile)));
    }
    return AddMessages::tr("Отменить изменения Velmora в строках восьми машин по копии файла?\n"
                           "Изменения других программ и остальные строки файла сохранятся.");
}

QString unvouchedCopyQuestion(const QString &file)
{
    return AddMessages::tr("Копию %1 нельзя проверить: о ней нет записи. Вернуть файл из неё?")
        .arg(nameOf(backupPathOf(file)));
}

QString missingFileHint(const QString &file)
{
    // The text states that a copy lies beside the missing file. Nothing is looked up here, so the
    // caller has to have found one.
    return AddMessages::tr("Файла %1 нет, но рядом лежит его копия %2, сделанная Velmora: "
                           "«Файл» > «Восстановить исходный файл» вернёт его.")
        .arg(nameOf(file), nameOf(backupPathOf(file)));
}

QString elevationQuestion()
{
    return AddMessages::tr("Запустить Velmora от имени администратора?");
}

QString virtualStoreLine(const QString &copy)
{
    // The path is shown just as it is handed in, separators included.
    return AddMessages::tr("Изменена копия файла, которую читает игра: %1").arg(copy);
}

QString modLoaderBoxHint()
{
    return AddMessages::tr("Mod Loader: игра читает этот файл вместо data\\default.ide.");
}

QString gameRunningLine()
{
    return AddMessages::tr("Игра запущена: изменения вступят в силу после её перезапуска.");
}

// Brings the slots up to date after an Add. A selected vehicle gets its label whatever its state,
// so this belongs after an Add that went through. Another one keeps its slot as long as its line
// is in traffic: after an Add of Stretch and then one of Bus, both are noted. A vehicle in traffic
// that no Add has noted stays unnoted.
void noteAdded(ReportSlots &reportSlots, Selection selected, const AddOutcome &outcome)
{
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto index = static_cast<std::size_t>(entry.index);
        if (selected.test(index))
            reportSlots[index] = reportLabelOf(entry);
        else if (outcome.states[index] != LineState::InTraffic)
            reportSlots[index].clear();
    }
}

// Each vehicle named in the language the window speaks now, which may not
// be the one it spoke at the Add that filled its slot.
QString successReport(const ReportSlots &reportSlots)
{
    // A slot serves as a mere flag here, and the text in it is not used. The labels bring their
    // own separators, so they are joined as they are: Stretch and Bus give "Stretch Bus".
    QString labels;
    for (const VehicleEntry &entry : vehicleTable()) {
        if (!reportSlots[std::size_t(entry.index)].isEmpty())
            labels += reportLabelOf(entry);
    }
    return AddMessages::tr("В игру успешно добавлены :\n%1").arg(labels);
}

// The slots are read for a successful Add and for nothing else. They must have been through
// noteAdded by then, or the report would lack the vehicles just added.
QString messageFor(const AddOutcome &outcome, const ReportSlots &reportSlots)
{
    // The lookup waits until a status that concerns one vehicle calls for it. failedIndex has to
    // be a valid index by then: the cast to unsigned would turn -1 into a huge one.
    const auto failedName = [&outcome] {
        return vehicleName(vehicleEntry(static_cast<std::size_t>(outcome.failedIndex)));
    };
    switch (outcome.status) {
    // Classes past the limit are a mere note at the end of a success here. Where the Add itself
    // would push a class over, the status is ClassesFull and nothing is written.
    case AddOutcome::Status::Added:
        return successReport(reportSlots) + failedAfterTheWrite(outcome.write) +
               modLoaderTail(outcome.modLoader) + laterFilesTail(outcome.laterFiles) +
               stoppedTail(outcome.otherFilesStoppedAt) + pastTheLimitTail(outcome.pastTheLimit);
    // Leaves the switch for the last line of the function, so that there is a text to return even
    // for a status without a case.
    case AddOutcome::Status::FileNotFound:
        break;
    case AddOutcome::Status::DefinitiveEdition:
        return definitiveEditionError();
    case AddOutcome::Status::LineMissing:
        return AddMessages::tr("Ошибка! В файле нет строки машины %1.\nФайл не изменён.")
            .arg(failedName());
    case AddOutcome::Status::LineDiffers:
        return AddMessages::tr("Ошибка! Строка машины %1 в файле отличается от стандартной.\n"
                               "Файл не изменён.")
            .arg(failedName());
    case AddOutcome::Status::OtherGame:
        return otherGameMessage();
    // An entry holds the count the class would have reached and the vehicles that bring it there.
    // With 24 normal models and Patriot and Bus ticked, the text tells of 26 against 25 and names
    // those two as the ones to untick.
    case AddOutcome::Status::ClassesFull: {
        QStringList lines;
        for (const ClassCount &count : outcome.overLimit)
            lines << AddMessages::tr("Ошибка! В игре не больше %1 машин одного класса, а в классе "
                                     "%2 их стало бы %3.\nСнимите флажки у машин этого класса: "
                                     "%4.")
                         .arg(MostModelsOfAClass)
                         .arg(QString::fromLatin1(count.trafficClass))
                         .arg(count.models)
                         .arg(namesOf(count.vehicles));
        // Each class's error, and once what became of the file.
        return AddMessages::tr("%1\nФайл не изменён.").arg(lines.join(u'\n'));
    }
    case AddOutcome::Status::NotWritten:
        // When the copy could not be saved, the text says outright that the file is unchanged, so
        // notWritten with its look at the file's state is not needed.
        if (outcome.backupNotWritten)
            return AddMessages::tr(
                       "Ошибка! Не удалось сохранить копию файла: %1.\nФайл не изменён.")
                .arg(reasonFor(outcome.write));
        return notWritten(outcome.write, outcome.file, outcome.copyWhole);
    }
    return AddMessages::tr("Ошибка! Файл не найден! ");
}

} // namespace velmora
