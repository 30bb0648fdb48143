/*
 * Runs Velmora's Add and Restore against files laid out in temporary folders and compares the
 * results byte for byte with what the fixture helpers compute. A typical case writes a
 * stock-shaped default.ide, applies an Add through the library, may let a simulated other program
 * or failing drive meddle, and then checks the status, the Russian report and the bytes left
 * behind. Many failing cases also compare a snapshot of the folder from before the call, so a
 * stray lock, copy or temporary fails them too. ReportMemory carries the names a window has
 * claimed from one Add to the next, so a test that shares one object models one window, and a new
 * object models a restart. Cases that need lowered rights, a full disk or a read-only mount run
 * the operation in a child process, whose first output field and exit code are compared.
 */
#include "addmessages.h"
#include "fixture.h"
#include "operations/addoperation.h"
#include "operations/definitionspath.h"
#include "reportmemory.h"
#include "vehicletexts.h"
#include "write/backuprecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace velmora;
using namespace velmora::testing;

namespace {

// First line of a successful report, up to and including its newline. The vehicles' names follow
// it directly, so a report that names nothing is exactly this string.
const QString header = QStringLiteral("В игру успешно добавлены :\n");

// Lays out the files of one case under dir and returns the path to give Add.
using Setup = std::function<QString(const QString &dir)>;

// An Add as the window runs it, with what its report names and the report.
struct WindowAdd : AddOutcome {
    // The window's whole claim after this Add, so it may include vehicles from earlier Adds made
    // with the same ReportMemory. It stays empty when the Add fails.
    AddedVehicles named;
    QString report;
};

// Overload that adds the window's part to the library call. Passing the same window again lets
// names accumulate; passing a new one models a restart. Tests that choose for themselves what the
// window had shown greyed, or that need no report memory, call velmora::addVehicles directly.
WindowAdd addVehicles(const QString &path, Selection selected, ReportMemory &window,
                      const AddOptions &options = {})
{
    // The first initializer fills the AddOutcome base and the two empty ones fill named and
    // report. A failed Add returns with both still empty and never reaches afterAdd, so the
    // window's memory keeps what it had.
    WindowAdd add{velmora::addVehicles(path, selected, options), {}, {}};
    if (add.succeeded()) {
        // The window greys every vehicle its look found in traffic.
        const AddedVehicles did = addedVehicles(selected, add);
        // The third argument is the set the window had shown as in traffic. Passing everything
        // found there makes those vehicles count as the window's own, so they are named among the
        // added ones. With a file that already holds Stretch and Bus, an Add of {0, 2, 3} from a
        // new window reports all three.
        add.named = window.afterAdd(add, did, did.alreadyInTraffic);
        add.report = messageFor(add, add.named);
    }
    return add;
}

} // namespace

// QTest data columns can hold only types known to the meta-type system. These declarations must
// stand outside any namespace and come before the first addColumn or QFETCH that uses the type.
// The last one also serves the Meddle columns, because Meddle is an alias of the same
// std::function type.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(AddOutcome::Status)
Q_DECLARE_METATYPE(WriteFailure)
Q_DECLARE_METATYPE(RestoreOutcome::Status)
Q_DECLARE_METATYPE(std::function<void(const QString &)>)

class TestAddOperation : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds cases by these slot names and runs them in declaration order. A slot whose
    // name ends in _data runs first and fills the table, then its namesake runs once for each row.
    // Renaming one half of a pair therefore cuts the test off from its rows.
    void writesTheVehiclesAndReports_data();
    void writesTheVehiclesAndReports();
    void labelsAccumulateAcrossAdds();
    void repeatedAddIsHarmless();
    void reportNamesOnlyWhatTheFileHolds();
    void reportClaimsNoOtherProgramsVehicle();
    void backupIsMadeOnce();
    void restorePutsBackTheVehiclesLines_data();
    void restorePutsBackTheVehiclesLines();
    void restoreUndoesOnlyVelmorasChange_data();
    void restoreUndoesOnlyVelmorasChange();
    void restoreBringsBackAGoneFile_data();
    void restoreBringsBackAGoneFile();
    void goneFileWaitsForTheLock();
    void refusesALineThatIsNotStock_data();
    void refusesALineThatIsNotStock();
    void keepsEachClassWithinTheGamesLimit_data();
    void keepsEachClassWithinTheGamesLimit();
    void failureKeepsEarlierLabelsAndSetsNone();
    void badInput_data();
    void badInput();
    void symbolicLinkStaysALink();
    void keepsPermissions();
    void keepsTheOwner();
    void writeFailureNamesTheReason_data();
    void writeFailureNamesTheReason();
    void folderWithoutRightsSaysSo_data();
    void folderWithoutRightsSaysSo();
    void whatIsAtThePathIsTold_data();
    void whatIsAtThePathIsTold();
    void failedSecondAddKeepsTheFirstBackup();
    void damagedCopyIsNeverPutBack_data();
    void damagedCopyIsNeverPutBack();
    void damagedFileComesBackWhole_data();
    void damagedFileComesBackWhole();
    void damagedRecordIsToldAsTheRecords_data();
    void damagedRecordIsToldAsTheRecords();
    void failedFirstAddLeavesNoCopyWithoutItsRecord_data();
    void failedFirstAddLeavesNoCopyWithoutItsRecord();
    void backupRecordIsSha256sumsOwn();
    void goneFileOnAReadOnlyMountNamesTheCopy();
};

// Selections use the vehicle table's indices: 0 Stretch, 1 Patriot, 2 Bus, 3 Mr Whoopee, 4
// Ambulance, 5 Fbi Car, 6 Pizza boy, 7 Fbi Rancher. Reports list names in that order, whatever the
// order of the Adds.
void TestAddOperation::writesTheVehiclesAndReports_data()
{
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<QString>("report");

    QTest::newRow("Stretch and Bus") << selectionOf({0, 2}) << header + "Stretch Bus";
    // The space comes with the name and is not a separator put between two names, so it appears
    // even when Patriot is the first name after the header.
    QTest::newRow("only Patriot keeps its space") << selectionOf({1}) << header + " Patriot";
    // The header's own newline makes the first line; the eight names then break after the fourth,
    // giving two lines of four.
    QTest::newRow("all eight on three lines")
        << allEntries()
        << header + "Stretch Patriot Bus Mr Whoopee\nAmbulance Fbi Car Pizza boy Fbi Rancher";
    // An Add with nothing selected still succeeds and still reports, with no names after the
    // header.
    QTest::newRow("nothing ticked") << Selection() << header;
}

// Starts each row from a stock file and a window without memory, so what is named must be exactly
// what was selected.
void TestAddOperation::writesTheVehiclesAndReports()
{
    QFETCH(Selection, selected);
    QFETCH(QString, report);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    ReportMemory window;

    const WindowAdd outcome = addVehicles(path, selected, window);

    QVERIFY(outcome.succeeded());
    QCOMPARE(outcome.report, report);
    // Byte-exact: the selected lines swapped, nothing added after the text.
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selected));
    QCOMPARE(outcome.named.added, selected);
    // The way back: the file as it was, beside it, once it changed.
    QStringList expected{"default.ide"};
    // With nothing selected the file does not change, so default.ide has to be alone in the
    // folder. Otherwise the copy and its record must both be there.
    if (selected.any()) {
        expected << "default.ide.velmora.bak"
                 << "default.ide.velmora.bak.sha256";
        QCOMPARE(readBytes(path + ".velmora.bak"), stockFixture());
        // Whole needs a readable record beside the copy as well as matching bytes. The same call
        // gives RecordDamaged in damagedRecordIsToldAsTheRecords, where the copy itself is intact.
        QCOMPARE(checkCopy(path + ".velmora.bak", stockFixture()), CopyCheck::Whole);
    }
    // entryList sorts by name by default, which is why expected can be built in this order: the
    // file, its copy, then the copy's record.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expected);
}

// One window makes three Adds. Its memory has to carry Bus into the second report and both names
// into the third.
void TestAddOperation::labelsAccumulateAcrossAdds()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    ReportMemory window;

    QCOMPARE(addVehicles(path, selectionOf({2}), window).report, header + " Bus");
    // Bus went in first, yet Stretch is named first: the report follows the vehicle table and not
    // the order of adding.
    QCOMPARE(addVehicles(path, selectionOf({0}), window).report, header + "Stretch Bus");
    // Nothing is selected and nothing is written, but the report still recites what this window
    // added before.
    QCOMPARE(addVehicles(path, Selection(), window).report, header + "Stretch Bus");
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
}

// Boxes stay ticked after an Add and a restart forgets what went in: neither may touch the
// lines a second time.
void TestAddOperation::repeatedAddIsHarmless()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // Worked out from the stock text and not read back after the first Add, so a line patched a
    // second time cannot slip into the expected value.
    const QByteArray once = expectedAfterAdd(stockFixture(), selectionOf({0, 2}));

    ReportMemory window;
    QVERIFY(addVehicles(path, selectionOf({0, 2}), window).succeeded());
    // The selected lines are now in their replaced form. The Add has to recognise that form as its
    // own and accept it, although refusesALineThatIsNotStock shows that it refuses other lines
    // that differ from stock.
    QVERIFY(addVehicles(path, selectionOf({0, 2}), window).succeeded());
    QCOMPARE(readBytes(path), once);

    // An empty memory, as after a restart. Stretch and Bus are still named because the helper
    // treats vehicles found in traffic as ones the window had shown greyed.
    ReportMemory afterRestart;
    const WindowAdd outcome = addVehicles(path, selectionOf({0, 2, 3}), afterRestart);
    QVERIFY(outcome.succeeded());
    QCOMPARE(outcome.report, header + "Stretch Bus Mr Whoopee");
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2, 3})));
}

// Another program put the bus's stock line back: no later report says it is in the game.
void TestAddOperation::reportNamesOnlyWhatTheFileHolds()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    ReportMemory window;
    // The window now remembers Patriot and Bus. The next write rebuilds the file with Patriot
    // alone, so memory and file disagree about the bus.
    QVERIFY(addVehicles(path, selectionOf({1, 2}), window).succeeded());
    QVERIFY(writeBytes(path, expectedAfterAdd(stockFixture(), selectionOf({1}))));

    // Selects only Stretch. The report must combine the memory with what the file holds now:
    // Patriot is in both and stays, while Bus is only in the memory and drops out.
    const WindowAdd outcome = addVehicles(path, selectionOf({0}), window);

    QCOMPARE(outcome.report, header + "Stretch Patriot");
    QCOMPARE(outcome.named.added, selectionOf({0, 1}));
}

// A ticked bus another program put in traffic after the look is not claimed; once shown
// greyed, it counts as the window's own.
void TestAddOperation::reportClaimsNoOtherProgramsVehicle()
{
    // Calls the library and afterAdd separately, because the addVehicles helper would pass the bus
    // as already shown greyed and hide the difference tested here.
    QTemporaryDir dir;
    // The bus is in traffic before Velmora's first Add, as if another program had put it there.
    const QString path =
        stockFileIn(dir.path(), expectedAfterAdd(stockFixture(), selectionOf({2})));
    ReportMemory window;

    const AddOutcome first = velmora::addVehicles(path, selectionOf({0, 2}));
    QVERIFY(first.succeeded());
    // The empty last argument says that the window had shown no vehicle greyed. The bus was found
    // in traffic but not put there by this window, so it must stay out of the added names.
    const AddedVehicles named =
        window.afterAdd(first, addedVehicles(selectionOf({0, 2}), first), {});
    // The second line of the report means "already in traffic". It keeps the bus apart from
    // Stretch, which this Add really wrote.
    QCOMPARE(messageFor(first, named), header + "Stretch\nУже в движении: Bus");

    const AddOutcome second = velmora::addVehicles(path, selectionOf({0, 2, 5}));
    QVERIFY(second.succeeded());
    // This time the window had shown Stretch and Bus greyed before the Add, so Bus moves into the
    // list of added vehicles beside Stretch and the new Fbi Car, and the separate line disappears.
    const AddedVehicles then =
        window.afterAdd(second, addedVehicles(selectionOf({0, 2, 5}), second), selectionOf({0, 2}));
    QCOMPARE(messageFor(second, then), header + "Stretch Bus Fbi Car");
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2, 5})));
}

