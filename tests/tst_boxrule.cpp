/*
 * Runs table-driven checks of three functions: boxesForFile, boxesAfterAdd and pathHintFor. Qt
 * Test calls each _data slot first, then its partner once per row, and the partner fetches the
 * columns by name and compares the result with the expected one. Box arrays and state arrays share
 * one index, so box 2 and state 2 belong to the same vehicle. Expected values are mostly built by
 * copying an earlier one and changing a few entries, so editing a shared value also alters the
 * rows below it.
 */
#include "boxrule.h"
#include "fixture.h"

#include <QTest>

using namespace velmora;

// These stand at global scope, as the macro requires, and let the types travel through the test
// table's columns.
Q_DECLARE_METATYPE(Boxes)
Q_DECLARE_METATYPE(PathHint)
Q_DECLARE_METATYPE(PathHintInputs)

namespace {

using States = std::array<LineState, VehicleCount>;

States allStock()
{
    States states;
    states.fill(LineState::Stock);
    return states;
}

BoxState ticked()
{
    // The second flag is what tells a player's tick from a greyed one: true means the box can
    // still be changed. An empty line means no file has reported on it.
    return {true, true, std::nullopt};
}

BoxState inTraffic()
{
    return {true, false, LineState::InTraffic};
}

} // namespace

class TestBoxRule : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its table by the _data suffix, so both must be renamed together.
    void boxesFollowTheFile_data();
    void boxesFollowTheFile();
    void anAddGreysWhatItAdded_data();
    void anAddGreysWhatItAdded();
    void pathHintsInTurn_data();
    void pathHintsInTurn();
};

void TestBoxRule::boxesFollowTheFile_data()
{
    QTest::addColumn<Boxes>("now");
    QTest::addColumn<std::optional<States>>("states");
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<Boxes>("expected");

    Boxes fresh{};
    // A file read: every box has its line, a stock one where nothing else.
    Boxes stock{};
    for (BoxState &box : stock)
        box.line = LineState::Stock;
    States busInTraffic = allStock();
    busInTraffic[2] = LineState::InTraffic;
    Boxes busGreyed = stock;
    busGreyed[2] = inTraffic();
    QTest::newRow("a vehicle in traffic is ticked and greyed")
        << fresh << std::optional(busInTraffic) << false << busGreyed;

    // Box 0 was ticked by the player, so it keeps its tick and only gains the Stock line, while
    // box 2 is greyed from the file.
    Boxes playersTick = fresh;
    playersTick[0] = ticked();
    Boxes playersTickAndBus = busGreyed;
    playersTickAndBus[0] = {true, true, LineState::Stock};
    QTest::newRow("the player's tick stays")
        << playersTick << std::optional(busInTraffic) << true << playersTickAndBus;

    // Box 2 goes from ticked and greyed to unticked and free, because that tick came from the file
    // and not from the player.
    QTest::newRow("a greyed tick goes with its vehicle (after a restore)")
        << busGreyed << std::optional(allStock()) << true << stock;

    // Both boxes start ticked, but only box 0 was free, so it alone stays ticked; box 2 falls back
    // to its fresh state.
    Boxes afterOtherFile = fresh;
    afterOtherFile[0] = ticked();
    Boxes greyedAndTicked = busGreyed;
    greyedAndTicked[0] = ticked();
    QTest::newRow("another file frees the greyed boxes, keeps the player's ticks")
        << greyedAndTicked << std::optional<States>() << false << afterOtherFile;

    States odd = allStock();
    odd[5] = LineState::Missing;
    odd[7] = LineState::Unusable;
    odd[3] = LineState::Modded;
    Boxes hinted = stock;
    hinted[5].line = LineState::Missing;
    hinted[7].line = LineState::Unusable;
    hinted[3].line = LineState::Modded;
    QTest::newRow("lines that cannot be changed say why, box still free")
        << fresh << std::optional(odd) << false << hinted;

    // Hints go even though sameFile is true: without states there is nothing to base them on.
    QTest::newRow("no file: no hints") << hinted << std::optional<States>() << true << fresh;

    // Another game's file: every box says so, the greyed freed, the ticks kept.
    States otherGame;
    otherGame.fill(LineState::OtherGame);
    Boxes otherGameBoxes = afterOtherFile;
    for (BoxState &box : otherGameBoxes)
        box.line = LineState::OtherGame;
    QTest::newRow("another game's file")
        << greyedAndTicked << std::optional(otherGame) << false << otherGameBoxes;
}

