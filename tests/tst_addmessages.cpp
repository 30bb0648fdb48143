/*
 * Checks the exact wording the program shows or prints after adding vehicles to traffic or
 * restoring their lines, in Russian and in English. Most tests are table driven: a function ending
 * in _data fills rows with a made-up outcome and its expected text, and its partner passes the
 * outcome to messageFor or addReport and compares the whole string. A few tests get their failure
 * from systemFailure, createNewFile or addVehicles instead. The installed language is state shared
 * by the whole process: initTestCase sets Russian, and a test that switches to English puts
 * Russian back through a scope guard, since the tests after it compare Russian texts.
 */
#include "addmessages.h"
#include "controltexts.h"
#include "fixture.h"
#include "infoboxes.h"
#include "language.h"
#include "vehicletexts.h"
#include "windowtexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#endif

using namespace velmora;

// QTest::addColumn and QFETCH carry values through Qt's metatype system, so a type used as a
// column is declared here, at global scope and ahead of the functions that use it.
Q_DECLARE_METATYPE(AddOutcome)
Q_DECLARE_METATYPE(AddedVehicles)

class TestAddMessages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the other tests, which then run in the order declared
    // here. A slot whose name ends in _data is not a test itself: it runs before its namesake to
    // supply the rows, so the two names must stay in step.
    void initTestCase();
    void textOfEachOutcome_data();
    void textOfEachOutcome();
    void systemsTextSurvivesQtsRussian();
    void eachCodeTheSystemGivesItsText_data();
    void eachCodeTheSystemGivesItsText();
    void aNameTakenMeanwhileIsTold();
    void aNameWindowsRefusesIsTold();
    void textOfEachRestore_data();
    void textOfEachRestore();
    void englishTexts_data();
    void englishTexts();
    void noRussianLeftInEnglish();
    void reportOfEachFrontEnd_data();
    void reportOfEachFrontEnd();
    void pluralFormsInEachLanguage_data();
    void pluralFormsInEachLanguage();
};

// These follow the class because its declaration names none of them; they only have to stand
// before the functions below that use them as columns.
Q_DECLARE_METATYPE(RestoreOutcome)
Q_DECLARE_METATYPE(AddDone)
Q_DECLARE_METATYPE(ReportForm)
Q_DECLARE_METATYPE(Language)
using TextOf = std::function<QString()>;
// Columns of this type hold a text still to be built, so one row can be evaluated under both
// languages.
Q_DECLARE_METATYPE(TextOf)

// With Qt's Russian loaded, as the program runs: a message must not depend on Qt's texts.
void TestAddMessages::initTestCase()
{
    // If this fails, Qt Test runs none of the test functions, which spares a long list of
    // mismatches that share one cause.
    QVERIFY(installLanguage(*QCoreApplication::instance(), Language::Russian));
    // Shows that Qt's own catalogue is loaded too, not just the program's. Without this check
    // systemsTextSurvivesQtsRussian could pass with Qt's texts still in English and prove nothing.
    QVERIFY(QCoreApplication::translate("QIODevice", "Unknown error") !=
            QLatin1String("Unknown error"));
}