// The backup is the file before Velmora's first change, not after a second Add or window's.
void TestAddOperation::backupIsMadeOnce()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const QString backup = path + QStringLiteral(".velmora.bak");
    ReportMemory window;
    // An Add that selects nothing succeeds without touching the file. It must not use up the one
    // chance to take the backup.
    QVERIFY(addVehicles(path, Selection(), window).succeeded());
    QVERIFY(!QFileInfo::exists(backup)); // nothing changed, nothing to keep
    QVERIFY(!hasBackup(path));

    QVERIFY(addVehicles(path, selectionOf({0}), window).succeeded());
    QCOMPARE(readBytes(backup), stockFixture());
    QVERIFY(hasBackup(path));
    // The file already holds Stretch's replaced line here. A copy taken now, or by the second
    // window's Add below, would contain that line and fail the comparison with the stock text.
    QVERIFY(addVehicles(path, selectionOf({2}), window).succeeded());
    ReportMemory secondWindow;
    QVERIFY(addVehicles(path, selectionOf({3}), secondWindow).succeeded());
    QCOMPARE(readBytes(backup), stockFixture());
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2, 3})));
}

using Meddle = std::function<void(const QString &path)>;

// Each row gives the text the first Add finds, what another program does afterwards, and the state
// the restore must leave. The two Selection columns split the vehicles into those whose line came
// back and those the backup has no line for.
void TestAddOperation::restorePutsBackTheVehiclesLines_data()
{
    using Status = RestoreOutcome::Status;
    QTest::addColumn<QByteArray>("original"); // what the first Add found
    QTest::addColumn<Meddle>("meanwhile");    // another program, after the Add
    QTest::addColumn<Status>("status");
    QTest::addColumn<Selection>("restored");
    QTest::addColumn<Selection>("leftAlone");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray stock = stockFixture();
    const Meddle nobody = [](const QString &) {};
    QTest::newRow("every vehicle back")
        << stock << nobody << Status::Restored << allEntries() << Selection() << stock;

    // A mod installed since changes a comment and another car: it stays.
    const Meddle aMod = [](const QString &path) {
        // Edits the text as it stands after the Add. Neither the closing comment nor the banshee
        // is one of the table's eight vehicles, so a restore has no reason to touch either.
        QByteArray text = readBytes(path);
        text.replace("# end of file", "# end of file, modded");
        text.replace("\n226,\tbanshee", "\n226,\tbansheeX");
        writeBytes(path, text);
    };
    // The expected text gets the same two edits on top of stock: the vehicles' lines go back and
    // the mod's changes survive.
    QByteArray modded = stock;
    modded.replace("# end of file", "# end of file, modded");
    modded.replace("\n226,\tbanshee", "\n226,\tbansheeX");
    QTest::newRow("another program's change stays")
        << stock << aMod << Status::Restored << allEntries() << Selection() << modded;

    // The file had no rancher when it was backed up; a mod added one since.
    QByteArray noRancher = stock;
    // Line of id 220, vehicle 7. It is taken from the stock text before being removed below, so
    // the simulated mod can add the identical line later.
    const QByteArray rancher = stockLine(stock, vehicleEntry(7));
    // Adding 1 skips the newline that was matched, so the removal starts at the line's first
    // character. Adding 2 to the size takes the CR LF with it, leaving no blank line behind.
    noRancher.remove(noRancher.indexOf("\n220,") + 1, rancher.size() + 2);
    const Meddle addsARancher = [rancher](const QString &path) {
        QByteArray text = readBytes(path);
        // Matches the end of the file's last section, so the rancher goes in as that section's
        // final line and not back to its stock position.
        text.replace("end\r\n# end of file", rancher + "\r\nend\r\n# end of file");
        writeBytes(path, text);
    };
    // The rancher stays where the mod put it. The restore has no backup line to compare it with,
    // so it neither moves nor removes it.
    QByteArray rancherKept = noRancher;
    rancherKept.replace("end\r\n# end of file", rancher + "\r\nend\r\n# end of file");
    // The first Add in this row leaves out vehicle 7, because the original text has no line for it
    // and selecting it would make the whole Add fail.
    QTest::newRow("a vehicle the backup lacks is left alone")
        << noRancher << addsARancher << Status::Restored << selectionOf({0, 1, 2, 3, 4, 5, 6})
        << selectionOf({7}) << rancherKept;

    // Undoes the Add from outside, so the file already equals the backup. The restore reports that
    // nothing is left to do and lists no vehicle.
    const Meddle putsItBack = [stock](const QString &path) { writeBytes(path, stock); };
    QTest::newRow("nothing left to restore")
        << stock << putsItBack << Status::NothingToRestore << Selection() << Selection() << stock;
    // Removes the copy only; its record remains. A record with no copy beside it gives NoBackup,
    // and the file keeps its added lines.
    const Meddle deletesTheBackup = [](const QString &path) {
        QFile::remove(path + QStringLiteral(".velmora.bak"));
    };
    QTest::newRow("no backup") << stock << deletesTheBackup << Status::NoBackup << Selection()
                               << Selection() << expectedAfterAdd(stock, allEntries());
}

// Plays one row: an Add on the original text, the other program's turn, then the restore, checking
// the bytes as well as the per-vehicle results.
void TestAddOperation::restorePutsBackTheVehiclesLines()
{
    QFETCH(QByteArray, original);
    QFETCH(Meddle, meanwhile);
    QFETCH(RestoreOutcome::Status, status);
    QFETCH(Selection, restored);
    QFETCH(Selection, leftAlone);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), original);
    ReportMemory window;
    // Selects only vehicles that the original text has, since one absent line would fail the whole
    // Add with LineMissing.
    const Selection present = allEntries() & ~leftAlone;
    QVERIFY(addVehicles(path, present, window).succeeded());
    meanwhile(path);
    // Read after the other program's turn, because one row deletes the copy. A restore must
    // neither remove a backup nor create one.
    const bool hadBackup = hasBackup(path);

    const RestoreOutcome outcome = restoreVehicles(path);

    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.vehiclesWith(LineRestore::LineBack), restored);
    QCOMPARE(outcome.vehiclesWith(LineRestore::NotInBackup), leftAlone);
    QCOMPARE(readBytes(path), expected);
    // The backup stays, for the next time.
    QCOMPARE(hasBackup(path), hadBackup);
    if (hadBackup)
        QCOMPARE(readBytes(path + QStringLiteral(".velmora.bak")), original);
}