void TestBoxRule::boxesFollowTheFile()
{
    QFETCH(Boxes, now);
    QFETCH(std::optional<States>, states);
    QFETCH(bool, sameFile);
    QFETCH(Boxes, expected);
    const Boxes boxes = boxesForFile(now, states, sameFile);
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        // The message names the failing box, and the macro leaves the function at the first
        // mismatch.
        QVERIFY2(boxes[i] == expected[i], qPrintable(QStringLiteral("box %1").arg(i)));
    }
}

void TestBoxRule::anAddGreysWhatItAdded_data()
{
    QTest::addColumn<Boxes>("now"); // as the Add's report comes
    QTest::addColumn<Selection>("added");
    QTest::addColumn<Boxes>("expected");

    Boxes fresh{};
    Boxes limousineTicked = fresh;
    limousineTicked[0] = ticked();
    Boxes limousineAdded = fresh;
    limousineAdded[0] = inTraffic();
    // Box 0 gets its InTraffic line from the selection alone; the other boxes keep an empty line,
    // as no file states are passed in.
    QTest::newRow("what was added is in traffic")
        << limousineTicked << Selection().set(0) << limousineAdded;

    // The player unticked the limousine and ticked the bus while it wrote.
    Boxes changedMeanwhile = fresh;
    // Box 0 is unticked here yet ends greyed, so the result follows what was added, not the
    // current ticks.
    changedMeanwhile[2] = ticked();
    Boxes busStillTicked = limousineAdded;
    busStillTicked[2] = ticked();
    QTest::newRow("a box changed during the Add keeps the change, one added is greyed")
        << changedMeanwhile << Selection().set(0) << busStillTicked;

    Boxes hinted = limousineTicked;
    hinted[6] = {false, true, LineState::Missing};
    hinted[3] = inTraffic();
    Boxes hintedAfter = hinted;
    hintedAfter[0] = inTraffic();
    // Box 3 is already greyed and also in the selection, which must leave it as it is.
    QTest::newRow("boxes not added keep their hints and greying")
        << hinted << Selection().set(0).set(3) << hintedAfter;

    QTest::newRow("nothing added: nothing changes") << hinted << Selection() << hinted;
}

void TestBoxRule::anAddGreysWhatItAdded()
{
    QFETCH(Boxes, now);
    QFETCH(Selection, added);
    QFETCH(Boxes, expected);
    const Boxes after = boxesAfterAdd(now, added);
    for (std::size_t i = 0; i < VehicleCount; ++i)
        QVERIFY2(after[i] == expected[i], qPrintable(QStringLiteral("box %1").arg(i)));
}

void TestBoxRule::pathHintsInTurn_data()
{
    QTest::addColumn<PathHintInputs>("inputs");
    QTest::addColumn<PathHint>("expected");

    // With every flag set, the hint that comes first wins. The rows below clear flags to reveal
    // the next one: WayBack, then DefinitiveEdition, then NoGame.
    const PathHintInputs all{true, true, true, true, true, true};
    QTest::newRow("nothing to say") << PathHintInputs{} << PathHint::None;
    QTest::newRow("a gone file's way back before all") << all << PathHint::WayBack;
    PathHintInputs passedBy = all;
    passedBy.boxStillNamesIt = false;
    QTest::newRow("the way back only while the box names that file")
        << passedBy << PathHint::DefinitiveEdition;
    // The look judged the copy no way back (cut, emptied, no vehicle line).
    PathHintInputs noWayBack = all;
    noWayBack.wayBack = false;
    QTest::newRow("no way back from a copy that is none")
        << noWayBack << PathHint::DefinitiveEdition;
    PathHintInputs gameNotFound = noWayBack;
    gameNotFound.boxNamesDefinitiveEdition = false;
    QTest::newRow("no game before the mod's tip") << gameNotFound << PathHint::NoGame;
    PathHintInputs modFile{};
    modFile.boxNamesModFile = true;
    QTest::newRow("the mod's file") << modFile << PathHint::ModLoader;
    PathHintInputs notRunning = modFile;
    notRunning.modLoaderNotRunning = true;
    QTest::newRow("the mod's file, Mod Loader not running")
        << notRunning << PathHint::ModLoaderNotRunning;
    // The not-running flag alone gives no hint; it counts only while the box names the mod's file.
    PathHintInputs typedOver = notRunning;
    typedOver.boxNamesModFile = false;
    QTest::newRow("Mod Loader not running, another file typed") << typedOver << PathHint::None;
}

void TestBoxRule::pathHintsInTurn()
{
    QFETCH(PathHintInputs, inputs);
    QFETCH(PathHint, expected);
    QCOMPARE(pathHintFor(inputs), expected);
}

// The tests need no application object, so none is created. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestBoxRule)
#include "tst_boxrule.moc"