void TestAddMessages::textOfEachOutcome_data()
{
    using Status = AddOutcome::Status;
    // Each row must stream its values in the order of these columns and with exactly these types,
    // as Qt Test checks the type of every value against its column.
    QTest::addColumn<AddOutcome>("outcome");
    // Kept apart from the outcome because messageFor takes the vehicles to name as its second
    // argument. The failure rows pass an empty value.
    QTest::addColumn<AddedVehicles>("named");
    QTest::addColumn<QString>("text");

    // Makes the outcome of a failed write. The two values in braces fill the first members of the
    // write result by position, the failure and then the system's text; all else keeps its
    // default, so a row that needs more sets it afterwards.
    const auto notWritten = [](WriteFailure failure, const QString &systemError = {}) {
        return AddOutcome{.status = Status::NotWritten, .write = {failure, systemError}};
    };
    // The frame shared by the plain write failures: each row puts only its reason in place of %1.
    // The last sentence says the file is unchanged, so the rows where the file was lost, damaged
    // or replaced spell out their own text.
    const QString writeError =
        QStringLiteral("Ошибка! Не удалось записать файл: %1.\nФайл не изменён.");

    // The first member holds the vehicles just added, the second those already in traffic. Index 2
    // is Bus, as the expected texts show.
    const AddedVehicles bus{testing::selectionOf({2}), {}};
    // A default AddOutcome counts as success. The space before the colon and the one before Bus
    // belong to the expected text, since the comparison is exact.
    QTest::newRow("added") << AddOutcome{} << bus
                           << QStringLiteral("В игру успешно добавлены :\n Bus");
    // The backslashes are doubled only for the C++ literal; the message is to show the path as
    // given.
    const QString carPack =
        QStringLiteral("C:\\Games\\Vice City\\modloader\\Car Pack\\data\\default.ide");
    const QString trucks = QStringLiteral("C:\\Games\\Vice City\\modloader\\Trucks\\default.ide");
    // The flag after the list of paths picks the verb: false says the game will take the vehicles
    // from these files, true in the next row but one says it may. Several paths are separated by a
    // line feed, with the full stop after the last.
    AddOutcome mods{.modLoader = {{carPack, trucks}, false}};
    QTest::newRow("added, Mod Loader's mods decide")
        << mods << bus
        << QStringLiteral("В игру успешно добавлены :\n Bus\n\nMod Loader: в игре эти машины "
                          "возьмутся из %1\n%2.")
               .arg(carPack, trucks);
    AddOutcome mayMods{.modLoader = {{trucks}, true}};
    QTest::newRow("added, Mod Loader's mods may decide")
        << mayMods << bus
        << QStringLiteral("В игру успешно добавлены :\n Bus\n\nMod Loader: в игре эти машины "
                          "могут взяться из %1.")
               .arg(trucks);
    // The mod's path is filled in on purpose although the add failed. The expected text has no Mod
    // Loader paragraph, because where the game would take added vehicles from means nothing when
    // none were added.
    AddOutcome failedWithMods{
        .status = Status::LineMissing, .failedIndex = 7, .modLoader = {{trucks}, false}};
    QTest::newRow("a failure says nothing of Mod Loader")
        << failedWithMods << AddedVehicles{}
        << QStringLiteral("Ошибка! В файле нет строки машины Fbi Rancher.\nФайл не изменён.");
    // This text ends in a space and has no sentence about the file being unchanged, as there is no
    // file to speak of.
    QTest::newRow("not found, with its trailing space")
        << AddOutcome{.status = Status::FileNotFound} << AddedVehicles{}
        << QStringLiteral("Ошибка! Файл не найден! ");
    // Index 0 is a real vehicle, Stretch, so the message code must not treat zero as "no vehicle".
    QTest::newRow("Stretch's line differs")
        << AddOutcome{.status = Status::LineDiffers, .failedIndex = 0} << AddedVehicles{}
        << QStringLiteral("Ошибка! Строка машины Stretch в файле отличается от стандартной.\n"
                          "Файл не изменён.");
    // In the window's success list Ambulance begins a new line, as a row of
    // reportOfEachFrontEnd_data shows. Inside a sentence the same name has to appear without that
    // line break.
    QTest::newRow("Ambulance's line differs, without its line feed")
        << AddOutcome{.status = Status::LineDiffers, .failedIndex = 4} << AddedVehicles{}
        << QStringLiteral("Ошибка! Строка машины Ambulance в файле отличается от стандартной.\n"
                          "Файл не изменён.");
    QTest::newRow("the rancher's line is missing")
        << AddOutcome{.status = Status::LineMissing, .failedIndex = 7} << AddedVehicles{}
        << QStringLiteral("Ошибка! В файле нет строки машины Fbi Rancher.\nФайл не изменён.");
    // Each entry holds the class, the number of vehicles it would reach and the ticked vehicles to
    // blame. Here 26 is one more than the 25 the game keeps, so the text gives 26 and asks to
    // untick Bus.
    QTest::newRow("a class over the game's limit")
        << AddOutcome{.status = Status::ClassesFull,
                      .overLimit = {{"normal", 26, testing::selectionOf({2})}}}
        << AddedVehicles{}
        << QStringLiteral("Ошибка! В игре не больше 25 машин одного класса, а в классе normal их "
                          "стало бы 26.\nСнимите флажки у машин этого класса: Bus.\n"
                          "Файл не изменён.");
    // Each class gets its own error and its own list of vehicles: 27 for normal with Patriot and
    // Ambulance, 26 for moped with Pizza boy. The closing sentence about the unchanged file stands
    // once, after both.
    QTest::newRow("two classes over the game's limit, each with its vehicles")
        << AddOutcome{.status = Status::ClassesFull,
                      .overLimit = {{"normal", 27, testing::selectionOf({1, 4})},
                                    {"moped", 26, testing::selectionOf({6})}}}
        << AddedVehicles{}
        << QStringLiteral("Ошибка! В игре не больше 25 машин одного класса, а в классе normal их "
                          "стало бы 27.\nСнимите флажки у машин этого класса: Patriot, Ambulance.\n"
                          "Ошибка! В игре не больше 25 машин одного класса, а в классе moped их "
                          "стало бы 26.\nСнимите флажки у машин этого класса: Pizza boy.\n"
                          "Файл не изменён.");
    QTest::newRow("another game's file")
        << AddOutcome{.status = Status::OtherGame} << AddedVehicles{}
        << QStringLiteral("Ошибка! Это файл default.ide другой игры, не GTA: Vice City.\n"
                          "Файл не изменён.");
    // The add succeeded, yet another file read later has the last word on these vehicles, so the
    // success text stays and a note follows after a blank line.
    QTest::newRow("added, a later IDE file sets the vehicle again")
        << AddOutcome{.laterFiles = {"DATA\\MAPS\\BUSES.IDE"}} << bus
        << QStringLiteral("В игру успешно добавлены :\n Bus\n\nИгра возьмёт эти машины из "
                          "DATA\\MAPS\\BUSES.IDE: там их строки читаются позже.");
    // Fixes the order of the notes when all three apply: Mod Loader first, then the later IDE
    // files, then the classes past the limit. The two classes share one paragraph, a line each.
    // The initialisers follow the members' order of declaration, as C++ requires of designated
    // ones, so their order here is not the order of the text.
    QTest::newRow("added, later IDE files and a class past the limit, after Mod Loader's")
        << AddOutcome{.pastTheLimit = {{"normal", 27}, {"taxi", 30}},
                      .laterFiles = {"DATA\\MAPS\\A.IDE", "data\\b.ide"},
                      .modLoader = {{trucks}, false}}
        << bus
        << QStringLiteral("В игру успешно добавлены :\n Bus\n\nMod Loader: в игре эти машины "
                          "возьмутся из %1.\n\nИгра возьмёт эти машины из DATA\\MAPS\\A.IDE\n"
                          "data\\b.ide: там их строки читаются позже.\n\nВ классе normal уже 27 "
                          "машин, а игра держит не больше 25.\nВ классе taxi уже 30 машин, а игра "
                          "держит не больше 25.")
               .arg(trucks);
    // From here to the drive without locks, most rows pair one WriteFailure value with its
    // wording. A value that gains its own text needs a row here.
    QTest::newRow("no permission") << notWritten(WriteFailure::NoPermission) << AddedVehicles{}
                                   << writeError.arg(QStringLiteral("нет прав на запись"));
    QTest::newRow("no space") << notWritten(WriteFailure::NoSpace) << AddedVehicles{}
                              << writeError.arg(QStringLiteral("на диске нет места"));
    QTest::newRow("read-only medium")
        << notWritten(WriteFailure::ReadOnlyMedium) << AddedVehicles{}
        << writeError.arg(QStringLiteral("диск доступен только для чтения"));
    QTest::newRow("changed meanwhile")
        << notWritten(WriteFailure::ChangedMeanwhile) << AddedVehicles{}
        << writeError.arg(QStringLiteral("файл изменён другой программой"));
    QTest::newRow("busy") << notWritten(WriteFailure::Busy) << AddedVehicles{}
                          << writeError.arg(QStringLiteral("файл занят другой программой"));
    QTest::newRow("gone") << notWritten(WriteFailure::Gone) << AddedVehicles{}
                          << writeError.arg(
                                 QStringLiteral("файл удалён или перемещён другой программой"));
    QTest::newRow("name too long")
        << notWritten(WriteFailure::NameTooLong) << AddedVehicles{}
        << writeError.arg(QStringLiteral("слишком длинный путь к файлу"));
    // The flag changes the first sentence, not the reason: the text says the copy could not be
    // saved and then gives the same "no permission" reason as a failed write of the file itself.
    AddOutcome noBackup = notWritten(WriteFailure::NoPermission);
    noBackup.backupNotWritten = true;
    QTest::newRow("the backup could not be written")
        << noBackup << AddedVehicles{}
        << QStringLiteral("Ошибка! Не удалось сохранить копию файла: нет прав на запись.\n"
                          "Файл не изменён.");
    QTest::newRow("read-only file") << notWritten(WriteFailure::ReadOnlyFile) << AddedVehicles{}
                                    << writeError.arg(QStringLiteral("файл только для чтения"));
    // This reason speaks of the backup's own place, so the flag is set with it and the sentence is
    // about saving the copy.
    AddOutcome backupNotAFile = notWritten(WriteFailure::BackupNotAFile);
    backupNotAFile.backupNotWritten = true;
    QTest::newRow("something other than a file where the backup goes")
        << backupNotAFile << AddedVehicles{}
        << QStringLiteral("Ошибка! Не удалось сохранить копию файла: на месте копии лежит не "
                          "файл.\nФайл не изменён.");
    // The system's words are given as a literal here, so this row expects the same text on any
    // platform. systemsTextSurvivesQtsRussian does the same with words from the real system.
    AddOutcome other = notWritten(WriteFailure::Other, QStringLiteral("Protocol error"));
    // The code is a separate member that notWritten leaves at its default, so it is set by hand.
    // The text reads "71: Protocol error", code first.
    other.write.systemCode = 71;
    QTest::newRow("a code no text names: the system's text after its code")
        << other << AddedVehicles{}
        << writeError.arg(QStringLiteral("системная ошибка 71: Protocol error"));
    QTest::newRow("drive gone") << notWritten(WriteFailure::DriveGone) << AddedVehicles{}
                                << writeError.arg(QStringLiteral("диск отключён или не отвечает"));
    QTest::newRow("disk error") << notWritten(WriteFailure::DiskError) << AddedVehicles{}
                                << writeError.arg(
                                       QStringLiteral("ошибка чтения или записи на диске"));
    QTest::newRow("out of file handles")
        << notWritten(WriteFailure::TooManyFiles) << AddedVehicles{}
        << writeError.arg(QStringLiteral("слишком много открытых файлов"));
    QTest::newRow("a drive without locks")
        << notWritten(WriteFailure::NoLock) << AddedVehicles{}
        << writeError.arg(
               QStringLiteral("диск не даёт заблокировать файл от других копий Velmora"));

    // After the rename was tried: what the disk holds, under the file's own name.
    const QString game = QStringLiteral("/games/vc/data/gta.ide");
    // Builds a failure that came late enough for the file's state to matter. The full path is
    // stored, but the expected texts show only its last part, gta.ide, and derive the backup's
    // name from it by adding .velmora.bak. With copyWhole set, a message may point the player to
    // the backup.
    const auto after = [&](FileAfter file, WriteFailure failure = WriteFailure::DriveGone) {
        AddOutcome outcome = notWritten(failure);
        outcome.write.file = file;
        outcome.file = game;
        outcome.copyWhole = true;
        return outcome;
    };
    // The drive failed before a whole copy was made: none is named as the way back.
    const auto noCopy = [&](FileAfter file, WriteFailure failure) {
        // Same outcome as after, except that no whole backup exists. The three rows that follow
        // must then say so and leave out the menu command that would restore from it.
        AddOutcome outcome = after(file, failure);
        outcome.copyWhole = false;
        return outcome;
    };
    QTest::newRow("the file gone, no whole copy")
        << noCopy(FileAfter::Missing, WriteFailure::DiskError) << AddedVehicles{}
        << QStringLiteral("Ошибка! Не удалось записать файл: ошибка чтения или записи на диске.\n"
                          "Файла gta.ide больше нет, а целой копии gta.ide.velmora.bak рядом с "
                          "ним нет.");
    // Unseen means the disk could not be asked, so the text claims neither that the file is gone
    // nor that it is whole: it asks the player to reconnect the drive and check.
    QTest::newRow("the drive gone, no whole copy")
        << noCopy(FileAfter::Unseen, WriteFailure::DriveGone) << AddedVehicles{}
        << QStringLiteral("Ошибка! Не удалось записать файл: диск отключён или не отвечает.\n"
                          "Неизвестно, что теперь в файле gta.ide: подключите диск снова и "
                          "проверьте файл в Velmora.\nЦелой копии gta.ide.velmora.bak на диске "
                          "нет.");
    // Advice to check the disk stays even without a backup, but the advice to bring the file back
    // from the copy is dropped. Compare the later row with the same damage and a whole copy.
    QTest::newRow("the file damaged, no whole copy")
        << noCopy(FileAfter::Damaged, WriteFailure::DiskError) << AddedVehicles{}
        << QStringLiteral("Ошибка! Не удалось записать файл: ошибка чтения или записи на диске.\n"
                          "Файл gta.ide повреждён: проверьте диск (chkdsk в Windows, fsck в "
                          "Linux). Целой копии gta.ide.velmora.bak рядом с ним нет.");
    // The path and the whole copy are both set here, yet the plain text is expected: an unchanged
    // file needs no way back, so the backup is not mentioned.
    QTest::newRow("the old file, looked at")
        << after(FileAfter::Unchanged) << AddedVehicles{}
        << writeError.arg(QStringLiteral("диск отключён или не отвечает"));
    // With the file missing and a whole copy at hand, the sentence about the unchanged file gives
    // way to two others: the file is gone, and this menu command brings it back from the copy.
    QTest::newRow("the file gone")
        << after(FileAfter::Missing, WriteFailure::DiskError) << AddedVehicles{}
        << QStringLiteral("Ошибка! Не удалось записать файл: ошибка чтения или записи на диске.\n"
                          "Файла gta.ide больше нет.\nИсходный файл сохранён в копии "
                          "gta.ide.velmora.bak: «Файл» > «Восстановить исходный файл» вернёт его.");
    // The restore is offered with an "if", since nobody could look whether the file is still
    // there.
    QTest::newRow("the drive gone, nothing to be seen")
        << after(FileAfter::Unseen) << AddedVehicles{}
        << QStringLiteral("Ошибка! Не удалось записать файл: диск отключён или не отвечает.\n"
                          "Неизвестно, что теперь в файле gta.ide: подключите диск снова и "
                          "проверьте файл в Velmora.\nЕсли файла gta.ide нет, «Файл» > "
                          "«Восстановить исходный файл» вернёт исходный из копии "
                          "gta.ide.velmora.bak.");
    // A write can put the new file in place and still report an error afterwards. The failure
    // stays in the outcome while the status is turned back to Added, because after() starts from
    // NotWritten.
    AddOutcome whole = after(FileAfter::Replaced, WriteFailure::DiskError);
    whole.status = Status::Added;
    // Success comes first and the disk's trouble is told after it. Reporting an error here would
    // make the player think the vehicles were not added.
    QTest::newRow("added, the drive failing after")
        << whole << bus
        << QStringLiteral("В игру успешно добавлены :\n Bus\nФайл записан целиком, но после "
                          "записи диск дал сбой: ошибка чтения или записи на диске.");
    // The counterpart of the damaged row without a copy: the advice to check the disk now goes on
    // to the backup and the menu command.
    QTest::newRow("the file neither old nor new")
        << after(FileAfter::Damaged, WriteFailure::DiskError) << AddedVehicles{}
        << QStringLiteral("Ошибка! Не удалось записать файл: ошибка чтения или записи на диске.\n"
                          "Файл gta.ide повреждён: проверьте диск (chkdsk в Windows, fsck в "
                          "Linux) и верните файл из копии gta.ide.velmora.bak: «Файл» > "
                          "«Восстановить исходный файл».");
    // Writing the copy succeeded but reading it back gave other bytes, so the flag is set and the
    // sentence is about the copy. The file itself is reported as unchanged.
    AddOutcome mismatch = notWritten(WriteFailure::BackupMismatch);
    mismatch.backupNotWritten = true;
    QTest::newRow("the backup read back other than the file")
        << mismatch << AddedVehicles{}
        << QStringLiteral("Ошибка! Не удалось сохранить копию файла: копия на диске не совпала с "
                          "файлом.\nФайл не изменён.");
    // What lies at the path, told as it is, under the path's own name.
    const auto there = [&](WriteFailure failure, qint64 measure = 0) {
        // The meaning of measure depends on the failure: for TooLarge it is a size in bytes, for
        // WideText the number printed after "UTF-". The other rows leave it at zero, and their
        // texts show no number.
        AddOutcome outcome = notWritten(failure);
        outcome.write.measure = measure;
        outcome.file = QStringLiteral("/games/vc/data/default.ide");
        return outcome;
    };
    // This reason names the item at the path, so it needs the file's name from the outcome; the
    // two rows after it get by without one.
    QTest::newRow("a folder at the path")
        << there(WriteFailure::IsFolder) << AddedVehicles{}
        << writeError.arg(QStringLiteral("default.ide — это папка, а не файл"));
    QTest::newRow("a FIFO, a device or a socket at the path")
        << there(WriteFailure::NotRegularFile) << AddedVehicles{}
        << writeError.arg(QStringLiteral("это не обычный файл"));
    QTest::newRow("a link loop") << there(WriteFailure::LinkLoop) << AddedVehicles{}
                                 << writeError.arg(QStringLiteral("ссылка указывает сама на себя"));
    // 600 * 1024 * 1024 + 4096 is 629149696 bytes, a little over 600 megabytes. The expected 600
    // shows that the part below a whole megabyte is dropped.
    QTest::newRow("a file too large, in whole megabytes")
        << there(WriteFailure::TooLarge, qint64(600) * 1024 * 1024 + 4096) << AddedVehicles{}
        << writeError.arg(QStringLiteral("файл слишком большой для файла игры (600 МБ)"));
    // The 16 goes into the text as "UTF-16"; the next row differs only in its 32, so together they
    // show that the number is really taken from measure.
    QTest::newRow("UTF-16") << there(WriteFailure::WideText, 16) << AddedVehicles{}
                            << writeError.arg(QStringLiteral(
                                   "файл в кодировке UTF-16, а игра читает только однобайтовый "
                                   "текст"));
    QTest::newRow("UTF-32") << there(WriteFailure::WideText, 32) << AddedVehicles{}
                            << writeError.arg(QStringLiteral(
                                   "файл в кодировке UTF-32, а игра читает только однобайтовый "
                                   "текст"));
    QTest::newRow("a folder in the lock's place")
        << there(WriteFailure::LockIsFolder) << AddedVehicles{}
        << writeError.arg(
               QStringLiteral("на месте файла блокировки .velmora-lock лежит папка: удалите её"));
    // The system's text is left empty. The message must then end at the code, without the colon
    // and space that would introduce the missing words.
    AddOutcome silent = notWritten(WriteFailure::Other);
    silent.write.systemCode = 1234;
    QTest::newRow("a system that has no words for it: its code")
        << silent << AddedVehicles{} << writeError.arg(QStringLiteral("системная ошибка 1234"));
}