// Another program meddles after an Add: the bytes the restore leaves, and what it says.
void TestAddOperation::restoreUndoesOnlyVelmorasChange_data()
{
    using Status = RestoreOutcome::Status;
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<Meddle>("meanwhile");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("report");

    const QByteArray stock = stockFixture();
    // Turns an edit on bytes into a Meddle that reads a file, edits its text and writes it back.
    // An empty suffix edits default.ide itself; ".velmora.bak" edits the copy beside it.
    const auto edits = [](std::function<void(QByteArray &)> edit, const QString &suffix = {}) {
        return Meddle([edit, suffix](const QString &path) {
            QByteArray text = readBytes(path + suffix);
            edit(text);
            writeBytes(path + suffix, text);
        });
    };
    // As an older Velmora left it: no record, judged by its bytes alone.
    const auto noRecord = [](Meddle meddle) {
        // The record goes before the meddling starts. With the record still there, a changed copy
        // would be told as BackupDamaged by its checksum, and the checks on its lines would not
        // decide the outcome.
        return Meddle([meddle](const QString &path) {
            QFile::remove(recordPathOf(backupPathOf(path)));
            meddle(path);
        });
    };

    QTest::newRow("untouched lines as the Add wrote them")
        << selectionOf({0, 2}) << Meddle([](const QString &) {}) << Status::Restored << stock
        << QStringLiteral("Восстановлены исходные строки машин: Stretch, Bus");

    // A car mod sets the wheel scale of the bus and the rancher: it stays.
    const auto wheelScale = [](QByteArray &text) {
        // The needles have a space after the comma, as in the replacement lines; the stock lines
        // have a tab there. The edit therefore reaches the bus and the rancher only after an Add
        // wrote them.
        text.replace("255, 0.9", "255, 1.05").replace("254, 0.95", "254, 1.05");
    };
    QByteArray scaled = stock;
    scaled.replace("255,\t0.9", "255, 1.05").replace("254,\t0.95", "254, 1.05");
    // Starts from the text the Add writes, because these two lines are not swapped back whole: the
    // restore changes only the class in them and keeps the Add's spacing.
    QByteArray scaledBack = expectedAfterAdd(stock, selectionOf({2, 7}));
    // Has to run before the two replacements below, whose needles already end in 1.05.
    wheelScale(scaledBack);
    // Only the class word differs between needle and result: normal goes back to big for the bus
    // and to ignore for the rancher. The scale of 1.05 stays.
    scaledBack.replace("null,   normal,        10,     7,  0,      255, 1.05",
                       "null,   big,        10,     7,  0,      255, 1.05");
    scaledBack.replace("null,   normal,     10, 7,  0,      254, 1.05",
                       "null,   ignore,     10, 7,  0,      254, 1.05");
    // The report must say that only the class went back and that other changes were kept. These
    // lines no longer match what the Add wrote, so the stock lines cannot simply replace them.
    QTest::newRow("a mod's later change to another field")
        << selectionOf({2, 7}) << edits(wheelScale) << Status::Restored << scaledBack
        << QStringLiteral("Возвращён только класс (другие изменения сохранены): Bus, Fbi Rancher");

    const QByteArray bus = stockLine(stock, vehicleEntry(2));
    // Rewrites the bus's added line with the same field values and single spaces. The restore must
    // compare the fields, since a comparison of raw bytes would not recognise this as Velmora's
    // change.
    const auto retypes = [](QByteArray &text) {
        const QByteArray added = bytesOf(vehicleEntry(2).replacementLine);
        text.replace(text.indexOf(added), added.size(),
                     "161, bus, bus, car, BUS, BUS, null, normal, 10, 7, 0, 255, 0.9");
    };
    // The expected line keeps the player's spacing and differs from the retyped one in a single
    // word, big in place of normal.
    QByteArray retyped = stock;
    retyped.replace(retyped.indexOf(bus), bus.size(),
                    "161, bus, bus, car, BUS, BUS, null, big, 10, 7, 0, 255, 0.9");
    QTest::newRow("a line the player retyped with other spacing")
        << selectionOf({2}) << edits(retypes) << Status::Restored << retyped
        << QStringLiteral("Возвращён только класс (другие изменения сохранены): Bus");

    // Cut inside the first vehicle's line: no line of the copy is whole, nothing goes back.
    const auto cutsTheBackup = [](QByteArray &text) { text.truncate(text.indexOf("139,") + 24); };
    // Keeping 24 bytes from "139," leaves the start of Stretch's line without its end, and the
    // seven other vehicles' lines, which come later in the file, are lost. The report separates
    // the two: Stretch is cut or damaged, the others have no line in the copy. The remnant also
    // makes this NothingRestorable and not BackupNoLines.
    QTest::newRow("a backup cut inside the Stretch line")
        << allEntries() << noRecord(edits(cutsTheBackup, QStringLiteral(".velmora.bak")))
        << Status::NothingRestorable << expectedAfterAdd(stock, allEntries())
        << QStringLiteral("Ошибка! Строки машин не восстановлены.\n"
                          "В копии нет строк машин (оставлены как есть): Patriot, Bus, Mr Whoopee, "
                          "Ambulance, Fbi Car, Pizza boy, Fbi Rancher\n"
                          "В копии строки машин обрезаны или повреждены (оставлены как есть): "
                          "Stretch\n"
                          "Файл не изменён.");

    const QByteArray rancher = stockLine(stock, vehicleEntry(7));
    // Removes the rancher's added line together with its CR LF, so the backup has a line for it
    // and the file has none.
    const auto deletesTheRancher = [](QByteArray &text) {
        const QByteArray added = bytesOf(vehicleEntry(7).replacementLine) + "\r\n";
        text.remove(text.indexOf(added), added.size());
    };
    // The restore does not insert a line the file lacks: seven vehicles go back, the rancher stays
    // out, and the status is still Restored with the rancher named on a line of its own.
    QByteArray noRancher = stock;
    noRancher.remove(noRancher.indexOf(rancher), rancher.size() + 2);
    QTest::newRow("a vehicle missing from the file")
        << allEntries() << edits(deletesTheRancher) << Status::Restored << noRancher
        << QStringLiteral("Восстановлены исходные строки машин: Stretch, Patriot, Bus, Mr Whoopee, "
                          "Ambulance, Fbi Car, Pizza boy\n"
                          "В файле нет строк машин (не восстановлены): Fbi Rancher");

    // Another program's class for the limousine stays: Velmora never wrote it.
    const QByteArray stretch = stockLine(stock, vehicleEntry(0));
    // Stretch's stock line with class poorfamily: neither the stock class, ignore, nor the one an
    // Add writes.
    QByteArray poorStretch = stretch;
    poorStretch.replace("\tignore,", "\tpoorfamily,");
    // Works on either form of the file. If Stretch's stock line is there, because only the bus was
    // added, that line is replaced; otherwise the Add's replacement line is. Both rows below
    // therefore end with the same Stretch line.
    const auto poorLimousine = [stretch, poorStretch](QByteArray &text) {
        const qsizetype at = text.indexOf(stretch);
        if (at >= 0)
            text.replace(at, stretch.size(), poorStretch);
        else
            text.replace(bytesOf(vehicleEntry(0).replacementLine), poorStretch);
    };
    QByteArray poorStock = stock;
    poorLimousine(poorStock);
    // The bus goes back to its stock line while Stretch's foreign class is left and named in a
    // second sentence. One vehicle left alone does not stop the others from being restored.
    QTest::newRow("another program's class, beside the bus Velmora added")
        << selectionOf({2}) << edits(poorLimousine) << Status::Restored << poorStock
        << QStringLiteral("Восстановлены исходные строки машин: Bus\n"
                          "Класс машин изменён другой программой (оставлены как есть): Stretch");
    // Velmora did write this line, but its class has been overwritten since, so none of Velmora's
    // changes remain. That counts as NothingToRestore, which succeeded() accepts, and not as an
    // error.
    QTest::newRow("another program's class over the one Velmora wrote")
        << selectionOf({0}) << edits(poorLimousine) << Status::NothingToRestore << poorStock
        << QStringLiteral("Изменений Velmora в строках машин не осталось.\nФайл не изменён.\n"
                          "Класс машин изменён другой программой (оставлены как есть): Stretch");

    // A copy no Add made is refused, whatever the file holds.
    const QByteArray added = expectedAfterAdd(stock, selectionOf({0, 2}));
    // Without its record the copy is judged by its content alone. An empty one is refused before
    // any line of the file changes, so the added lines stay.
    QTest::newRow("an emptied backup")
        << selectionOf({0, 2})
        << noRecord([](const QString &path) { writeBytes(path + ".velmora.bak", {}); })
        << Status::BackupEmpty << added
        << QStringLiteral("Ошибка! Копия файла пуста.\nФайл не изменён.");
    // The copy was taken before the Add, so each vehicle's line in it is still the stock one and
    // can be removed by matching the fixture.
    const auto noVehicleLine = [](QByteArray &text) {
        for (const VehicleEntry &entry : vehicleTable())
            text.replace(stockLine(stockFixture(), entry) + "\r\n", "");
    };
    // Unlike the copy cut inside the Stretch line, this one keeps no trace of any vehicle, which
    // gives the separate status BackupNoLines.
    QTest::newRow("a backup with no vehicle's line")
        << selectionOf({0, 2}) << noRecord(edits(noVehicleLine, QStringLiteral(".velmora.bak")))
        << Status::BackupNoLines << added
        << QStringLiteral("Ошибка! В копии файла нет строк машин.\nФайл не изменён.");

    // No lines to put back into: the whole copy comes back instead.
    QTest::newRow("an emptied file")
        << allEntries() << Meddle([](const QString &path) { writeBytes(path, {}); })
        << Status::Repaired << stock
        << QStringLiteral("Файл default.ide повреждён, и Velmora вернула его из копии "
                          "default.ide.velmora.bak: он такой, каким был до первого изменения "
                          "Velmora.");
}

// Runs one row of the table: an Add, the meddling and a restore. Bytes, status and wording are
// checked together, so a correct file with a wrong explanation fails as well.
void TestAddOperation::restoreUndoesOnlyVelmorasChange()
{
    QFETCH(Selection, selected);
    QFETCH(Meddle, meanwhile);
    QFETCH(RestoreOutcome::Status, status);
    QFETCH(QByteArray, expected);
    QFETCH(QString, report);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    ReportMemory window;
    QVERIFY(addVehicles(path, selected, window).succeeded());
    meanwhile(path);
    const QString backup = path + QStringLiteral(".velmora.bak");
    // Read after the meddling, since some rows damage the copy itself. The last check then shows
    // that the restore leaves even a bad copy exactly as it found it.
    const QByteArray backupBefore = readBytes(backup);

    const RestoreOutcome outcome = restoreVehicles(path);

    QCOMPARE(outcome.status, status);
    QCOMPARE(readBytes(path), expected);
    QCOMPARE(messageFor(outcome), report);
    // Three statuses count as success: lines restored, nothing left to restore, and the whole file
    // put back. The refusals in this table must all make succeeded() false.
    QCOMPARE(outcome.succeeded(), status == RestoreOutcome::Status::Restored ||
                                      status == RestoreOutcome::Status::NothingToRestore ||
                                      status == RestoreOutcome::Status::Repaired);
    QCOMPARE(readBytes(backup), backupBefore);
}

// Each row puts something, or nothing, where the backup would be; default.ide itself is never
// created.
void TestAddOperation::restoreBringsBackAGoneFile_data()
{
    using Status = RestoreOutcome::Status;
    QTest::addColumn<std::function<void(const QString &)>>("beside"); // given the backup's path
    QTest::addColumn<Status>("status");

    // writeBackup leaves the copy and its record, unlike writeBytes in the next row, which leaves
    // a copy that nothing vouches for.
    QTest::newRow("the backup beside it")
        << std::function<void(const QString &)>(
               [](const QString &backup) { writeBackup(backup, stockFixture()); })
        << Status::BroughtBack;
    // Nothing vouches for it: it goes back only where the player says so.
    QTest::newRow("the backup without its record")
        << std::function<void(const QString &)>(
               [](const QString &backup) { writeBytes(backup, stockFixture()); })
        << Status::CopyUnvouched;
    // With neither file nor copy there is nothing to bring back, so the restore reports the file
    // as not found.
    QTest::newRow("no backup") << std::function<void(const QString &)>([](const QString &) {})
                               << Status::FileNotFound;
    // This copy has no record either, but its emptiness is reported in preference to
    // CopyUnvouched: offering to trust it would gain the player nothing.
    QTest::newRow("an emptied backup") << std::function<void(const QString &)>(
                                              [](const QString &backup) { writeBytes(backup, {}); })
                                       << Status::BackupEmpty;
    QTest::newRow("a backup with no vehicle's line")
        << std::function<void(const QString &)>([](const QString &backup) {
               // Text with a cars section but none of the table's vehicles. Putting it back would
               // give the player a file Velmora cannot have copied.
               writeBytes(backup, "# a file of some other game\r\ncars\r\nend\r\n");
           })
        << Status::BackupNoLines;
#ifdef Q_OS_UNIX
    // On Windows QFile::link makes a shortcut (.lnk), not a symbolic link.
    QTest::newRow("a link in the backup's place")
        << std::function<void(const QString &)>([](const QString &backup) {
               // The link's target holds the complete stock text, so the refusal comes from the
               // link itself and not from what it leads to. The result is the same as with no
               // backup at all.
               writeBytes(backup + QStringLiteral(".elsewhere"), stockFixture());
               QFile::link(backup + QStringLiteral(".elsewhere"), backup);
           })
        << Status::FileNotFound;
#endif
}

// Only the backup left, as a drive dying mid-replace can: it becomes the file again, from
// nothing else; a broken write's new bytes beside it stay.
void TestAddOperation::restoreBringsBackAGoneFile()
{
    QFETCH(std::function<void(const QString &)>, beside);
    QFETCH(RestoreOutcome::Status, status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    beside(backupPathOf(path));
    // Named like a leftover temporary and filled with the text of a finished Add. A restore that
    // took its bytes from here would produce the added lines in place of the stock ones.
    const QString left = dir.filePath(QStringLiteral(".velmora-a1b2c3d4"));
    QVERIFY(writeBytes(left, expectedAfterAdd(stockFixture(), allEntries())));
    const auto before = snapshotOf(dir.path());

    const RestoreOutcome outcome = restoreVehicles(path);

    QCOMPARE(outcome.status, status);
    QVERIFY(QFileInfo::exists(left));
    // Any status other than BroughtBack must leave the folder exactly as it was: no default.ide,
    // no lock, and the leftover untouched.
    if (status != RestoreOutcome::Status::BroughtBack) {
        QCOMPARE(snapshotOf(dir.path()), before);
        return;
    }
    QVERIFY(outcome.succeeded());
    QCOMPARE(readBytes(path), stockFixture());
    QCOMPARE(readBytes(backupPathOf(path)), stockFixture());
    // Nothing of the lock left, and a second restore has nothing to do.
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{".velmora-a1b2c3d4", "default.ide", "default.ide.velmora.bak",
                          "default.ide.velmora.bak.sha256"}));
    // The file now equals its backup, so a second restore finds nothing of Velmora's to undo.
    QCOMPARE(restoreVehicles(path).status, RestoreOutcome::Status::NothingToRestore);
}

// Under another Velmora's lock, a gone file's restore waits, then names the copy to take.
void TestAddOperation::goneFileWaitsForTheLock()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    QVERIFY(writeBackup(backupPathOf(path), stockFixture()));
    // A wait of zero takes the lock at once or fails. Nothing else uses this new folder, so a
    // failure here is an error in the test's setup.
    Expected<FolderLock, Unheld> taken = FolderLock::take(dir.path(), std::chrono::milliseconds(0));
    QVERIFY(taken);
    // Moved into a variable of its own so that the lock lasts through the restore and can be let
    // go by assignment later.
    FolderLock held = std::move(*taken);
    AddOptions briefly;
    // Shortens the wait so the restore gives up after about 300 ms while the lock is still held.
    briefly.lockWait = std::chrono::milliseconds(300);

    const RestoreOutcome outcome = restoreVehicles(path, briefly);

    QCOMPARE(outcome.status, RestoreOutcome::Status::NotBroughtBack);
    QCOMPARE(outcome.write.failure, WriteFailure::Busy);
    // Not "no more": the restore did not remove it; the copy is taken by hand.
    QCOMPARE(messageFor(outcome),
             QStringLiteral("Ошибка! Не удалось вернуть файл: файл занят другой программой.\n"
                            "Копия цела: скопируйте default.ide.velmora.bak из папки %1 под "
                            "именем default.ide, когда диск это позволит.")
                 .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    QVERIFY(!QFileInfo::exists(path));
    // Assigning an empty FolderLock releases the one that was held. The listing then shows that no
    // lock file stays behind and that the refused restore left nothing either.
    held = {};
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{"default.ide.velmora.bak", "default.ide.velmora.bak.sha256"}));
    // The same call with the same options now succeeds, which shows that only the lock stood in
    // the way before.
    QCOMPARE(restoreVehicles(path, briefly).status, RestoreOutcome::Status::BroughtBack);
}