void TestAddMessages::textOfEachOutcome()
{
    // QFETCH looks a column up by the name of the variable, so these names and types must match
    // those given to addColumn.
    QFETCH(AddOutcome, outcome);
    QFETCH(AddedVehicles, named);
    QFETCH(QString, text);
    // The whole string is compared, including spaces and line feeds, so any change of wording must
    // be made in the rows as well.
    QCOMPARE(messageFor(outcome, named), text);
}

// A failure no reason of ours fits: the system's words in its language after its code,
// whatever Qt's Russian did to Qt's.
void TestAddMessages::systemsTextSurvivesQtsRussian()
{
#ifdef Q_OS_WIN
    // Each platform needs a code that no WriteFailure value stands for, or the first check below
    // would fail. If such a code is given a reason of its own, another has to take its place here.
    const quint32 code = 10; // ERROR_BAD_ENVIRONMENT
#else
    const quint32 code = EPROTO;
#endif
    // Made while Russian is installed for Qt too, which is the situation the test is about: the
    // words must come from the system and not through Qt's translations.
    const WriteResult failed = systemFailure(code);

    QCOMPARE(failed.failure, WriteFailure::Other);
    // Logged because the wording depends on the machine's language, so a failure elsewhere can be
    // understood from the test's output.
    qInfo("the system says: %s", qPrintable(failed.systemError));
    QVERIFY(!failed.systemError.isEmpty());
    // Qt's translated "Unknown error" in place of the system's text would mean that the real
    // reason was lost on the way.
    QVERIFY(failed.systemError != QCoreApplication::translate("QIODevice", "Unknown error"));
#ifdef Q_OS_UNIX
    // On Unix the exact words can be had from strerror, read in the locale's encoding. Other
    // platforms are held only to the two looser checks above.
    QCOMPARE(failed.systemError, QString::fromLocal8Bit(strerror(EPROTO)));
#endif
    const AddOutcome outcome{.status = AddOutcome::Status::NotWritten, .write = failed};
    // The expected text uses the words just obtained, so it holds in any system language. The code
    // fills %1 first and the words fill %2: on Linux, where EPROTO is 71, the line reads "71: "
    // and then the system's text.
    QCOMPARE(messageFor(outcome),
             QStringLiteral("Ошибка! Не удалось записать файл: системная ошибка %1: %2.\n"
                            "Файл не изменён.")
                 .arg(code)
                 .arg(failed.systemError));
}