void TestAddOperation::refusesALineThatIsNotStock_data()
{
    // One row for each table entry, identified by its index. addRow formats the row's name itself,
    // so the temporary UTF-8 string needs to live only until the end of the statement.
    QTest::addColumn<int>("index");
    for (const VehicleEntry &entry : vehicleTable())
        QTest::addRow("%s", vehicleName(entry).toUtf8().constData()) << entry.index;
}

// Spoils one vehicle's line and selects all eight. The other seven lines are still stock, so an
// unchanged file also shows that an Add writes either every selected line or none.
void TestAddOperation::refusesALineThatIsNotStock()
{
    QFETCH(int, index);

    QByteArray text = stockFixture();
    const QByteArray line = stockLine(text, vehicleEntry(std::size_t(index)));
    // Inserts at the line's end, before its CR LF, so the line gains one field while its key and
    // existing fields stay valid.
    text.insert(text.indexOf(line) + line.size(), ",extra");

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), text);
    ReportMemory window;
    const WindowAdd outcome = addVehicles(path, allEntries(), window);

    QCOMPARE(outcome.status, AddOutcome::Status::LineDiffers);
    QCOMPARE(outcome.failedIndex, index);
    QCOMPARE(readBytes(path), text);
}

namespace {

// n more models of a class, each of its own id, at the cars section's end.
QByteArray withModels(const QByteArray &trafficClass, int n, QByteArray text = stockFixture())
{
    // Static, so ids go on from one call to the next. One row nests two calls: starting from 300,
    // its 25 richfamily models would take 300 to 324 and its 14 normal ones 325 to 338, with no id
    // used twice.
    static int id = 300;
    QByteArray lines;
    for (int i = 0; i < n; ++i, ++id)
        lines += QByteArray::number(id) + ",\tcar" + QByteArray::number(id) +
                 ",\tcar,\tcar,\t\tCAR,\tCAR,\tnull,\t" + trafficClass +
                 ",\t10,\t7,\t0,\t\t40,\t0.8\r\n";
    // Puts the new lines before the last section's closing "end", where they still belong to the
    // cars section and so count towards their class.
    return text.replace("end\r\n# end of file", lines + "end\r\n# end of file");
}

} // namespace

// The game keeps 25 models a class (the fixture: 11 normal, 1 big): an Add growing one past
// is refused, changing nothing; one past already and not grown is told of.
void TestAddOperation::keepsEachClassWithinTheGamesLimit_data()
{
    // The message column has two uses. For a refused Add it is the complete error text; otherwise
    // it is what must follow the ordinary report, empty when no class is over the limit.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("message"); // the refusal, or how the report ends

    // The placeholders are the class, the number of models it would have, and the ticked vehicles
    // that go to it. The text is repeated for each class that would overflow, with the "file not
    // changed" sentence once at the end.
    const QString full = QStringLiteral("Ошибка! В игре не больше 25 машин одного класса, а в "
                                        "классе %1 их стало бы %2.\nСнимите флажки у машин "
                                        "этого класса: %3.");
    const QString unchanged = QStringLiteral("\nФайл не изменён.");
    const QString past =
        QStringLiteral("\n\nВ классе %1 уже %2 машин, а игра держит не больше 25.");
    // 11 normal in the fixture plus 13 make 24, and the bus brings that to 25. The limit itself is
    // still allowed.
    QTest::newRow("24 + 1") << withModels("normal", 13) << selectionOf({2}) << false << QString();
    // 11 + 14 = 25, so the class is full before the Add and the bus would be number 26.
    QTest::newRow("25 + 1") << withModels("normal", 14) << selectionOf({2}) << true
                            << full.arg("normal").arg(26).arg("Bus") + unchanged;
    // Patriot and Bus both go to normal: 11 + 12 = 23, and 23 + 2 = 25. The vehicles have to be
    // counted together and not each against the starting number.
    QTest::newRow("two going to one class, 23 + 2")
        << withModels("normal", 12) << selectionOf({1, 2}) << false << QString();
    // 11 + 13 = 24. Either vehicle alone would fit, but both make 26, so the refusal names both
    // and lets the player choose which to untick.
    QTest::newRow("two going to one class, 24 + 2")
        << withModels("normal", 13) << selectionOf({1, 2}) << true
        << full.arg("normal").arg(26).arg("Patriot, Bus") + unchanged;
    // Six of the eight vehicles go to normal, so the class grows from 11 to 17 and stays well
    // below the limit.
    QTest::newRow("the stock-shaped file, all eight")
        << stockFixture() << allEntries() << false << QString();
    // 11 + 9 = 20, plus the six going to normal, is 26. Stretch and Pizza boy go to other classes
    // and must not be among the vehicles the player is told to untick.
    QTest::newRow("all eight, one too many")
        << withModels("normal", 9) << allEntries() << true
        << full.arg("normal").arg(26).arg(
               "Patriot, Bus, Mr Whoopee, Ambulance, Fbi Car, Fbi Rancher") +
               unchanged;
    // richfamily has its 25, but the bus goes to normal, which grows only from 11 to 12. A full
    // class matters only when a selected vehicle would join it.
    QTest::newRow("a full class the vehicle is not going to")
        << withModels("richfamily", 25) << selectionOf({2}) << false << QString();
    // Both classes stand at 25 and would reach 26. Normal is told first, although Stretch comes
    // before Bus in the selection.
    QTest::newRow("two classes over, in the game's order of classes")
        << withModels("normal", 14, withModels("richfamily", 25)) << selectionOf({0, 2}) << true
        << full.arg("normal").arg(26).arg("Bus") + u'\n' +
               full.arg("richfamily").arg(26).arg("Stretch") + unchanged;
    // The bus leaves big for normal, bringing big down towards the limit.
    QTest::newRow("a class the vehicle leaves")
        << withModels("big", 25) << selectionOf({2}) << false << QString();
    // The fixture's one big model is the bus itself: 1 + 26 = 27, and 26 once it leaves. The class
    // shrinks, so the Add goes through and only mentions that it is still over.
    QTest::newRow("a class the vehicle leaves, still over")
        << withModels("big", 26) << selectionOf({2}) << false << past.arg("big").arg(26);
    // 27 of class normal already: the limousine goes to richfamily.
    QTest::newRow("past already, not grown")
        << withModels("normal", 16) << selectionOf({0}) << false << past.arg("normal").arg(27);
    // 11 + 16 = 27, and the bus would make 28. Stretch could go in without trouble, but the Add is
    // refused as a whole, and only Bus is named.
    QTest::newRow("past already, grown") << withModels("normal", 16) << selectionOf({0, 2}) << true
                                         << full.arg("normal").arg(28).arg("Bus") + unchanged;
    // The text already has the bus in normal, so the count starts at 12 + 16 = 28. Selecting the
    // bus again adds nothing to the class, so this is told and not refused.
    QTest::newRow("past already, the vehicle in it already")
        << withModels("normal", 16, expectedAfterAdd(stockFixture(), selectionOf({2})))
        << selectionOf({2}) << false << past.arg("normal").arg(28);
    // The game compares class words exactly: "Normal" is none of its classes.
    QTest::newRow("a word the game does not know counts in no class")
        << withModels("Normal", 20) << selectionOf({2}) << false << QString();
}

// Checks both outcomes of the limit: an allowed Add must write exactly the selected lines and may
// end with a notice, and a refused one must leave the folder untouched.
void TestAddOperation::keepsEachClassWithinTheGamesLimit()
{
    QFETCH(QByteArray, text);
    QFETCH(Selection, selected);
    QFETCH(bool, refused);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), text);
    // Taken before the Add, so a refusal also fails the test if it leaves a backup, record or lock
    // behind.
    const QMap<QString, QByteArray> before = snapshotOf(dir.path());
    ReportMemory window;

    const WindowAdd outcome = addVehicles(path, selected, window);

    if (!refused) {
        QVERIFY(outcome.succeeded());
        QCOMPARE(readBytes(path), expectedAfterAdd(text, selected));
        // A default AddOutcome carries no class over the limit, so messageFor gives the plain
        // report for the same names. The row's notice is then appended to it.
        QCOMPARE(outcome.report, messageFor(AddOutcome{}, outcome.named) + message);
        return;
    }
    QCOMPARE(outcome.status, AddOutcome::Status::ClassesFull);
    QCOMPARE(messageFor(outcome), message);
    QCOMPARE(snapshotOf(dir.path()), before);
    QVERIFY(outcome.named.added.none());
}

void TestAddOperation::failureKeepsEarlierLabelsAndSetsNone()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    ReportMemory window;
    // Gives the window one name to remember, Patriot, before the Add that fails.
    QVERIFY(addVehicles(path, selectionOf({1}), window).succeeded());

    QByteArray noRancher = readBytes(path);
    // Puts the letter O in place of the zero in 220. The line is still there to a reader's eye,
    // but nothing in the file defines vehicle 7 any more.
    noRancher.replace("\n220,", "\n22O,");
    writeBytes(path, noRancher);

    // Stretch's line could be replaced, the rancher's cannot be found. The failure must come
    // before anything is written, with failedIndex naming the vehicle at fault.
    const WindowAdd failed = addVehicles(path, selectionOf({0, 7}), window);
    QCOMPARE(failed.status, AddOutcome::Status::LineMissing);
    QCOMPARE(failed.failedIndex, 7);
    QCOMPARE(readBytes(path), noRancher);
    QVERIFY(failed.named.added.none()); // Stretch never reached the file

    // The failed Add neither erased Patriot from the window's memory nor put Stretch into it, as
    // an empty Add afterwards shows.
    QCOMPARE(addVehicles(path, Selection(), window).report, header + " Patriot");
}