void TestAddMessages::eachCodeTheSystemGivesItsText_data()
{
    // The column is a quint32, so the rows cast their codes: a plain int would not match the
    // column's type.
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    // These texts are shared by both platforms, whose codes differ: EBUSY and ERROR_BUSY must lead
    // to the same sentence. That is why they stand above the platform switch.
    const QString busy =
        QStringLiteral("файл или папка заняты системой: например, к ним подключён диск");
    const QString busyEnglish =
        QStringLiteral("the system is using the file or folder: a drive may be mounted there");
    const QString invalid = QStringLiteral("в пути к файлу есть знаки, которых диск не допускает");
    const QString invalidEnglish =
        QStringLiteral("the path to the file has characters the drive does not allow");
    const QString taken =
        QStringLiteral("другая программа только что создала файл с тем же именем");
    const QString takenEnglish =
        QStringLiteral("another program has just made a file of the same name");
    const QString memory = QStringLiteral("системе не хватает памяти");
    const QString memoryEnglish = QStringLiteral("the system is out of memory");
    const QString unsupported = QStringLiteral("диск не поддерживает нужное действие");
    const QString unsupportedEnglish = QStringLiteral("the drive does not support what was needed");
    const QString disk = QStringLiteral("ошибка чтения или записи на диске");
    const QString diskEnglish = QStringLiteral("a read or write error on the drive");
#ifdef Q_OS_WIN
    // The numbers are the values Windows gives to the constants in the row names.
    QTest::newRow("ERROR_BUSY") << quint32(170) << busy << busyEnglish;
    QTest::newRow("ERROR_INVALID_NAME") << quint32(123) << invalid << invalidEnglish;
    QTest::newRow("ERROR_ALREADY_EXISTS") << quint32(183) << taken << takenEnglish;
    QTest::newRow("ERROR_NOT_ENOUGH_MEMORY") << quint32(8) << memory << memoryEnglish;
    QTest::newRow("ERROR_NOT_SUPPORTED") << quint32(50) << unsupported << unsupportedEnglish;
    QTest::newRow("ERROR_CRC") << quint32(23) << disk << diskEnglish;
    // Gets the same words as the Busy row of textOfEachOutcome_data: to the player a file mapped
    // by another program is simply in use.
    QTest::newRow("ERROR_USER_MAPPED_FILE")
        << quint32(1224) << QStringLiteral("файл занят другой программой")
        << QStringLiteral("another program is using the file");
#else
    QTest::newRow("EBUSY") << quint32(EBUSY) << busy << busyEnglish;
    // Told apart from EBUSY, because here the reason is that the file itself is a running program.
    QTest::newRow("ETXTBSY") << quint32(ETXTBSY)
                             << QStringLiteral("файл занят: это программа, которая сейчас запущена")
                             << QStringLiteral("the file is in use: it is a program that is "
                                               "running now");
    QTest::newRow("EILSEQ") << quint32(EILSEQ) << invalid << invalidEnglish;
    QTest::newRow("EEXIST") << quint32(EEXIST) << taken << takenEnglish;
    QTest::newRow("ENOMEM") << quint32(ENOMEM) << memory << memoryEnglish;
    QTest::newRow("EOPNOTSUPP") << quint32(EOPNOTSUPP) << unsupported << unsupportedEnglish;
    // EIO and EUCLEAN both come out as a read or write error: the player can do the same about
    // either.
    QTest::newRow("EIO") << quint32(EIO) << disk << diskEnglish;
    QTest::newRow("EUCLEAN") << quint32(EUCLEAN) << disk << diskEnglish;
#endif
}

// Each code in the player's language, without the system's words.
void TestAddMessages::eachCodeTheSystemGivesItsText()
{
    QFETCH(quint32, code);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    const AddOutcome outcome{.status = AddOutcome::Status::NotWritten,
                             .write = systemFailure(code)};
    // A code with a text of ours must not carry the system's words along, as those may be in
    // another language than the message. This is the reverse of systemsTextSurvivesQtsRussian,
    // where they must be present.
    QVERIFY(outcome.write.systemError.isEmpty());
    QCOMPARE(
        messageFor(outcome),
        QStringLiteral("Ошибка! Не удалось записать файл: %1.\nФайл не изменён.").arg(russian));
    // Declared before the switch to English, so that Russian comes back even when one of the
    // checks below fails and returns early.
    const auto russianBack =
        qScopeGuard([] { installLanguage(*QCoreApplication::instance(), Language::Russian); });
    QVERIFY(installLanguage(*QCoreApplication::instance(), Language::English));
    // The same outcome gives another language now, as it holds the reason and not a finished text.
    // Only the reason is looked for; whole English sentences are compared in englishTexts.
    QVERIFY2(messageFor(outcome).contains(english), qPrintable(messageFor(outcome)));
}

// Another program made the backup's name the moment before: a real failure a text names.
void TestAddMessages::aNameTakenMeanwhileIsTold()
{
    // The folder and all in it are removed when this object goes out of scope, also after a failed
    // check.
    QTemporaryDir dir;
    const QString existing = testing::stockFileIn(dir.path());
    // The name is taken by the file made one line above, so createNewFile must refuse it instead
    // of writing over it. This gives a real AlreadyExists without a second program or a race.
    const WriteResult failed = createNewFile(existing, "bytes");
    QCOMPARE(failed.failure, WriteFailure::AlreadyExists);
    QCOMPARE(messageFor(AddOutcome{.status = AddOutcome::Status::NotWritten, .write = failed}),
             QStringLiteral("Ошибка! Не удалось записать файл: другая программа только что создала "
                            "файл с тем же именем.\nФайл не изменён."));
}

// ERROR_INVALID_NAME for a wildcard: in the player's language, never Windows' words inside.
void TestAddMessages::aNameWindowsRefusesIsTold()
{
#ifndef Q_OS_WIN
    // Unix file systems accept a question mark in a name, so the failure this test needs cannot be
    // had there. The skip is reported, not counted as a pass.
    QSKIP("every name but one with a slash is allowed here");
#else
    QTemporaryDir dir;
    // The question mark stands in the folder's name, a wildcard that Windows refuses in a path.
    // Nothing has to be created in the temporary folder first.
    const QString path = dir.filePath(QStringLiteral("da?ta/default.ide"));
    // Runs the real add, so the test covers the way from the system's refusal to the InvalidName
    // reason as well as its wording.
    const AddOutcome outcome = addVehicles(path, testing::allEntries());
    QCOMPARE(outcome.write.failure, WriteFailure::InvalidName);
    QCOMPARE(messageFor(outcome),
             QStringLiteral("Ошибка! Не удалось записать файл: в пути к файлу есть знаки, которых "
                            "диск не допускает.\nФайл не изменён."));
    const auto russianBack =
        qScopeGuard([] { installLanguage(*QCoreApplication::instance(), Language::Russian); });
    QVERIFY(installLanguage(*QCoreApplication::instance(), Language::English));
    QVERIFY2(messageFor(outcome).contains(
                 QStringLiteral("the path to the file has characters the drive does not allow")),
             qPrintable(messageFor(outcome)));
#endif
}

namespace {

// A restore's outcome with the named vehicles' cases, the rest unchanged.
RestoreOutcome restoreOutcome(RestoreOutcome::Status status,
                              std::initializer_list<std::pair<int, LineRestore>> named = {},
                              WriteResult write = {})
{
    // The write result is passed on as given; its default serves the rows whose message does not
    // depend on a write.
    RestoreOutcome outcome{.status = status, .write = write};
    // Filled first and then overwritten for the named vehicles, so only those appear in the
    // expected text. The indexes must fit the table of vehicles, 0 to 7 in these rows; for an
    // index given twice the last entry would count.
    outcome.vehicles.fill(LineRestore::Unchanged);
    for (const auto &[index, what] : named)
        outcome.vehicles[std::size_t(index)] = what;
    return outcome;
}

} // namespace

void TestAddMessages::textOfEachRestore_data()
{
    using Status = RestoreOutcome::Status;
    using R = LineRestore;
    // The vehicles need no column of their own here, unlike in textOfEachOutcome_data, as a
    // RestoreOutcome holds the case of each one.
    QTest::addColumn<RestoreOutcome>("outcome");
    QTest::addColumn<QString>("text");

    QTest::newRow("restored") << restoreOutcome(Status::Restored,
                                                {{0, R::LineBack}, {2, R::LineBack}})
                              << QStringLiteral(
                                     "Восстановлены исходные строки машин: Stretch, Bus");
    // Restored lines can be overruled by a mod just like added ones, so the same Mod Loader
    // paragraph is expected after the list of vehicles.
    RestoreOutcome withMods = restoreOutcome(Status::Restored, {{2, R::LineBack}});
    withMods.modLoader = {{QStringLiteral("D:\\VC\\modloader\\Bus\\default.ide")}, false};
    QTest::newRow("restored, a mod decides")
        << withMods
        << QStringLiteral("Восстановлены исходные строки машин: Bus\n\nMod Loader: в игре эти "
                          "машины возьмутся из D:\\VC\\modloader\\Bus\\default.ide.");
    // Extends the row before, so the two differ only in the later files. Their note follows Mod
    // Loader's, the same order as after an add.
    RestoreOutcome laterToo = withMods;
    laterToo.laterFiles = {QStringLiteral("DATA\\MAPS\\BUS.IDE"), QStringLiteral("data\\x.ide")};
    QTest::newRow("restored, a mod and later IDE files decide")
        << laterToo
        << QStringLiteral("Восстановлены исходные строки машин: Bus\n\nMod Loader: в игре эти "
                          "машины возьмутся из D:\\VC\\modloader\\Bus\\default.ide.\n\nИгра "
                          "возьмёт эти машины из DATA\\MAPS\\BUS.IDE\ndata\\x.ide: там их строки "
                          "читаются позже.");
    QTest::newRow("another game's file")
        << restoreOutcome(Status::OtherGame)
        << QStringLiteral("Ошибка! Это файл default.ide другой игры, не GTA: Vice City.\n"
                          "Файл не изменён.");
    // One vehicle restored is enough for the Restored status; those left alone are listed on a
    // line of their own with the reason.
    QTest::newRow("restored, one left alone")
        << restoreOutcome(Status::Restored, {{0, R::LineBack}, {7, R::NotInBackup}})
        << QStringLiteral("Восстановлены исходные строки машин: Stretch\n"
                          "В копии нет строк машин (оставлены как есть): Fbi Rancher");
    // ClassBack means that only the class was returned and other edits to the line were kept, so
    // these vehicles must not be listed as having their original lines back.
    QTest::newRow("only the class of lines changed since")
        << restoreOutcome(Status::Restored, {{2, R::ClassBack}, {7, R::ClassBack}})
        << QStringLiteral("Возвращён только класс (другие изменения сохранены): Bus, Fbi Rancher");
    // Gives each of the eight vehicles a different case, so every group has exactly one name. The
    // text follows a fixed order of groups, not that of the vehicles: Bus, index 2, comes first
    // because its line was restored, while Stretch, index 0, comes fifth.
    QTest::newRow("every case, each in its own line")
        << restoreOutcome(Status::Restored, {{0, R::CutInBackup},
                                             {1, R::ClassBack},
                                             {2, R::LineBack},
                                             {3, R::TooLong},
                                             {4, R::DamagedInFile},
                                             {5, R::NotInFile},
                                             {6, R::NotInBackup},
                                             {7, R::OtherClass}})
        << QStringLiteral(
               "Восстановлены исходные строки машин: Bus\n"
               "Возвращён только класс (другие изменения сохранены): Patriot\n"
               "Класс машин изменён другой программой (оставлены как есть): Fbi Rancher\n"
               "В копии нет строк машин (оставлены как есть): Pizza boy\n"
               "В копии строки машин обрезаны или повреждены (оставлены как есть): Stretch\n"
               "В файле нет строк машин (не восстановлены): Fbi Car\n"
               "В файле строки машин повреждены (оставлены как есть): Ambulance\n"
               "Строки машин стали бы длиннее, чем читает игра (оставлены как есть): Mr Whoopee");
    // With nothing restored the text opens as an error, still gives the reason for each vehicle,
    // and ends by saying that the file is unchanged.
    QTest::newRow("nothing could be restored")
        << restoreOutcome(Status::NothingRestorable, {{0, R::CutInBackup}})
        << QStringLiteral(
               "Ошибка! Строки машин не восстановлены.\n"
               "В копии строки машин обрезаны или повреждены (оставлены как есть): Stretch\n"
               "Файл не изменён.");
    QTest::newRow("nothing to restore")
        << restoreOutcome(Status::NothingToRestore)
        << QStringLiteral("Строки машин уже совпадают с копией.\nФайл не изменён.");
    // Here the unchanged file is mentioned before the list of vehicles, while the error in the row
    // above has it after the list.
    QTest::newRow("nothing to restore, a line the backup lacks")
        << restoreOutcome(Status::NothingToRestore, {{7, R::NotInBackup}})
        << QStringLiteral("Строки машин уже совпадают с копией.\nФайл не изменён.\n"
                          "В копии нет строк машин (оставлены как есть): Fbi Rancher");
    // One vehicle with a class from another program changes the opening sentence: saying that the
    // lines match the backup would be untrue, so the text says only that no changes by Velmora are
    // left.
    QTest::newRow("nothing to restore, another program's class")
        << restoreOutcome(Status::NothingToRestore, {{0, R::OtherClass}, {7, R::NotInBackup}})
        << QStringLiteral("Изменений Velmora в строках машин не осталось.\nФайл не изменён.\n"
                          "Класс машин изменён другой программой (оставлены как есть): Stretch\n"
                          "В копии нет строк машин (оставлены как есть): Fbi Rancher");
    QTest::newRow("no file") << restoreOutcome(Status::FileNotFound)
                             << QStringLiteral("Ошибка! Файл не найден! ");
    QTest::newRow("file unreadable")
        << restoreOutcome(Status::FileUnreadable)
        << QStringLiteral("Ошибка! Файл не читается.\nФайл не изменён.");
    QTest::newRow("file emptied") << restoreOutcome(Status::FileEmpty)
                                  << QStringLiteral("Ошибка! Файл пуст.\nФайл не изменён.");
    // From here on the failures concern the backup. Absent, empty and without vehicle lines are
    // kept apart, as each tells the player something different about the copy.
    QTest::newRow("no backup")
        << restoreOutcome(Status::NoBackup)
        << QStringLiteral("Ошибка! Копия файла не найдена или не читается.\nФайл не изменён.");
    QTest::newRow("an empty backup")
        << restoreOutcome(Status::BackupEmpty)
        << QStringLiteral("Ошибка! Копия файла пуста.\nФайл не изменён.");
    QTest::newRow("a backup without the vehicles' lines")
        << restoreOutcome(Status::BackupNoLines)
        << QStringLiteral("Ошибка! В копии файла нет строк машин.\nФайл не изменён.");
    // The restore reuses the add's sentence and reason for a failed write, so Busy must read the
    // same in both.
    QTest::newRow("not written")
        << restoreOutcome(Status::NotWritten, {}, {WriteFailure::Busy, {}})
        << QStringLiteral("Ошибка! Не удалось записать файл: файл занят другой программой.\n"
                          "Файл не изменён.");
    // Takes the outcome by value, sets the path and returns the copy. It is needed where the text
    // names the file or its backup; the rows above do without a path.
    const auto named = [](RestoreOutcome outcome) {
        outcome.file = QStringLiteral("/games/vc/data/default.ide");
        return outcome;
    };
    // The whole file came from the backup, so the text speaks of the file and its state before the
    // first change and lists no vehicles.
    QTest::newRow("brought back from the backup")
        << named(restoreOutcome(Status::BroughtBack))
        << QStringLiteral("Файл default.ide возвращён из копии default.ide.velmora.bak: он "
                          "такой, каким был до первого изменения Velmora.");
    // A late disk error after a successful replacement adds a second sentence and keeps the good
    // news first, as in the add's row with Replaced.
    QTest::newRow("brought back, the drive failing after")
        << named(restoreOutcome(Status::BroughtBack, {},
                                {.failure = WriteFailure::DiskError, .file = FileAfter::Replaced}))
        << QStringLiteral("Файл default.ide возвращён из копии default.ide.velmora.bak: он "
                          "такой, каким был до первого изменения Velmora.\nФайл записан "
                          "целиком, но после записи диск дал сбой: ошибка чтения или записи на "
                          "диске.");
    QTest::newRow("restored, the drive failing after")
        << named(restoreOutcome(Status::Restored, {{0, R::LineBack}},
                                {.failure = WriteFailure::DiskError, .file = FileAfter::Replaced}))
        << QStringLiteral("Восстановлены исходные строки машин: Stretch\nФайл записан целиком, "
                          "но после записи диск дал сбой: ошибка чтения или записи на диске.");
    // The restore of a gone file is what failed: the copy is named, to take by hand.
    QTest::newRow("not brought back, still gone")
        << named(restoreOutcome(
               Status::NotBroughtBack, {},
               {.failure = WriteFailure::ReadOnlyMedium, .file = FileAfter::Missing}))
        << QStringLiteral("Ошибка! Не удалось вернуть файл: диск доступен только для чтения.\n"
                          "Копия цела: скопируйте default.ide.velmora.bak из папки %1 под "
                          "именем default.ide, когда диск это позволит.")
               .arg(QDir::toNativeSeparators(QStringLiteral("/games/vc/data")));
    // The copy exists and can be read, but is not what was saved, so it must not be used to
    // replace the file.
    QTest::newRow("a damaged backup")
        << restoreOutcome(Status::BackupDamaged)
        << QStringLiteral("Ошибка! Копия файла повреждена: она не такая, какой Velmora её "
                          "сохранила.\nФайл не изменён.");
    // What is damaged here is the record beside the copy, named like the copy with .sha256 added.
    // The text blames the record and says that the copy cannot be checked, not that the copy is
    // bad.
    QTest::newRow("a damaged record")
        << named(restoreOutcome(Status::RecordDamaged))
        << QStringLiteral("Ошибка! Запись о копии default.ide.velmora.bak.sha256 повреждена, "
                          "поэтому Velmora не может проверить копию.\nФайл не изменён.");
    // The reason is taken from the write result although it was reading that failed: the member
    // serves here as the carrier of the disk's error.
    QTest::newRow("the drive failing while the copy is read")
        << named(restoreOutcome(Status::BackupUnread, {}, {WriteFailure::DiskError, {}}))
        << QStringLiteral("Ошибка! Не удалось прочитать копию default.ide.velmora.bak: ошибка "
                          "чтения или записи на диске.\nФайл не изменён.");
    // Differs from the damaged record: there is no record at all, so nothing can confirm the copy.
    QTest::newRow("a copy nothing vouches for")
        << named(restoreOutcome(Status::CopyUnvouched))
        << QStringLiteral("Ошибка! Копию default.ide.velmora.bak нельзя проверить: о ней нет "
                          "записи.\nФайл не изменён.");
    QTest::newRow("a damaged file brought back")
        << named(restoreOutcome(Status::Repaired))
        << QStringLiteral("Файл default.ide повреждён, и Velmora вернула его из копии "
                          "default.ide.velmora.bak: он такой, каким был до первого изменения "
                          "Velmora.");
    // A restore can itself tear the file. With copyWhole set the text must offer the same way out
    // as after a torn add, and the restore can be tried again.
    RestoreOutcome tornWhole = named(restoreOutcome(
        Status::NotWritten, {}, {.failure = WriteFailure::DiskError, .file = FileAfter::Damaged}));
    tornWhole.copyWhole = true;
    QTest::newRow("the restore's write torn, the copy whole")
        << tornWhole
        << QStringLiteral("Ошибка! Не удалось записать файл: ошибка чтения или записи на диске.\n"
                          "Файл default.ide повреждён: проверьте диск (chkdsk в Windows, fsck в "
                          "Linux) и верните файл из копии default.ide.velmora.bak: «Файл» > "
                          "«Восстановить исходный файл».");
}