// Every kind of path a user can give: a failure leaves every file as it was, nothing hangs.
void TestAddOperation::badInput_data()
{
    using Status = AddOutcome::Status;
    // The setup column creates the files when the row runs and returns the path to try.
    // WriteFailure stays None unless the Add got as far as NotWritten.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<Status>("status");
    QTest::addColumn<WriteFailure>("failure");
    // Non-empty: the Add runs in the child with these options.
    QTest::addColumn<QStringList>("childOptions");

    const Selection two = selectionOf({0, 2});
    auto notFound = [&](const char *name, Setup setup, Selection selected = selectionOf({0, 2})) {
        QTest::newRow(name) << setup << selected << Status::FileNotFound << WriteFailure::None
                            << QStringList();
    };
    // A readable file that lacks a ticked vehicle's line is named as such.
    auto lineMissing = [&](const char *name, Setup setup,
                           Selection selected = selectionOf({0, 2})) {
        QTest::newRow(name) << setup << selected << Status::LineMissing << WriteFailure::None
                            << QStringList();
    };

    notFound("empty path", [](const QString &) { return QString(); });
    notFound(
        "empty path, nothing ticked", [](const QString &) { return QString(); }, Selection());
    // A stock file lies in the folder, but the path is only spaces. The Add must not treat that as
    // the folder or guess at the file.
    notFound("spaces only", [](const QString &dir) {
        stockFileIn(dir);
        return QStringLiteral("   ");
    });
    notFound("missing file", [](const QString &dir) { return dir + "/default.ide"; });
    notFound("missing folder", [](const QString &dir) { return dir + "/data/default.ide"; });
    // Uses an ordinary file as if it were a folder. The system's error differs from that of an
    // absent name, but the player is told the same thing.
    notFound("parent is a file", [](const QString &dir) {
        stockFileIn(dir);
        return dir + "/default.ide/default.ide";
    });
#ifdef Q_OS_UNIX
    // On Windows QFile::link makes a shortcut (.lnk), not a symbolic link.
    notFound("link that points nowhere", [](const QString &dir) {
        QFile::link(dir + "/gone.ide", dir + "/default.ide");
        return dir + "/default.ide";
    });
#endif
    // An empty file can be read, so what is wrong is the absent line and not the path. The same
    // file with nothing ticked is a successful Add further down.
    lineMissing("empty file", [](const QString &dir) { return stockFileIn(dir, QByteArray()); });
    lineMissing("binary file without keys", [](const QString &dir) {
        QByteArray noise;
        // Fixed arithmetic, so every run gets the same bytes. The mask 0xEF clears bit 0x10, which
        // the ASCII digits 0x30 to 0x39 all have: 0x31 becomes 0x21. No vehicle's id can therefore
        // appear by chance.
        for (int i = 0; i < 4096; ++i)
            noise.append(char((i * 37 + 11) % 256 & 0xEF)); // no ASCII digit 1..9 run
        noise.replace('1', 'x');
        return stockFileIn(dir, noise);
    });
    lineMissing(
        "only some of the keys",
        [](const QString &dir) {
            QByteArray text = stockFixture();
            // Cuts the text just before the line of id 200. Earlier vehicles could still be
            // replaced, but with all eight ticked one absent line must stop the Add.
            text.truncate(text.indexOf("\n200,"));
            return stockFileIn(dir, text);
        },
        allEntries());
#ifdef Q_OS_UNIX
    // Not on Windows, where only read-only exists; root reads anything, so the file and the
    // child's Add are nobody's.
    QTest::newRow("no read permission")
        << Setup([](const QString &dir) {
               const QString path = stockFileIn(dir);
               // When the tests run as root, the child runs as nobody and needs to own the file
               // for the owner bits set below to apply to it. An empty path makes badInput report
               // that the case could not be set up.
               if (isRoot() && chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
                   return QString();
               // QTemporaryDir creates a folder only its owner may enter. Without this bit nobody
               // could not reach the file at all, and the case would test the folder's rights
               // instead of the file's.
               QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther);
               // The owner may write but not read. The Add cannot see the text, so this comes out
               // as FileNotFound and not as a write failure.
               QFile::setPermissions(path, QFileDevice::WriteOwner);
               return path;
           })
        << two << Status::FileNotFound << WriteFailure::None
        << (isRoot() ? QStringList{QStringLiteral("--as-nobody")} : QStringList());
#endif
    QTest::newRow("read-only file") << Setup([](const QString &dir) {
        const QString path = stockFileIn(dir);
        // On POSIX a rename over a read-only file needs only the folder's rights, so the system
        // would not stop such a replacement. The Add itself has to honour the file's mode.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        return path;
    }) << two << Status::NotWritten << WriteFailure::ReadOnlyFile
                                    << QStringList();
    // The digits occur, but no line defines the vehicle.
    lineMissing(
        "binary with a key inside",
        [](const QString &dir) {
            // The literal is split because a hex escape takes all hex digits that follow, so
            // \x02139 would be read as one escape. The length 7 is given because a NUL stands
            // among the bytes: two, then the three digits, then two more.
            return stockFileIn(dir, QByteArray("\x01\x02"
                                               "139\x00\xff",
                                               7));
        },
        selectionOf({0}));
    // No line has to be found when nothing is selected, so an Add on an empty file succeeds and
    // leaves it empty.
    QTest::newRow("empty file, nothing ticked")
        << Setup([](const QString &dir) { return stockFileIn(dir, QByteArray()); }) << Selection()
        << Status::Added << WriteFailure::None << QStringList();
    // Non-ASCII letters and spaces in the path have to survive the way to the file system, for the
    // backup and its record as well as for the file.
    QTest::newRow("Cyrillic folder") << Setup([](const QString &dir) {
        const QString folder = dir + QStringLiteral("/Игры/GTA Вайс Сити/data");
        QDir().mkpath(folder);
        return stockFileIn(folder);
    }) << two << Status::Added << WriteFailure::None
                                     << QStringList();
    // As the window reads the box: a folder holding the file stands for it.
    QTest::newRow("the game's folder") << Setup([](const QString &dir) {
        // The folder is spelled Data here and data in the other rows. On a case-sensitive file
        // system definitionsPath has to find it whatever the case of its letters.
        QDir().mkpath(dir + "/Data");
        stockFileIn(dir + "/Data");
        return definitionsPath(dir);
    }) << two << Status::Added << WriteFailure::None
                                       << QStringList();
    // A path in quotes with the platform's own separators, as it may be pasted. The file lies
    // directly in this folder, so definitionsPath has to accept the data folder as well as the
    // game's.
    QTest::newRow("the data folder, quoted") << Setup([](const QString &dir) {
        stockFileIn(dir);
        return definitionsPath('"' + QDir::toNativeSeparators(dir) + '"');
    }) << two << Status::Added << WriteFailure::None
                                             << QStringList();
    // The data folder exists but is empty. Whatever definitionsPath returns for it must lead to
    // FileNotFound.
    notFound("a game folder without the file", [](const QString &dir) {
        QDir().mkpath(dir + "/data");
        return definitionsPath(dir);
    });
#ifdef Q_OS_UNIX
    QTest::newRow("symbolic link") << Setup([](const QString &dir) {
        stockFileIn(dir);
        QFile::link(dir + "/default.ide", dir + "/link.ide");
        return dir + "/link.ide";
    }) << two << Status::Added << WriteFailure::None
                                   << QStringList();
#endif
    QTest::newRow("NUL bytes outside the lines") << Setup([](const QString &dir) {
        QByteArray text = stockFixture();
        // The length is given because the literal starts with NULs. A few zero bytes before the
        // text do not make it UTF-16 or UTF-32, which whatIsAtThePathIsTold expects to be refused.
        text.prepend(QByteArray("\0\0\0\r\n", 5));
        return stockFileIn(dir, text);
    }) << two << Status::Added << WriteFailure::None
                                                 << QStringList();
}

// Runs one path through an Add, in a child process when the row needs lowered rights and in this
// process otherwise. Success is judged by the file's new bytes, failure by a folder that has not
// changed.
void TestAddOperation::badInput()
{
    QFETCH(Setup, setup);
    QFETCH(Selection, selected);
    QFETCH(AddOutcome::Status, status);
    QFETCH(WriteFailure, failure);
    QFETCH(QStringList, childOptions);

    QTemporaryDir dir;
    const QString path = setup(dir.path());
    const QByteArray before = readBytes(path);
    // Taken after setup, so it includes whatever the row created. A failing Add must leave all of
    // it as it was.
    const auto untouched = snapshotOf(dir.path());

    // Dropping to another user would affect every later test in this process, so such rows run in
    // a child that ends afterwards.
    if (!childOptions.isEmpty()) {
        QVERIFY2(!path.isEmpty(), "the case could not be set up");
        QProcess child;
        child.start(addChildProgram(), addChildArguments(path, selected, childOptions));
        // The time limit turns an Add that hangs into a failed test. In QtTest a failed check
        // returns from the function, and QProcess ends the child when it is destroyed.
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // Exit code 4 means that the child could not set up its conditions, so its verdict would
        // say nothing about the Add.
        QVERIFY2(child.exitCode() != 4, "the child could not drop its rights");
        // The child prints its status and failure numbers before the first tab. Only that field is
        // compared; anything after it is ignored.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0),
                 childVerdict(status, failure));
        QCOMPARE(snapshotOf(dir.path()), untouched);
        return;
    }

    ReportMemory window;
    const WindowAdd outcome = addVehicles(path, selected, window);

    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.write.failure, failure);
    if (outcome.succeeded()) {
        // The expected text is derived from what the row's setup wrote, since not all rows start
        // from the plain fixture.
        QCOMPARE(readBytes(path), expectedAfterAdd(before, selected));
    } else {
        QCOMPARE(snapshotOf(dir.path()), untouched);
        QVERIFY(outcome.named.added.none());
    }
}

void TestAddOperation::symbolicLinkStaysALink()
{
#ifndef Q_OS_UNIX
    QSKIP("QFile::link makes a shortcut (.lnk) on Windows, and a symbolic link there needs a "
          "privilege that players' accounts rarely have");
#endif
    QTemporaryDir dir;
    const QString target = stockFileIn(dir.path());
    const QString first = dir.filePath("first.ide");
    const QString second = dir.filePath("second.ide");
    // Builds a chain: second.ide leads to first.ide, which leads to default.ide. Resolving only
    // one step would end at a link and not at the file.
    QVERIFY(QFile::link(target, first));
    QVERIFY(QFile::link(first, second));

    ReportMemory window;
    QVERIFY(addVehicles(second, selectionOf({0, 2}), window).succeeded());

    // A replacement renamed onto the path as given would turn second.ide into an ordinary file and
    // leave default.ide stock. These checks catch both halves of that.
    QVERIFY(QFileInfo(second).isSymLink());
    QVERIFY(QFileInfo(first).isSymLink());
    QCOMPARE(QFileInfo(second).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    QCOMPARE(readBytes(target), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
}

void TestAddOperation::keepsPermissions()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // Qt reports the current user's own rights in the User bits beside the Owner bits, so both
    // have to be listed for the comparison to hold. Group read is the telling one: a new file made
    // for its owner alone and put in the old one's place would lose it.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadUser | QFileDevice::WriteUser |
                             QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, permissions));
    // Windows keeps only the read-only attribute: the file must not come back read-only.
    const QFileDevice::Permissions before = QFile::permissions(path);
#ifdef Q_OS_UNIX
    QCOMPARE(before, permissions);
#endif

    ReportMemory window;
    QVERIFY(addVehicles(path, allEntries(), window).succeeded());
    QCOMPARE(QFile::permissions(path), before);
    QVERIFY(QFileInfo(path).isWritable());
}

// Under sudo, an Add must not hand the player's file to root: their next Add would fail.
void TestAddOperation::keepsTheOwner()
{
#ifndef Q_OS_UNIX
    QSKIP("a new file on Windows takes the folder's inherited owner; nothing is lost");
#else
    if (!isRoot())
        QSKIP("only a privileged process can give a file to another user");
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // The id conventionally given to the user nobody. It must differ from root's, or a replacement
    // created by this root process would pass unnoticed.
    const uid_t nobody = 65534;
    QCOMPARE(chown(QFile::encodeName(path).constData(), nobody, nobody), 0);

    ReportMemory window;
    QVERIFY(addVehicles(path, allEntries(), window).succeeded());

    // The word struct is needed because stat is also the name of the function called on the next
    // line.
    struct stat after {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_uid, nobody);
    // The group is checked apart from the owner, since a replacement can restore one and lose the
    // other.
    QCOMPARE(after.st_gid, gid_t(nobody));
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), allEntries()));
#endif
}