void TestAddMessages::textOfEachRestore()
{
    // This uses the overload of messageFor for a restore, which takes the outcome alone.
    QFETCH(RestoreOutcome, outcome);
    QFETCH(QString, text);
    QCOMPARE(messageFor(outcome), text);
}

namespace {

// Russian again at the end, as the other tests expect.
auto englishUntilTheEnd()
{
    // Returns whether English was installed together with the guard that brings Russian back. The
    // caller has to keep both in variables: if the result were dropped, the guard would run at
    // once and the texts would be built in Russian. Moving the guard into the pair disarms the one
    // moved from, so Russian is installed once, at the end of the caller's scope.
    const bool installed = installLanguage(*QCoreApplication::instance(), Language::English);
    return std::make_pair(installed, qScopeGuard([] {
                              installLanguage(*QCoreApplication::instance(), Language::Russian);
                          }));
}

bool hasCyrillic(const QString &text)
{
    // Static, so the pattern is compiled once and serves all the texts noRussianLeftInEnglish goes
    // through. One Cyrillic letter anywhere is enough for a match.
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return text.contains(cyrillic);
}

} // namespace

// Read in full: whole sentences, each argument in its place, the game's vehicle names.
void TestAddMessages::englishTexts_data()
{
    using Status = AddOutcome::Status;
    // The rows hold functions and not strings, because this function runs while Russian is
    // installed: a text built here would already be Russian. englishTexts calls them after the
    // switch.
    QTest::addColumn<TextOf>("text");
    QTest::addColumn<QString>("english");

    // The lambda below captures this by value, as it is called only after this function has
    // returned.
    const AddedVehicles added{testing::selectionOf({0, 3, 4, 7}), {}};
    // The English report differs in form as well as language: one line with commas and a full
    // stop. The names have their own English spelling, such as "Mr. Whoopee" and "FBI Rancher"
    // against "Mr Whoopee" and "Fbi Rancher".
    QTest::newRow("the success report, in one line")
        << TextOf([added] { return messageFor(AddOutcome{}, added); })
        << QStringLiteral("Added to traffic: Stretch, Mr. Whoopee, Ambulance, FBI Rancher.");
    QTest::newRow("Mod Loader's mods decide")
        << TextOf([] {
               return messageFor(
                   AddOutcome{.modLoader = {{QStringLiteral("C:\\mods\\Bus.ide")}, false}},
                   {testing::selectionOf({2}), {}});
           })
        << QStringLiteral("Added to traffic: Bus.\n\nMod Loader: the game will take these vehicles "
                          "from C:\\mods\\Bus.ide.");
    // The vehicle's name has to be translated inside the sentence too: index 5 is "FBI Car" here
    // and "Fbi Car" in the Russian restore texts.
    QTest::newRow("a line missing, by the vehicle's name") << TextOf([] {
        return messageFor(AddOutcome{.status = Status::LineMissing, .failedIndex = 5});
    }) << QStringLiteral("Error! The file has no line for FBI Car.\nThe file was not changed.");
    QTest::newRow("two classes over the limit, each with its vehicles")
        << TextOf([] {
               return messageFor(
                   AddOutcome{.status = Status::ClassesFull,
                              .overLimit = {{"normal", 27, testing::selectionOf({1, 4})},
                                            {"moped", 26, testing::selectionOf({6})}}});
           })
        << QStringLiteral("Error! The game keeps no more than 25 vehicles of one class, and class "
                          "normal would have 27.\nUntick the vehicles of this class: Patriot, "
                          "Ambulance.\nError! The game keeps no more than 25 vehicles of one "
                          "class, and class moped would have 26.\nUntick the vehicles of this "
                          "class: Pizza Boy.\nThe file was not changed.");
    // Combines a reason, a state of the file and the backup's name in one message, so each
    // argument can be seen to land in its own place in the translation.
    QTest::newRow("not written, and the file gone after")
        << TextOf([] {
               return messageFor(AddOutcome{
                   .status = Status::NotWritten,
                   .write = {.failure = WriteFailure::NoSpace, .file = FileAfter::Missing},
                   .copyWhole = true,
                   .file = QStringLiteral("/vc/data/default.ide")});
           })
        << QStringLiteral("Error! Could not write the file: the disk is full.\ndefault.ide is "
                          "gone.\nThe original file is kept in the backup default.ide.velmora.bak: "
                          "\"File\" > \"Restore original file\" brings it back.");
    QTest::newRow("a restore, its groups in their order")
        << TextOf([] {
               // The cases are set out of order on purpose. The text must still list Bus, 2,
               // before Mr. Whoopee, 3, in one group, and put Pizza Boy, 6, in the group after it.
               RestoreOutcome outcome{.status = RestoreOutcome::Status::Restored};
               outcome.vehicles.fill(LineRestore::Unchanged);
               outcome.vehicles[2] = LineRestore::LineBack;
               outcome.vehicles[6] = LineRestore::NotInBackup;
               outcome.vehicles[3] = LineRestore::LineBack;
               return messageFor(outcome);
           })
        << QStringLiteral("Original vehicle lines restored: Bus, Mr. Whoopee\n"
                          "No lines in the backup (left unchanged): Pizza Boy");
    QTest::newRow("the restore's question for a gone file")
        << TextOf([] { return restoreQuestion(QStringLiteral("/vc/data/default.ide")); })
        << QStringLiteral("Bring default.ide back from the backup default.ide.velmora.bak that "
                          "Velmora made before its first change?");
    QTest::newRow("a box's tooltip")
        << TextOf([] { return tipFor(LineState::InTraffic); })
        << QStringLiteral("This vehicle is already in the city's traffic");
    // Begins with a blank line of its own, because it is meant to be appended to a finished
    // report.
    QTest::newRow("the running game's line")
        << TextOf([] { return gameRunningTail(true); })
        << QStringLiteral("\n\nThe game is running: restart it for the changes to take effect.");
    // aboutText takes no arguments, so the function itself serves as the row's text without a
    // lambda.
    QTest::newRow("About") << TextOf(aboutText)
                           << QStringLiteral("Velmora - a mod for GTA: Vice City\nPuts 8 vehicles "
                                             "into the city's street traffic\nMade by the Velmora "
                                             "team (velmora.team@example.org)");
}

void TestAddMessages::englishTexts()
{
    QFETCH(TextOf, text);
    QFETCH(QString, english);
    // Taken before the switch to English, while Russian from initTestCase is still installed.
    const auto russian = text();
    // The guard looks unused but must stay: its end of life at the end of the function restores
    // Russian, after a failed check too.
    const auto [installed, guard] = englishUntilTheEnd();
    QVERIFY(installed);
    QCOMPARE(text(), english);
    // Once the English text is right, this shows that Russian gives something else, so the text
    // really passes through translation and is not fixed in one language.
    QVERIFY(text() != russian);
}

// No Russian in English: no text left out of the catalogue or built past tr().
void TestAddMessages::noRussianLeftInEnglish()
{
    const auto [installed, guard] = englishUntilTheEnd();
    QVERIFY(installed);
    QStringList texts;
    AddedVehicles all;
    // Marks every vehicle as added, so the success report below contains all their names.
    all.added.set();
    const QString file = QStringLiteral("/vc/data/default.ide");
    // A failure after the file was replaced adds the sentence about the disk's trouble to the
    // success texts, which would otherwise go unread here.
    const WriteResult afterTheWrite{.failure = WriteFailure::DiskError,
                                    .file = FileAfter::Replaced};
    texts << messageFor(AddOutcome{.write = afterTheWrite, .modLoader = {{file}, true}}, all);
    // Walks the enum from zero to its last value, so the values must be consecutive and
    // DefinitiveEdition must remain the last. A status added behind it would be left out without
    // notice. The same holds for the last values named in the loops below.
    for (int status = 0; status <= int(AddOutcome::Status::DefinitiveEdition); ++status) {
        // Each outcome carries a vehicle index, a class over the limit and a path, whatever its
        // status, so that the statuses whose text needs one of them find it filled.
        texts << messageFor(AddOutcome{.status = AddOutcome::Status(status),
                                       .failedIndex = 1,
                                       .overLimit = {{"normal", 26, testing::selectionOf({1})}},
                                       .file = file});
    }
    texts << messageFor(AddOutcome{
        .status = AddOutcome::Status::NotWritten, .backupNotWritten = true, .file = file});
    // Tries every reason with every state of the file, with and without a whole backup. The pairs
    // need not occur in practice: the aim is to reach every sentence. The system's text is left
    // empty, since its language is the machine's and says nothing of the catalogue.
    for (int failure = 0; failure <= int(WriteFailure::Other); ++failure) {
        for (int after = 0; after <= int(FileAfter::Unseen); ++after) {
            for (const bool copyWhole : {false, true}) {
                texts << messageFor(
                    AddOutcome{.status = AddOutcome::Status::NotWritten,
                               .write = {WriteFailure(failure), {}, 5, FileAfter(after)},
                               .copyWhole = copyWhole,
                               .file = file});
            }
        }
    }
    for (int status = 0; status <= int(RestoreOutcome::Status::DefinitiveEdition); ++status) {
        // Every restore status meets every case of a line, and the case is given to all vehicles
        // at once, so each group's heading appears together with the names.
        for (int what = 0; what <= int(LineRestore::TooLong); ++what) {
            RestoreOutcome outcome{.status = RestoreOutcome::Status(status),
                                   .write = afterTheWrite,
                                   .modLoader = {{file}, false},
                                   .file = file};
            outcome.vehicles.fill(LineRestore(what));
            texts << messageFor(outcome);
        }
    }
    for (int line = 0; line <= int(LineState::OtherGame); ++line)
        texts << tipFor(LineState(line));
    for (const VehicleEntry &entry : vehicleTable())
        texts << captionOf(entry) << reportLabelOf(entry);
    // Texts that no outcome leads to are listed by hand. A new function that returns a text for
    // the player has to be added here, or its translation goes unchecked.
    texts << restoreQuestion() << restoreQuestion(file) << unvouchedCopyQuestion(file)
          << missingFileHint(file) << elevationQuestion() << copyLine(true, file)
          << gameRunningTail(true) << modLoaderBoxHint() << noGameHint()
          << modLoaderNotRunningHint() << definitiveEditionHint() << searchingHint()
          << elevationFailed() << helpTitle() << helpText() << aboutTitle() << aboutText()
          << fileMenuTitle() << restoreItem() << helpItem() << aboutItem() << browseButton()
          << addButton() << pathBoxName() << yesButton() << noButton() << openDialogTitle();
    // std::as_const keeps the range loop from detaching the list. The text is passed on as the
    // failure message, so the one left in Russian is shown.
    for (const QString &text : std::as_const(texts))
        QVERIFY2(!hasCyrillic(text), qPrintable(text));
}