void TestAddOperation::writeFailureNamesTheReason_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("childOptions");
    QTest::addColumn<WriteFailure>("failure");

    // Size of the file as a complete Add would write it. Replacement lines differ in length from
    // stock ones, so the original's size could not place the limit exactly one byte short.
    const qint64 patchedSize = expectedAfterAdd(stockShapedFile(256 * 1024), allEntries()).size();
    // Pads the stock shape to about 256 KiB, far above the 64 KiB limit used below, so that limit
    // falls in the middle of a write.
    const auto grownFile = [](const QString &dir) {
        return stockFileIn(dir, stockShapedFile(256 * 1024));
    };
    // A limit on file size makes the child's writes fail at a chosen byte. That takes the place of
    // a full disk and lets the failure be put at an exact offset without filling one.
    const auto fileLimit = [](qint64 limit) {
        return QStringList{QStringLiteral("--file-size-limit"), QString::number(limit)};
    };
    QTest::newRow("disk full: no room at all")
        << Setup(grownFile) << fileLimit(0) << WriteFailure::NoSpace;
    QTest::newRow("disk full part-way")
        << Setup(grownFile) << fileLimit(64 * 1024) << WriteFailure::NoSpace;
    // Everything but the last byte can be written. A short write at the very end must count as a
    // failure, or a file without its end would replace the player's.
    QTest::newRow("disk full one byte short")
        << Setup(grownFile) << fileLimit(patchedSize - 1) << WriteFailure::NoSpace;

#ifdef Q_OS_UNIX
    // No temporary can be made beside a writable file: it must not be written in place.
    QTest::newRow("folder not writable") << Setup([](const QString &dir) {
        const QString folder = dir + "/data";
        QDir().mkpath(folder);
        const QString path = stockFileIn(folder);
        const QByteArray name = QFile::encodeName(path);
        // Only the file is handed to nobody; its folder stays root's. The child could write into
        // the file directly but cannot create anything beside it, and the expected failure is
        // NoPermission.
        if (chown(name.constData(), 65534, 65534) != 0)
            return QString();
        // Lets nobody pass through the temporary folder, which is open to its owner only. The
        // failure then comes from the data folder's rights, as intended.
        QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther);
        return path;
    }) << QStringList{QStringLiteral("--as-nobody")}
                                         << WriteFailure::NoPermission;
#endif
    QTest::newRow("read-only mount") << Setup([](const QString &dir) {
        QDir().mkpath(dir + "/data");
        return stockFileIn(dir + "/data");
    }) << QStringList{QStringLiteral("--read-only-mount")}
                                     << WriteFailure::ReadOnlyMedium;
}

// Each reason a replace fails for, made real in a child: a file-size limit, nobody's rights,
// a read-only mount in its own namespace.
void TestAddOperation::writeFailureNamesTheReason()
{
#ifndef Q_OS_UNIX
    QSKIP("file-size limits, dropping privileges and mount namespaces are POSIX and Linux "
          "facilities; Windows has none of them");
#else
    QFETCH(Setup, setup);
    QFETCH(QStringList, childOptions);
    QFETCH(WriteFailure, failure);
    // Has to come before the setup runs, because that row's setup also gives the file away and
    // would fail without root.
    if (childOptions.contains(QLatin1String("--as-nobody")) && !isRoot())
        QSKIP("dropping to the user nobody needs root");

    QTemporaryDir dir;
    const QString path = setup(dir.path());
    QVERIFY(!path.isEmpty());
    const auto before = snapshotOf(dir.path());

    QProcess child;
    // The selection travels as a number with one bit per vehicle, so all eight make 255. The row's
    // options follow the path and this number.
    child.start(addChildProgram(),
                QStringList{path, QString::number(allEntries().to_ulong())} + childOptions);
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // Containers and some kernels refuse mount namespaces. The child says so with exit code 4, and
    // the row is skipped, since nothing was learnt about the Add.
    if (child.exitCode() == 4)
        QSKIP("this system does not allow the child to set the case up");
    // Exit code 1 is an Add that ran and failed. It is checked before the output, which then has
    // to name NotWritten and the exact reason.
    QCOMPARE(child.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0),
             QStringLiteral("%1 %2").arg(int(AddOutcome::Status::NotWritten)).arg(int(failure)));
    // No half-written temporary, backup, record or lock may be left after any of these failures.
    QCOMPARE(snapshotOf(dir.path()), before);
#endif
}

// A data folder the player may not write (Program Files) refuses the first temporary: the
// report names rights, which an administrator's start can fix.
void TestAddOperation::folderWithoutRightsSaysSo_data()
{
    QTest::addColumn<QString>("game"); // laid out by tests/support/wine-as-nobody.sh
    QTest::addColumn<bool>("backupThere");
    QTest::addColumn<QString>("message");
    // The lock is the first thing an Add makes in the folder: refused, it names the rights.
    QTest::newRow("the first Add")
        << QStringLiteral("first") << false
        << QStringLiteral(
               "Ошибка! Не удалось записать файл: нет прав на запись.\nФайл не изменён.");
    // The copy from an earlier Add is already in the folder, so no new one is needed. The reason
    // told must still be the missing rights, and the copy must stay.
    QTest::newRow("a backup already there")
        << QStringLiteral("backup") << true
        << QStringLiteral(
               "Ошибка! Не удалось записать файл: нет прав на запись.\nФайл не изменён.");
}

void TestAddOperation::folderWithoutRightsSaysSo()
{
#ifndef Q_OS_WIN
    QSKIP("Windows' case; on Linux, writeFailureNamesTheReason's \"folder not writable\"");
#else
    QFETCH(QString, game);
    QFETCH(bool, backupThere);
    QFETCH(QString, message);
    // Wine as root writes any folder and ignores Windows rights: root lays them out for
    // nobody with Unix rights (tests/support/wine-as-nobody.sh).
    const QString root = qEnvironmentVariable("VELMORA_FOLDERS_WITHOUT_RIGHTS");
    if (root.isEmpty())
        QSKIP("needs data folders this user may not write: tests/support/wine-as-nobody.sh "
              "makes them and runs this under Wine as nobody");
    // The folder's parent comes from the environment and the row picks a prepared game beneath it.
    // Native separators are converted first, so the joined path uses one kind throughout.
    const QString folder = QDir::fromNativeSeparators(root) + '/' + game + QStringLiteral("/data");
    const QString path = folder + QStringLiteral("/default.ide");
    // Checks the prepared layout before relying on it. A different file, or a copy where none
    // belongs, would make the result below meaningless.
    QCOMPARE(readBytes(path), stockFixture());
    QCOMPARE(QFileInfo::exists(path + QStringLiteral(".velmora.bak")), backupThere);
    // Proves that the rights really are absent. If this file could be created, the Add would
    // succeed and the test would be blaming the wrong thing.
    QFile probe(folder + QStringLiteral("/probe"));
    QVERIFY2(!probe.open(QIODevice::WriteOnly), "this user may write the folder");
    const auto before = snapshotOf(folder);

    const AddOutcome outcome = velmora::addVehicles(path, allEntries());

    QCOMPARE(outcome.status, AddOutcome::Status::NotWritten);
    QCOMPARE(outcome.write.failure, WriteFailure::NoPermission);
    QCOMPARE(messageFor(outcome), message);
    QCOMPARE(snapshotOf(folder), before);
#endif
}

namespace {

// UTF-16 or UTF-32, little-endian unless big, with or without the byte order mark.
QByteArray wideText(const QByteArray &text, int bits, bool big, bool mark)
{
    // One entry for each code unit, held as a number so that byte order is decided in a single
    // place when the bytes are written out.
    QList<uint> units;
    // The mark is treated like any other unit and so takes the same byte order as the text: FF FE
    // for little-endian UTF-16 and FE FF for big-endian.
    if (mark)
        units << 0xFEFFu;
    // Latin-1 maps each byte to one code point below 256, so every value fits into 16 bits and the
    // UTF-16 form needs no surrogate pairs.
    for (const uint code : QString::fromLatin1(text).toUcs4())
        units << code;
    QByteArray bytes;
    for (const uint unit : units) {
        for (int i = 0; i < bits / 8; ++i) {
            // Picks the unit's byte for position i. For 'c', 0x63, in 16 bits, little-endian
            // shifts by 0 and then 8 and gives 63 00; big-endian shifts by 8 and then 0 and gives
            // 00 63. In 32 bits the big-endian form is 00 00 00 63.
            const int shift = big ? (bits / 8 - 1 - i) * 8 : i * 8;
            bytes.append(char((unit >> shift) & 0xFF));
        }
    }
    return bytes;
}

} // namespace

// Each row puts something other than a usable game file at the path, or blocks the lock's place,
// and gives the reason the player must read. The test wraps that reason in the common error
// sentence.
void TestAddOperation::whatIsAtThePathIsTold_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a folder named default.ide") << Setup([](const QString &dir) {
        QDir(dir).mkdir("default.ide");
        return dir + "/default.ide";
    }) << QStringLiteral("default.ide — это папка, а не файл");
#ifdef Q_OS_UNIX
    QTest::newRow("a FIFO") << Setup([](const QString &dir) {
        // Opening a FIFO for reading blocks until some process writes to it. An Add or a restore
        // that opened the path before looking at its type would hang here.
        mkfifo(QFile::encodeName(dir + "/default.ide").constData(), 0644);
        return dir + "/default.ide";
    }) << QStringLiteral("это не обычный файл");
    // This device never reaches an end, so reading it whole would not finish. It lies outside the
    // temporary folder, which is why the test checks the folder before putting a backup beside the
    // path.
    QTest::newRow("a device") << Setup([](const QString &) { return QStringLiteral("/dev/zero"); })
                              << QStringLiteral("это не обычный файл");
    QTest::newRow("a socket") << Setup([](const QString &dir) {
        const QByteArray name = QFile::encodeName(dir + "/default.ide");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a short fixed array. qstrncpy keeps within its size and always ends the text
        // with a NUL, whatever the length of the temporary folder's path.
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // bind() is what creates the entry in the folder. No listen or connect is needed, as only
        // the type of the entry matters.
        bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        close(fd); // the socket's name stays
        return dir + "/default.ide";
    }) << QStringLiteral("это не обычный файл");
    QTest::newRow("a link loop") << Setup([](const QString &dir) {
        // The first link points at a name that does not exist yet, and the second closes the
        // circle. This must be told as a loop, while a link that simply leads nowhere is
        // FileNotFound in badInput.
        QFile::link(dir + "/other.ide", dir + "/default.ide");
        QFile::link(dir + "/default.ide", dir + "/other.ide");
        return dir + "/default.ide";
    }) << QStringLiteral("ссылка указывает сама на себя");
    // Sparse here, so it costs no disk; NTFS would write all 600 MiB.
    QTest::newRow("a 600 MB file") << Setup([](const QString &dir) {
        const QString path = stockFileIn(dir);
        // Starts as a valid stock file and only grows, so the size is the sole reason for refusal.
        // 600 × 1024 × 1024 bytes are what the message gives as 600 МБ.
        QFile(path).resize(qint64(600) * 1024 * 1024);
        return path;
    }) << QStringLiteral("файл слишком большой для файла игры (600 МБ)");