// One model for both front ends: the window's Russian report in the form its players
// know, every other in one line.
void TestAddMessages::reportOfEachFrontEnd_data()
{
    // Each row gives one finished add and the two reports it must lead to, so the window and the
    // command line cannot drift apart unseen.
    QTest::addColumn<AddDone>("done");
    QTest::addColumn<AddedVehicles>("named"); // what the window names; the CLI names done's own
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("commandLine");

    using testing::selectionOf;
    // The closing lines about the running game, kept apart so that the rows can append them just
    // where they are expected.
    const QString running =
        QStringLiteral("\n\nИгра запущена: изменения вступят в силу после её перезапуска.");
    // Leaves the outcome at its default, which is success, and sets which vehicles were added and
    // which were in traffic already. The rows for a Windows copy and for a full class change the
    // result afterwards.
    const auto done = [](Selection added, Selection already, bool gameRuns = false) {
        AddDone result;
        result.vehicles = {added, already};
        result.gameRuns = gameRuns;
        return result;
    };
    const AddDone two = done(selectionOf({0, 2, 3}), {});
    // The window separates these names with spaces on a line of their own, whereas Patriot and
    // Ambulance in the row after next are split by a line feed. The window's list therefore cannot
    // be replaced by a plain join; the command line uses commas throughout.
    QTest::newRow("three added")
        << two << two.vehicles << Language::Russian
        << QStringLiteral("В игру успешно добавлены :\nStretch Bus Mr Whoopee")
        << QStringLiteral("В игру успешно добавлены: Stretch, Bus, Mr Whoopee.");
    // In English both front ends share one form, so the two expected texts are equal.
    QTest::newRow("three added, in English")
        << two << two.vehicles << Language::English
        << QStringLiteral("Added to traffic: Stretch, Bus, Mr. Whoopee.")
        << QStringLiteral("Added to traffic: Stretch, Bus, Mr. Whoopee.");
    // The window names what it put in traffic before as well.
    const AddDone ambulance = done(selectionOf({4}), {}, true);
    // The same add gives two lists: the window is handed Patriot and Ambulance, while the command
    // line names only Ambulance, which this add put in. The note about the running game ends both.
    QTest::newRow("the window's earlier Adds, the game running")
        << ambulance << AddedVehicles{selectionOf({1, 4}), {}} << Language::Russian
        << QStringLiteral("В игру успешно добавлены :\n Patriot\nAmbulance") + running
        << QStringLiteral("В игру успешно добавлены: Ambulance.") + running;
    // The game is marked as running, yet neither text mentions it: with nothing written there is
    // nothing to restart for. In Russian the window still prints its heading over an empty list,
    // while the command line says that no vehicle was added.
    const AddDone empty = done({}, {}, true);
    QTest::newRow("nothing ticked: the file unchanged, the game not told of")
        << empty << empty.vehicles << Language::Russian
        << QStringLiteral("В игру успешно добавлены :\n")
        << QStringLiteral("Ни одна машина не добавлена.");
    QTest::newRow("nothing ticked, in English")
        << empty << empty.vehicles << Language::English << QStringLiteral("No vehicles were added.")
        << QStringLiteral("No vehicles were added.");
    // Vehicles that were in traffic before count as no change either, so the note about the
    // running game stays out here too.
    const AddDone there = done({}, selectionOf({1}), true);
    QTest::newRow("in traffic already: said so, the game not told of")
        << there << there.vehicles << Language::Russian
        << QStringLiteral("В игру успешно добавлены :\n\nУже в движении: Patriot")
        << QStringLiteral("Уже в движении: Patriot");
    // One vehicle was really added, so the restart note appears, once and after both lists.
    const AddDone both = done(selectionOf({2}), selectionOf({1, 6}), true);
    QTest::newRow("one added, two there already")
        << both << both.vehicles << Language::English
        << QStringLiteral("Added to traffic: Bus.\nAlready in traffic: Patriot, Pizza Boy\n\nThe "
                          "game is running: restart it for the changes to take effect.")
        << QStringLiteral("Added to traffic: Bus.\nAlready in traffic: Patriot, Pizza Boy\n\nThe "
                          "game is running: restart it for the changes to take effect.");
    // The add went to the copy Windows keeps for a program without write access to the original.
    // The report must name that file, or the player would look for the change in the wrong place.
    AddDone copy = done(selectionOf({2}), {});
    copy.copy = true;
    copy.file = QStringLiteral("C:/Users/p/AppData/Local/VirtualStore/GTA/data/default.ide");
    // Separators are converted because the report shows the path in the platform's form; on
    // Windows the slashes above become backslashes.
    const QString copyLine = QStringLiteral("\nИзменена копия файла, которую читает игра: ") +
                             QDir::toNativeSeparators(copy.file);
    QTest::newRow("Windows' copy written")
        << copy << copy.vehicles << Language::Russian
        << QStringLiteral("В игру успешно добавлены :\n Bus") + copyLine
        << QStringLiteral("В игру успешно добавлены: Bus.") + copyLine;
    // The copy flag and path are set as before, but no line was written, so the sentence about a
    // changed copy must be absent. The window is handed Bus as added and reports it so, while the
    // command line says it was in traffic already.
    AddDone copyUnchanged = done({}, selectionOf({2}));
    copyUnchanged.copy = true;
    copyUnchanged.file = copy.file;
    QTest::newRow("Windows' copy, nothing written to it")
        << copyUnchanged << AddedVehicles{selectionOf({2}), {}} << Language::Russian
        << QStringLiteral("В игру успешно добавлены :\n Bus")
        << QStringLiteral("Уже в движении: Bus");
    // The refusal lies in the outcome and the lists of vehicles stay empty. The running game is
    // not mentioned, as the file is unchanged.
    AddDone full = done({}, {}, true);
    full.outcome = {.status = AddOutcome::Status::ClassesFull,
                    .overLimit = {{"normal", 27, selectionOf({1, 4})}}};
    // The advice differs between the front ends: the window asks to untick boxes, while the
    // command line, which has none, asks to leave the vehicles out. Everything around it must be
    // the same.
    QTest::newRow("a class over the limit: the window's boxes, the command's vehicles")
        << full << AddedVehicles{} << Language::Russian
        << QStringLiteral("Ошибка! В игре не больше 25 машин одного класса, а в классе normal их "
                          "стало бы 27.\nСнимите флажки у машин этого класса: Patriot, Ambulance.\n"
                          "Файл не изменён.")
        << QStringLiteral("Ошибка! В игре не больше 25 машин одного класса, а в классе normal их "
                          "стало бы 27.\nНе добавляйте машины этого класса: Patriot, Ambulance.\n"
                          "Файл не изменён.");
    QTest::newRow("a class over the limit, in English")
        << full << AddedVehicles{} << Language::English
        << QStringLiteral("Error! The game keeps no more than 25 vehicles of one class, and class "
                          "normal would have 27.\nUntick the vehicles of this class: Patriot, "
                          "Ambulance.\nThe file was not changed.")
        << QStringLiteral("Error! The game keeps no more than 25 vehicles of one class, and class "
                          "normal would have 27.\nLeave out the vehicles of this class: Patriot, "
                          "Ambulance.\nThe file was not changed.");
}

void TestAddMessages::reportOfEachFrontEnd()
{
    QFETCH(AddDone, done);
    QFETCH(AddedVehicles, named);
    QFETCH(Language, language);
    QFETCH(QString, window);
    QFETCH(QString, commandLine);

    QVERIFY(installLanguage(*QCoreApplication::instance(), language));
    // The next row, or the next test, starts in Russian again whichever language this row asked
    // for.
    const auto russianAgain =
        qScopeGuard([] { installLanguage(*QCoreApplication::instance(), Language::Russian); });
    // The window gets the row's own list, which may hold vehicles from earlier adds; the command
    // line below gets exactly those of this add.
    QCOMPARE(addReport(done, named, ReportForm::Window), window);
    QCOMPARE(addReport(done, done.vehicles, ReportForm::CommandLine), commandLine);
}

// Russian's three plural forms come only from a catalogue: the source text has one.
void TestAddMessages::pluralFormsInEachLanguage_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<int>("models");
    QTest::addColumn<QString>("text");

    // The number and its noun go in together as %1, because the noun's ending changes with the
    // number while the rest of the sentence stays.
    const QString russian =
        QStringLiteral("\n\nВ классе normal уже %1, а игра держит не больше 25.");
    // Russian picks the form by the last digits, not the size: 31 and 121 end in 1 and take
    // "машина", 32 and 34 take "машины", 26 takes "машин". 111 ends in 11, which is an exception
    // to the rule for 1, and so takes "машин" like 26.
    QTest::newRow("31: one") << Language::Russian << 31 << russian.arg("31 машина");
    QTest::newRow("32: few") << Language::Russian << 32 << russian.arg("32 машины");
    QTest::newRow("34: few") << Language::Russian << 34 << russian.arg("34 машины");
    QTest::newRow("26: many") << Language::Russian << 26 << russian.arg("26 машин");
    QTest::newRow("111: many") << Language::Russian << 111 << russian.arg("111 машин");
    QTest::newRow("121: one") << Language::Russian << 121 << russian.arg("121 машина");
    const QString english =
        QStringLiteral("\n\nClass normal already has %1, and the game keeps no more than 25.");
    // One vehicle is no breach of a limit of 25, but it is the only number that shows the English
    // singular. The message prints the count it is given.
    QTest::newRow("English, 1") << Language::English << 1 << english.arg("1 vehicle");
    QTest::newRow("English, 31") << Language::English << 31 << english.arg("31 vehicles");
}

void TestAddMessages::pluralFormsInEachLanguage()
{
    QFETCH(Language, language);
    QFETCH(int, models);
    QFETCH(QString, text);

    QVERIFY(installLanguage(*QCoreApplication::instance(), language));
    const auto russianAgain =
        qScopeGuard([] { installLanguage(*QCoreApplication::instance(), Language::Russian); });
    // Success with no vehicles named, so the note on the class is the only paragraph after the
    // report.
    const AddOutcome outcome{.pastTheLimit = {{"normal", models}}};
    // Only the end is compared: the report before it is covered by other tests, and the expected
    // text begins with the blank line that sets the note apart.
    QVERIFY(messageFor(outcome).endsWith(text));
}

// Supplies main with a QCoreApplication, the instance the tests hand to installLanguage, and needs
// no display. The moc output is included after it because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestAddMessages)
#include "tst_addmessages.moc"