#endif
    const QString utf16 =
        QStringLiteral("файл в кодировке UTF-16, а игра читает только однобайтовый текст");
    const QString utf32 =
        QStringLiteral("файл в кодировке UTF-32, а игра читает только однобайтовый текст");
    // Makes a Setup that writes the stock text in the wide encoding asked for. The words in it are
    // all correct; only the width of the characters is wrong.
    const auto wide = [](int bits, bool big, bool mark) {
        return Setup([=](const QString &dir) {
            return stockFileIn(dir, wideText(stockFixture(), bits, big, mark));
        });
    };
    QTest::newRow("UTF-16 with its mark") << wide(16, false, true) << utf16;
    QTest::newRow("UTF-16, big-endian, with its mark") << wide(16, true, true) << utf16;
    // Without a mark the encoding can be told only from the bytes themselves, where zeros
    // alternate with the text's characters.
    QTest::newRow("UTF-16 without a mark") << wide(16, false, false) << utf16;
    QTest::newRow("UTF-32 with its mark") << wide(32, false, true) << utf32;
    QTest::newRow("UTF-32, big-endian, without a mark") << wide(32, true, false) << utf32;
    // default.ide is a good stock file in this row. Only the lock's name is taken, so the message
    // points at that folder and says to remove it.
    QTest::newRow("a folder in the lock's place") << Setup([](const QString &dir) {
        QDir(dir).mkdir(".velmora-lock");
        return stockFileIn(dir);
    }) << QStringLiteral("на месте файла блокировки .velmora-lock лежит папка: удалите её");
}

// Whatever lies at the path is told as what it is and left, never as a file not there.
void TestAddOperation::whatIsAtThePathIsTold()
{
    QFETCH(Setup, setup);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = setup(dir.path());
    // A way back beside it, for the restore.
    if (QFileInfo(path).absolutePath() == dir.path())
        QVERIFY(writeBytes(backupPathOf(path), stockFixture()));
    // Taken after the backup is laid beside the path, so the restore must leave that copy alone as
    // well.
    const auto before = snapshotOf(dir.path());
    const QString message =
        QStringLiteral("Ошибка! Не удалось записать файл: %1.\nФайл не изменён.").arg(reason);

    // Add and restore are tried one after the other on the same path and must give the same
    // sentence. Having a copy at hand must not tempt the restore into replacing what lies there.
    const AddOutcome added = velmora::addVehicles(path, allEntries());
    QCOMPARE(added.status, AddOutcome::Status::NotWritten);
    QCOMPARE(messageFor(added), message);
    const RestoreOutcome restored = restoreVehicles(path);
    QCOMPARE(restored.status, RestoreOutcome::Status::NotWritten);
    QCOMPARE(messageFor(restored), message);
    QCOMPARE(snapshotOf(dir.path()), before);
}

// A second Add that fails leaves the first one's backup, the only way back, and its record.
void TestAddOperation::failedSecondAddKeepsTheFirstBackup()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    QVERIFY(velmora::addVehicles(path, selectionOf({0})).succeeded());
    const QByteArray first = readBytes(path);
    // Makes the next Add fail at the file itself, after a first Add that has already left its copy
    // and record.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    const AddOutcome second = velmora::addVehicles(path, selectionOf({2}));

    QCOMPARE(second.status, AddOutcome::Status::NotWritten);
    QCOMPARE(second.write.failure, WriteFailure::ReadOnlyFile);
    // The outcome has to state the file's condition as well as the reason, because the player
    // needs to know whether anything was changed.
    QCOMPARE(second.write.file, FileAfter::Unchanged);
    QCOMPARE(readBytes(path), first);
    // The copy must still be the text from before the first Add. Had the second one renewed it
    // before failing, Stretch's added line would be in it.
    QCOMPARE(readBytes(backupPathOf(path)), stockFixture());
    QCOMPARE(checkCopy(backupPathOf(path), stockFixture()), CopyCheck::Whole);
}

void TestAddOperation::damagedCopyIsNeverPutBack_data()
{
    using Status = RestoreOutcome::Status;
    QTest::addColumn<QString>("damage"); // cut after the last vehicle's line, padded, or one byte
    QTest::addColumn<bool>("gone");      // the file removed before the restore
    QTest::addColumn<bool>("record");    // its record kept beside the copy
    QTest::addColumn<Status>("status");
    // With the record in place, the damage is told the same way whether or not the file is still
    // there.
    QTest::newRow("cut, the file there") << "cut" << false << true << Status::BackupDamaged;
    QTest::newRow("cut, the file gone") << "cut" << true << true << Status::BackupDamaged;
    QTest::newRow("zero-padded, the file there")
        << "padded" << false << true << Status::BackupDamaged;
    QTest::newRow("zero-padded, the file gone")
        << "padded" << true << true << Status::BackupDamaged;
    // Its size is the record's: only the SHA-256 tells it.
    QTest::newRow("one byte other, the file there")
        << "byte" << false << true << Status::BackupDamaged;
    QTest::newRow("one byte other, the file gone")
        << "byte" << true << true << Status::BackupDamaged;
    // An older Velmora's copy: nothing vouches for its end, so only on the player's trust.
    QTest::newRow("cut, no record, the file gone")
        << "cut" << true << false << Status::CopyUnvouched;
}

// A copy a failing drive cut, padded or changed by a byte is no way back: neither restore
// puts it back, and the path box promises nothing.
void TestAddOperation::damagedCopyIsNeverPutBack()
{
    QFETCH(QString, damage);
    QFETCH(bool, gone);
    QFETCH(bool, record);
    QFETCH(RestoreOutcome::Status, status);
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const QString backup = backupPathOf(path);
    QVERIFY(velmora::addVehicles(path, allEntries()).succeeded());
    if (gone) {
        // Before any damage is done, the copy has to count as a way back. That makes the later
        // refusal a result of the damage and not of the file's absence.
        QVERIFY(QFile::remove(path));
        QVERIFY(wayBackFor(path));
    }
    QByteArray copy = readBytes(backup);
    // Becomes the offset just after the CR LF of whichever vehicle's line comes last in the copy.
    // The maximum is used because the table's order need not be the file's order.
    qsizetype lastLine = 0;
    for (const VehicleEntry &entry : vehicleTable()) {
        const QByteArray line = stockLine(copy, entry);
        lastLine = std::max(lastLine, copy.indexOf(line) + line.size() + 2);
    }
    // The cut keeps all eight vehicles' lines whole and loses only what follows them, so looking
    // for those lines cannot reveal it. The padding leaves the text intact and adds 4096 zero
    // bytes. The third case writes '2' over a '1' and '1' over anything else, so the byte is sure
    // to change while the size stays the same.
    if (damage == QLatin1String("padded"))
        copy.append(QByteArray(4096, '\0'));
    else if (damage == QLatin1String("cut"))
        copy.truncate(lastLine);
    else
        copy[lastLine / 2] = copy[lastLine / 2] == '1' ? '2' : '1';
    // Written with writeBytes and not writeBackup, so the record still describes the copy as the
    // Add made it.
    QVERIFY(writeBytes(backup, copy));
    if (!record)
        QVERIFY(QFile::remove(recordPathOf(backup)));
    const auto before = snapshotOf(dir.path());

    const bool unvouched = status == RestoreOutcome::Status::CopyUnvouched;
    // A way back is offered only when the file is gone and the copy merely lacks a record. A copy
    // that contradicts its record is never offered, and neither is one beside a file that still
    // exists.
    QCOMPARE(wayBackFor(path), gone && unvouched);
    const RestoreOutcome outcome = restoreVehicles(path);

    QCOMPARE(outcome.status, status);
    QCOMPARE(snapshotOf(dir.path()), before);
    if (unvouched) {
        QCOMPARE(messageFor(outcome),
                 QStringLiteral("Ошибка! Копию default.ide.velmora.bak нельзя проверить: о ней "
                                "нет записи.\nФайл не изменён."));
        // The player's consent lifts the refusal for a copy without a record. The copy then goes
        // back byte for byte, cut as it is, because nothing is known about how it ended.
        const RestoreOutcome trusted = restoreVehicles(path, {.trustCopy = true});
        QCOMPARE(trusted.status, RestoreOutcome::Status::BroughtBack);
        QCOMPARE(readBytes(path), copy);
        return;
    }
    QCOMPARE(messageFor(outcome),
             QStringLiteral("Ошибка! Копия файла повреждена: она не такая, какой Velmora её "
                            "сохранила.\nФайл не изменён."));
}

// sha256sum's own format: "sha256sum -c" lets the player find a damaged copy.
void TestAddOperation::backupRecordIsSha256sumsOwn()
{
    const QString sha256sum = QStandardPaths::findExecutable(QStringLiteral("sha256sum"));
    if (sha256sum.isEmpty())
        QSKIP("sha256sum is not installed here");
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    QVERIFY(velmora::addVehicles(path, allEntries()).succeeded());
    const QString record = recordPathOf(backupPathOf(path));
    // The size stands on a line starting with '#', which sha256sum takes as a comment. The record
    // can therefore carry it and still be checked by that tool.
    QVERIFY(readBytes(record).contains("# size " + QByteArray::number(stockFixture().size()) +
                                       " bytes\n"));
    const auto check = [&] {
        QProcess checking;
        // The record names the copy without a folder, so the check works only from the folder that
        // holds both.
        checking.setWorkingDirectory(dir.path());
        // --strict makes sha256sum fail on a badly formed line as well as on a wrong checksum.
        // Without it, a line the tool cannot read would only bring a warning.
        checking.start(sha256sum, {QStringLiteral("-c"), QStringLiteral("--strict"),
                                   QFileInfo(record).fileName()});
        return checking.waitForFinished(30000) && checking.exitStatus() == QProcess::NormalExit &&
               checking.exitCode() == 0;
    };
    QVERIFY(check());
    QByteArray copy = readBytes(backupPathOf(path));
    // Overwrites one byte in the middle and keeps the length, so it is the checksum and not the
    // size that has to reveal the change.
    copy[copy.size() / 2] = '#';
    QVERIFY(writeBytes(backupPathOf(path), copy));
    QVERIFY(!check());
}

// On a read-only mount a gone file's restore fails for good: the copy is named, not a restore.
void TestAddOperation::goneFileOnAReadOnlyMountNamesTheCopy()
{
#ifndef Q_OS_LINUX
    QSKIP("a read-only bind mount in a mount namespace of the child's own is Linux's");
#else
    // Binding a folder over itself read-only needs privileges, so an ordinary test run skips this
    // case.
    if (!isRoot())
        QSKIP("a bind mount needs root");
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // The Add leaves a copy with its record. Removing the file afterwards gives a restore that
    // would succeed if the folder could be written.
    QVERIFY(velmora::addVehicles(path, allEntries()).succeeded());
    QVERIFY(QFile::remove(path));
    const auto before = snapshotOf(dir.path());

    QProcess child;
    // The selection is empty because --restore makes the child restore instead of add. The numbers
    // it prints are then a RestoreOutcome status and the write failure.
    child.start(addChildProgram(), addChildArguments(path, Selection(),
                                                     {QStringLiteral("--read-only-bind"),
                                                      QStringLiteral("--restore")}));
    QVERIFY(child.waitForFinished(60000));
    if (child.exitCode() == 4)
        QSKIP("this system does not allow the child a mount namespace");
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0),
             QStringLiteral("%1 %2")
                 .arg(int(RestoreOutcome::Status::NotBroughtBack))
                 .arg(int(WriteFailure::ReadOnlyMedium)));
    QCOMPARE(snapshotOf(dir.path()), before);
    // The compared field of the child's output holds only numbers, so the same outcome is built
    // here by hand to check the wording. FileAfter::Missing says that there is still no file at
    // the path.
    const RestoreOutcome outcome{
        .status = RestoreOutcome::Status::NotBroughtBack,
        .write = {.failure = WriteFailure::ReadOnlyMedium, .file = FileAfter::Missing},
        .file = path};
    QCOMPARE(messageFor(outcome),
             QStringLiteral("Ошибка! Не удалось вернуть файл: диск доступен только для чтения.\n"
                            "Копия цела: скопируйте default.ide.velmora.bak из папки %1 под "
                            "именем default.ide, когда диск это позволит.")
                 .arg(dir.path()));
#endif
}

void TestAddOperation::damagedFileComesBackWhole_data()
{
    // Each kind of damage is run with and without the copy's record, because the record decides
    // whether the restore must ask for the player's trust.
    QTest::addColumn<Meddle>("damage"); // what a failing drive or a program left of the file
    QTest::addColumn<bool>("record");   // the copy's record beside it
    // Makes a damage that keeps only the start of the file. The function is given the current text
    // and returns how many bytes to keep.
    const auto cutAt = [](std::function<qsizetype(const QByteArray &)> where) {
        return Meddle([where](const QString &path) {
            const QByteArray text = readBytes(path);
            writeBytes(path, text.left(where(text)));
        });
    };
    // Among these, the cut before the peds section ends goes back 4 bytes from "\ncars". Those
    // bytes are the "end" and CR of the line before, so the section is left open and the cars
    // section is lost.
    const QList<std::pair<const char *, Meddle>> damages{
        {"emptied", [](const QString &path) { writeBytes(path, {}); }},
        // As fsck.vfat leaves a file a failed write tore.
        {"cut inside the Stretch line", cutAt([](const QByteArray &text) {
             // The match starts at the newline before Stretch's line. Keeping 20 bytes from there
             // leaves that newline and the first 19 characters of the line.
             return text.indexOf("\n" + bytesOf(vehicleEntry(0).key) + ",") + 20;
         })},
        // Its peds section's "end" gone, and the cars section after it.
        {"cut before its peds section ends",
         cutAt([](const QByteArray &text) { return text.indexOf("\ncars") - 4; })},
        {"zero-filled",
         [](const QString &path) { writeBytes(path, QByteArray(readBytes(path).size(), '\0')); }},
        {"a zero tail over its end",
         [](const QString &path) {
             QByteArray text = readBytes(path);
             // Overwrites the second half with zeros and keeps the size, so a check of the length
             // alone would not notice.
             text.replace(text.size() / 2, text.size() - text.size() / 2,
                          QByteArray(text.size() - text.size() / 2, '\0'));
             writeBytes(path, text);
         }},
        {"not text",
         [](const QString &path) {
             // The explicit length is needed because the literal contains NULs, at which a plain C
             // string would end.
             QByteArray binary("MZ\x90\0\3\0\0\0\4\0\0\0\xFF\xFF", 14);
             writeBytes(path, binary.repeated(64));
         }},
        {"no section of the game's left",
         [](const QString &path) {
             // The bus's id and names are there, but outside any section. A line that looks like a
             // vehicle is not enough to make this the game's file.
             writeBytes(path, "# saved by another program\r\n161, bus, bus, car\r\n");
         }},
    };
    for (const auto &[name, damage] : damages) {
        QTest::addRow("%s, the copy's record there", name) << damage << true;
        QTest::addRow("%s, no record", name) << damage << false;
    }
}

// A file no longer the game's takes no lines: the restore asks as for a gone file and puts
// back the whole copy its record vouches for, or one the player trusts.
void TestAddOperation::damagedFileComesBackWhole()
{
    // First checks what the window would ask, then the refusal without trust where there is no
    // record, and finally the restore itself.
    QFETCH(Meddle, damage);
    QFETCH(bool, record);
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const QString backup = backupPathOf(path);
    QVERIFY(velmora::addVehicles(path, allEntries()).succeeded());
    if (!record)
        QVERIFY(QFile::remove(recordPathOf(backup)));
    damage(path);
    const auto before = snapshotOf(dir.path());

    // wholeBackFor looks without changing anything: Damaged says that a copy should replace the
    // file, and vouched tells whether its record confirms it.
    const WholeBack back = wholeBackFor(path);
    QCOMPARE(back.kind, WholeBack::Kind::Damaged);
    QCOMPARE(back.vouched, record);
    QVERIFY(!wayBackFor(path)); // the path box's "no file" promise is for a gone file
    QCOMPARE(restoreQuestion(path),
             QStringLiteral("Вернуть файл default.ide из копии default.ide.velmora.bak, "
                            "сделанной Velmora до первого изменения?"));
    if (!record) {
        // Without a record the player gets a second question about the copy itself. Until the
        // answer arrives as trustCopy, the restore must refuse and leave the damaged file as it
        // is.
        QCOMPARE(unvouchedCopyQuestion(path),
                 QStringLiteral("Копию default.ide.velmora.bak нельзя проверить: о ней нет "
                                "записи. Вернуть файл из неё?"));
        const RestoreOutcome refused = restoreVehicles(path);
        QCOMPARE(refused.status, RestoreOutcome::Status::CopyUnvouched);
        QCOMPARE(snapshotOf(dir.path()), before);
    }

    // Trust is given only where there is no record. With a record the restore has to succeed on
    // the record's word alone.
    const RestoreOutcome outcome = restoreVehicles(path, {.trustCopy = !record});

    QCOMPARE(outcome.status, RestoreOutcome::Status::Repaired);
    QVERIFY(outcome.succeeded());
    QCOMPARE(messageFor(outcome),
             QStringLiteral("Файл default.ide повреждён, и Velmora вернула его из копии "
                            "default.ide.velmora.bak: он такой, каким был до первого изменения "
                            "Velmora."));
    QCOMPARE(readBytes(path), stockFixture());
    QCOMPARE(readBytes(backup), stockFixture());
    // The listing allows no leftover of the damaged file or of the lock. A copy put back on trust
    // also does not gain a record by it.
    QStringList left{"default.ide", "default.ide.velmora.bak"};
    if (record)
        left << "default.ide.velmora.bak.sha256";
    QCOMPARE(entriesOf(dir.path()), left);
    // Once the file is whole again, the offer to replace it must be gone and a further restore
    // must find nothing to do.
    QCOMPARE(wholeBackFor(path).kind, WholeBack::Kind::None);
    QCOMPARE(restoreVehicles(path).status, RestoreOutcome::Status::NothingToRestore);
}

void TestAddOperation::damagedRecordIsToldAsTheRecords_data()
{
    QTest::addColumn<Meddle>("damage"); // given the record's path
    QTest::addColumn<bool>("gone");     // the file removed before the restore
    // Wraps an edit on the record's text into a Meddle. The path it receives is the record's,
    // unlike the other Meddles here, which get the path of default.ide.
    const auto edited = [](std::function<void(QByteArray &)> edit) {
        return Meddle([edit](const QString &record) {
            QByteArray text = readBytes(record);
            edit(text);
            writeBytes(record, text);
        });
    };
    // The size line comes first in a record, so the cut 30 bytes after the first newline's offset
    // leaves 29 of the checksum's 64 hex digits. The row on the format drops one of the two spaces
    // that sha256sum puts before the name.
    const QList<std::pair<const char *, Meddle>> damages{
        {"emptied", [](const QString &record) { writeBytes(record, {}); }},
        {"cut inside the checksum",
         edited([](QByteArray &text) { text.truncate(text.indexOf('\n') + 30); })},
        {"cut inside the name", edited([](QByteArray &text) { text.chop(5); })},
        {"without its size line",
         edited([](QByteArray &text) { text.remove(0, text.indexOf('\n') + 1); })},
        {"not sha256sum's format",
         edited([](QByteArray &text) { text.replace("  default.ide", " default.ide"); })},
        {"larger than a record is", edited([](QByteArray &text) {
             // Each padding line is 10 bytes long, so MaximumRecordSize / 10 + 1 of them exceed
             // the limit by themselves, whatever the division rounds off. As comment lines they
             // leave the format valid: only the size is wrong.
             text.append(QByteArray("# padding\n").repeated(MaximumRecordSize / 10 + 1));
         })},
        {"a folder in its place",
         [](const QString &record) {
             QFile::remove(record);
             QDir().mkdir(record);
         }},
#ifdef Q_OS_UNIX
        {"a FIFO in its place",
         [](const QString &record) {
             // Reading a FIFO that has no writer would block, so the record's type has to be
             // looked at before it is opened.
             QFile::remove(record);
             mkfifo(QFile::encodeName(record).constData(), 0644);
         }},
        {"a dangling link in its place",
         [](const QString &record) {
             // The link is an entry in the folder, but there is nothing to read behind it. It must
             // count as a damaged record and not as an absent one, since a copy without a record
             // can be restored on the player's word.
             QFile::remove(record);
             QFile::link(record + QStringLiteral(".gone"), record);
         }},
#endif
    };
    for (const auto &[name, damage] : damages) {
        QTest::addRow("%s, the file there", name) << damage << false;
        QTest::addRow("%s, the file gone", name) << damage << true;
    }
}

// An unreadable record is the record's damage, never the whole copy's, which the player
// keeps; nothing changes and the path box promises nothing.
void TestAddOperation::damagedRecordIsToldAsTheRecords()
{
    QFETCH(Meddle, damage);
    QFETCH(bool, gone);
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const QString backup = backupPathOf(path);
    QVERIFY(velmora::addVehicles(path, allEntries()).succeeded());
    if (gone)
        QVERIFY(QFile::remove(path));
    damage(recordPathOf(backup));
    const auto before = snapshotOf(dir.path());

    // The copy is intact, and the result must say that the record is what is broken.
    QCOMPARE(checkCopy(backup, stockFixture()), CopyCheck::RecordDamaged);
    QCOMPARE(wholeBackFor(path).kind, WholeBack::Kind::None);
    // Trust is given and still does not help: it covers a copy that has no record, not one whose
    // record cannot be read. Without this rule, damaging the record would be enough to turn the
    // check off.
    const RestoreOutcome outcome = restoreVehicles(path, {.trustCopy = true});

    QCOMPARE(outcome.status, RestoreOutcome::Status::RecordDamaged);
    QCOMPARE(messageFor(outcome),
             QStringLiteral("Ошибка! Запись о копии default.ide.velmora.bak.sha256 повреждена, "
                            "поэтому Velmora не может проверить копию.\nФайл не изменён."));
    QCOMPARE(snapshotOf(dir.path()), before);
    QCOMPARE(readBytes(backup), stockFixture());
}

void TestAddOperation::failedFirstAddLeavesNoCopyWithoutItsRecord_data()
{
    QTest::addColumn<qint64>("limit"); // the child's file-size limit, a full disk at that byte
    // Builds the record as an Add would, to learn its size. The first limit can then fall inside
    // it however long it is.
    const qint64 record =
        recordOf(QStringLiteral("default.ide.velmora.bak"), stockFixture()).size();
    const qint64 copy = stockFixture().size();
    // The three limits stop the writing at different points: half-way through the record, half-way
    // through the copy, and one byte before the copy's end.
    QTest::newRow("full within the record") << record / 2;
    QTest::newRow("full within the copy") << copy / 2;
    QTest::newRow("full at the copy's last byte") << copy - 1;
}

// A first Add whose copy cannot be made whole leaves none, never one without its record.
void TestAddOperation::failedFirstAddLeavesNoCopyWithoutItsRecord()
{
#ifndef Q_OS_UNIX
    QSKIP("a file-size limit is a POSIX process's");
#else
    QFETCH(qint64, limit);
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // Holds only the stock file, so the comparison at the end fails on a copy, a record, a
    // temporary or a lock left behind.
    const auto before = snapshotOf(dir.path());
    QProcess child;
    child.start(addChildProgram(),
                addChildArguments(path, allEntries(),
                                  {QStringLiteral("--file-size-limit"), QString::number(limit)}));
    QVERIFY(child.waitForFinished(60000));
    // The reason must be the lack of space, although it was the backup and not the file itself
    // that could not be written.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0),
             childVerdict(AddOutcome::Status::NotWritten, WriteFailure::NoSpace));
    QCOMPARE(snapshotOf(dir.path()), before);
#endif
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The .moc file
// is included below because a class with Q_OBJECT is defined in a source file, and its generated
// code needs to see that definition.
QTEST_GUILESS_MAIN(TestAddOperation)
#include "tst_addoperation.moc"
