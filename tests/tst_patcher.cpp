/*
 * Exercises the text side of adding vehicles to traffic and taking them out again, on byte arrays
 * alone with no file touched. Three functions are checked: one patches the selected lines, one
 * tells the state of each vehicle's line, and one undoes a patch with the help of a backup. The
 * inputs are the stock fixture with single lines exchanged, and the expected results are whole
 * texts, so a stray change in some other byte fails a test too. The rule running through them is
 * that a line still as expected is exchanged whole, while one that somebody edited has just its
 * class word changed or is left alone.
 */
#include "fixture.h"
#include "gamedata/patcher.h"

#include <QTest>

using namespace velmora;
using namespace velmora::testing;
using Status = PatchResult::Status;

// The declared types can be used as test columns. The two arrays need an alias, as the macro would
// split them at the comma.
Q_DECLARE_METATYPE(PatchResult::Status)
using Restores = std::array<LineRestore, VehicleCount>;
Q_DECLARE_METATYPE(Restores)
using States = std::array<LineState, VehicleCount>;
Q_DECLARE_METATYPE(States)

class TestPatcher : public QObject {
    Q_OBJECT

private slots:
    void replacesExactlyTheSelectedStockLines_data();
    void replacesExactlyTheSelectedStockLines();
    void eachLineShapeGetsItsBytes_data();
    void eachLineShapeGetsItsBytes();
    void keepsEveryOtherByte_data();
    void keepsEveryOtherByte();
    void applyingAgainChangesNothing();
    void refusesWhatCannotBePatched_data();
    void refusesWhatCannotBePatched();
    void statesOfTheLines();
    void readsTheLinesAsTheGameDoes_data();
    void readsTheLinesAsTheGameDoes();
    void restoreUndoesOnlyTheAdd_data();
    void restoreUndoesOnlyTheAdd();
};

namespace {

// The fixture with one entry's stock line replaced by other text.
QByteArray withLine(int index, const QByteArray &line, QByteArray text = stockFixture())
{
    // The line looked for is the fixture's, whatever text was passed, so the text must still hold
    // this vehicle's stock line; calls can be nested as long as each changes another vehicle. The
    // break in front ties the match to the start of a line, and adding 1 keeps that break.
    const QByteArray old = stockLine(stockFixture(), vehicleEntry(std::size_t(index)));
    text.replace(text.indexOf("\n" + old) + 1, old.size(), line);
    return text;
}

// The fixture with a line put in before the vehicles' lines.
QByteArray withLineBefore(const QByteArray &line, const QByteArray &text)
{
    QByteArray changed = text;
    // The 6 is the length of cars with its CR LF, so the new line becomes the first of the
    // section. The text must have CR LF breaks.
    changed.insert(changed.indexOf("cars\r\n") + 6, line + "\r\n");
    return changed;
}

// The named vehicles as given, the rest unchanged.
Restores restores(std::initializer_list<std::pair<int, LineRestore>> named)
{
    Restores all{};
    // Rows name only the vehicles that something happens to, so a vehicle touched by mistake shows
    // up as a difference from Unchanged.
    all.fill(LineRestore::Unchanged);
    for (const auto &[index, what] : named)
        all[std::size_t(index)] = what;
    return all;
}

} // namespace

void TestPatcher::replacesExactlyTheSelectedStockLines_data()
{
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<int>("growth");

    QTest::newRow("nothing") << Selection() << 0;
    // The limousine's line grows by 19 bytes and the bus's by 32. That is more than the class
    // words account for, 4 and 3 bytes: an untouched stock line is exchanged for the entry's whole
    // replacement line.
    QTest::newRow("Stretch and Bus") << selectionOf({0, 2}) << 51;
    QTest::newRow("only Patriot") << selectionOf({1}) << 26;
    QTest::newRow("only Fbi Rancher, last in the file") << selectionOf({7}) << 23;
    // One term for each vehicle in index order, 207 bytes in all.
    QTest::newRow("all eight") << allEntries() << 19 + 26 + 32 + 25 + 26 + 29 + 27 + 23;
}

void TestPatcher::replacesExactlyTheSelectedStockLines()
{
    QFETCH(Selection, selected);
    QFETCH(int, growth);

    const QByteArray stock = stockFixture();
    const PatchResult result = patchDefinitions(stock, selected);

    QCOMPARE(result.status, Status::Patched);
    // The size is compared ahead of the text, so a failure first shows by how many bytes the
    // result is off.
    QCOMPARE(result.text.size(), stock.size() + growth);
    QCOMPARE(result.text, expectedAfterAdd(stock, selected));
}

// Every shape a player's file comes in, each with the bytes it must become.
void TestPatcher::eachLineShapeGetsItsBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray stock = stockFixture();
    const Selection stretchAndBus = selectionOf({0, 2});
    const QByteArray patched = expectedAfterAdd(stock, stretchAndBus);
    const QByteArray bus = stockLine(stock, vehicleEntry(2));

    QTest::newRow("stock with tabs") << stock << stretchAndBus << patched;

    // Without its last two bytes the line is no longer the stock one, so it must not be exchanged
    // whole: it stays stripped and only big becomes normal.
    QByteArray stripped = bus;
    stripped.chop(2);
    QByteArray strippedPatched = stripped;
    strippedPatched.replace("\tbig,", "\tnormal,");
    QTest::newRow("trailing tabs stripped")
        << withLine(2, stripped) << selectionOf({2}) << withLine(2, strippedPatched);

    // The words are the stock ones but the spacing is not, so again only the class changes and the
    // single blanks stay.
    QTest::newRow("single spaces")
        << withLine(0, "139, stretch, stretch, car, STRETCH, STRETCH, null, ignore, 10, 7, 0, 251, "
                       "0.75")
        << selectionOf({0})
        << withLine(0, "139, stretch, stretch, car, STRETCH, STRETCH, null, richfamily, 10, 7, 0, "
                       "251, 0.75");

    // Only the breaks differ from stock here, so the lines still count as untouched and are
    // exchanged whole. The replacement must bring no CR LF of its own into such a file.
    QByteArray lf = stock;
    lf.replace("\r\n", "\n");
    QByteArray lfPatched = patched;
    lfPatched.replace("\r\n", "\n");
    QTest::newRow("LF line ends") << lf << stretchAndBus << lfPatched;
    QByteArray cr = stock;
    cr.replace("\r\n", "\r");
    QByteArray crPatched = patched;
    crPatched.replace("\r\n", "\r");
    QTest::newRow("CR line ends") << cr << stretchAndBus << crPatched;

    // A car mod's wheel and scale stay, whatever the line's length.
    QByteArray modded = stockLine(stock, vehicleEntry(0));
    // This line is as long as the stock one but for a digit, so length is no proof that a line is
    // untouched. Exchanging it whole would lose the 252.
    modded.replace("251,", "252,");
    QByteArray moddedPatched = modded;
    moddedPatched.replace("\tignore,", "\trichfamily,");
    QTest::newRow("modded value, stock length")
        << withLine(0, modded) << selectionOf({0}) << withLine(0, moddedPatched);
    QTest::newRow("modded values and length")
        << withLine(0, "139,\tstretch,\tstretch,\tcar,\tSTRETCH,\tSTRETCH,\tnull,\tignore,\t10,"
                       "\t7,\t0,\t251,\t1.1")
        << selectionOf({0})
        << withLine(0, "139,\tstretch,\tstretch,\tcar,\tSTRETCH,\tSTRETCH,\tnull,\trichfamily,"
                       "\t10,\t7,\t0,\t251,\t1.1");

    const QByteArray inTraffic = "139,stretch,stretch,car,STRETCH,STRETCH,null,richfamily,10,7,0,"
                                 "251,0.75";
    // The class is already the wanted one, so the output equals the input and the result must say
    // that nothing changed, even though the vehicle was selected.
    QTest::newRow("already in traffic, other spacing")
        << withLine(0, inTraffic) << selectionOf({0}) << withLine(0, inTraffic);
    // A blank before the comma does not hide the id, and a bus that is in class normal already
    // needs nothing.
    QTest::newRow("the bus, already in traffic by another tool")
        << withLine(2, "161 , bus, bus, car, BUS, BUS, null, normal, 10, 7, 0, 255, 0.9")
        << selectionOf({2})
        << withLine(2, "161 , bus, bus, car, BUS, BUS, null, normal, 10, 7, 0, 255, 0.9");

    // Lines that only look like the vehicle's are never touched.
    // Another vehicle's line of the limousine's length, its id starting "139".
    QByteArray fourDigits = stockLine(stock, vehicleEntry(0));
    // The blank gives way to a digit, so the line keeps its length while its id becomes 1390. A
    // match on the leading digits alone would take it for the limousine.
    fourDigits.replace("139, ", "1390,");
    // Each of these stands ahead of the real lines, so a search that takes the first likely match
    // would hit it first. The last one has 139 as a later field, not as its id.
    for (const QByteArray &lookAlike :
         {fourDigits, QByteArray("# 139, the limousine, goes in rich traffic"),
          QByteArray("139.5,\tnot,\ta,\tvehicle"),
          QByteArray("185,\tstallion,\tstallion,\tcar,\tSTALLION,\tSTALLIO,\tnull,\tignore,\t10,"
                     "\t7,\t0,\t139,\t0.8")}) {
        QTest::addRow("look-alike: %s", lookAlike.left(12).constData())
            << withLineBefore(lookAlike, stock) << stretchAndBus
            << withLineBefore(lookAlike, patched);
    }
    // Before the cars section, the limousine's number is no vehicle to the game.
    const auto inObjs = [](const QByteArray &text) {
        // Puts an object with the id 139 into the empty objs section. The same change goes into
        // input and expected text, so the object has to survive while the real limousine is
        // patched.
        return QByteArray(text).replace("objs\r\nend",
                                        "objs\r\n139, stretch_sign, signs, 1, 150, 0\r\nend");
    };
    QTest::newRow("an objs line numbered as the limousine")
        << inObjs(stock) << stretchAndBus << inObjs(patched);
    // Blanks alone separate words as well as commas do, so the line has its thirteen fields and
    // stays without commas.
    QTest::newRow("words between blanks alone, no commas")
        << withLine(0, "139 stretch stretch car STRETCH STRETCH null ignore 10 7 0 251 0.75")
        << selectionOf({0})
        << withLine(0, "139 stretch stretch car STRETCH STRETCH null richfamily 10 7 0 251 0.75");
    QByteArray longest = stockLine(stock, vehicleEntry(2));
    // Fills the line with blanks to 3 bytes under the limit. As big turns into normal it reaches
    // LongestLine exactly, the longest result that must still be accepted.
    longest.append(QByteArray(LongestLine - longest.size() - 3, ' '));
    QByteArray longestPatched = longest;
    longestPatched.replace("\tbig,", "\tnormal,"); // three bytes more: as long as the game reads
    QTest::newRow("a line grown to what the game reads")
        << withLine(2, longest) << selectionOf({2}) << withLine(2, longestPatched);
}

void TestPatcher::eachLineShapeGetsItsBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(Selection, selected);
    QFETCH(QByteArray, expected);

    const PatchResult result = patchDefinitions(text, selected);
    QCOMPARE(result.status, Status::Patched);
    QCOMPARE(result.text, expected);
    // The flag has to agree with the bytes in each row, also where the selected vehicles were in
    // traffic before.
    QCOMPARE(result.changed, expected != text);
}

void TestPatcher::keepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("text");

    const QByteArray stock = stockFixture();
    QByteArray withNul = stock;
    withNul.insert(withNul.indexOf("objs"), QByteArray("#\0\0\xff\xfe\x80 binary\r\n", 16));
    QByteArray noFinalBreak = stock;
    // Takes off the last CR LF, which the patch must not put back.
    noFinalBreak.chop(2);
    const QByteArray rancher = stockLine(stock, vehicleEntry(7));
    // The text, and the cars section, end in the rancher's line without a break.
    const QByteArray keyLineLast = stock.left(stock.indexOf(rancher) + rancher.size());
    QByteArray mixedBreaks = stock;
    // Turns the break before one vehicle's line into LF and before another's into CR, with CR LF
    // everywhere else, so breaks cannot be judged once for the whole file.
    mixedBreaks.replace("\r\n143,", "\n143,").replace("\r\n155,", "\r155,");

    QTest::newRow("CR LF and CP1251") << stock;
    QTest::newRow("NUL and high bytes") << withNul;
    QTest::newRow("no final line break") << noFinalBreak;
    QTest::newRow("key line ends the text") << keyLineLast;
    QTest::newRow("line breaks of every kind") << mixedBreaks;
}

void TestPatcher::keepsEveryOtherByte()
{
    QFETCH(QByteArray, text);

    const PatchResult result = patchDefinitions(text, allEntries());
    QCOMPARE(result.status, Status::Patched);

    // Put every stock line back: what remains must be the input, byte for byte.
    QByteArray restored = result.text;
    // Undoes the patch by hand: each replacement line is found and exchanged for the line the
    // input had. This works only because all vehicles' lines in these inputs are stock, and so
    // were exchanged whole.
    for (const VehicleEntry &entry : vehicleTable()) {
        const qsizetype at = restored.indexOf(bytesOf(entry.replacementLine));
        QVERIFY(at >= 0);
        restored.replace(at, qsizetype(entry.replacementLine.size()), stockLine(text, entry));
    }
    QCOMPARE(restored, text);
}

void TestPatcher::applyingAgainChangesNothing()
{
    const QByteArray stock = stockFixture();
    // A first Add of three vehicles is followed by one of all eight. The result must be the same
    // as adding all eight at once, so the three are neither changed again nor in the way.
    const QByteArray once = patchDefinitions(stock, selectionOf({0, 2, 5})).text;

    const PatchResult again = patchDefinitions(once, allEntries());
    QCOMPARE(again.status, Status::Patched);
    QCOMPARE(again.text, expectedAfterAdd(stockFixture(), allEntries()));

    const QByteArray twice = again.text;
    const PatchResult thrice = patchDefinitions(twice, allEntries());
    QCOMPARE(thrice.status, Status::Patched);
    // With nothing left to do the patch still succeeds, and says by this flag that the text is as
    // it was.
    QVERIFY(!thrice.changed);
    QCOMPARE(thrice.text, twice);
}

void TestPatcher::refusesWhatCannotBePatched_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("failedIndex");

    const QByteArray stock = stockFixture();
    const QByteArray patriotLine = bytesOf(vehicleEntry(1).replacementLine);
    QByteArray noRancher = stock;
    // The 2 takes the line's CR LF along, so no empty line stays behind.
    noRancher.remove(noRancher.indexOf("220,"), stockLine(stock, vehicleEntry(7)).size() + 2);
    QByteArray grown = stockLine(stock, vehicleEntry(0));
    // The blanks go between two fields, so the line still has thirteen of them and only its length
    // can be the ground for refusing it.
    grown.insert(grown.indexOf("0.75"), QByteArray(170, ' '));

    // As a tool that did not check leaves a second add: the line again over its first span.
    QTest::newRow("damaged by a double add") << withLine(1, patriotLine + patriotLine.mid(85))
                                             << selectionOf({1}) << Status::LineDiffers << 1;
    QTest::newRow("too few fields")
        << withLine(5, "147, fbicar, fbicar, car") << selectionOf({5}) << Status::LineDiffers << 5;
    // The extra word makes fourteen fields. A line with more than the game's shape is refused just
    // as one with fewer is.
    QTest::newRow("one field too many") << withLine(2, stockLine(stock, vehicleEntry(2)) + ",extra")
                                        << selectionOf({2}) << Status::LineDiffers << 2;
    // Two commas in a row leave a field empty; skipping it would shift the words after it and make
    // the class the wrong one.
    QTest::newRow("an empty field")
        << withLine(0, "139,,stretch,car,STRETCH,STRETCH,null,ignore,10,7,0,251,0.75")
        << selectionOf({0}) << Status::LineDiffers << 0;
    QTest::newRow("longer than the game reads")
        << withLine(0, grown) << selectionOf({0}) << Status::LineDiffers << 0;
    // Both 5 and 7 are damaged and the limousine is good. The lowest bad index is reported, and
    // the good one is not patched on its own.
    QTest::newRow("first bad entry by index is named")
        << withLine(5, "147, short", withLine(7, "220, short")) << selectionOf({0, 5, 7})
        << Status::LineDiffers << 5;
    // The limousine could be patched, yet the rancher's absence refuses the whole selection.
    QTest::newRow("missing vehicle") << noRancher << selectionOf({0, 7}) << Status::KeyMissing << 7;
    // The id in a comment does not stand for the vehicle, so the line is missing rather than
    // different.
    QTest::newRow("only in a comment") << withLineBefore("# 220, fbiranch", noRancher)
                                       << selectionOf({7}) << Status::KeyMissing << 7;
    QTest::newRow("empty text") << QByteArray() << selectionOf({3}) << Status::KeyMissing << 3;
}

void TestPatcher::refusesWhatCannotBePatched()
{
    QFETCH(QByteArray, text);
    QFETCH(Selection, selected);
    QFETCH(Status, status);
    QFETCH(int, failedIndex);

    const PatchResult result = patchDefinitions(text, selected);
    QCOMPARE(result.status, status);
    QCOMPARE(result.failedIndex, failedIndex);
    // A refusal hands back no text at all, so a half-patched one cannot be written by mistake.
    QVERIFY(result.text.isEmpty());
}

void TestPatcher::statesOfTheLines()
{
    // Four vehicles are put in different states, one after the other, each step keeping the ones
    // before. The other four stay stock.
    QByteArray text = expectedAfterAdd(stockFixture(), selectionOf({0}));
    text = withLine(1, "200, patriot", text);
    // Thirteen fields and the stock class, but the spacing and numbers of another hand: Modded,
    // which is a line that can still be patched. The two fields given to the patriot above cannot,
    // hence Unusable.
    text = withLine(
        3, "153, mrwhoop, mrwhoop, car, MRWHOOP, WHOOPEE, null, ignore, 10, 6, 0, 239, 1", text);
    text.remove(text.indexOf("220,"), stockLine(stockFixture(), vehicleEntry(7)).size() + 2);

    using State = LineState;
    const std::array<State, VehicleCount> expected{State::InTraffic, State::Unusable, State::Stock,
                                                   State::Modded,    State::Stock,    State::Stock,
                                                   State::Stock,     State::Missing};
    QCOMPARE(lineStates(text), expected);
}

namespace {

// GTA III's: no anims, the class seventh; cars of 12 words, boats and helicopters 10, planes 11.
const QByteArray thirdsFile =
    "# vehicles of another game\r\nobjs\r\nend\r\ncars\r\n"
    "90,\tlandstal,\tlandstal,\tcar,\tLANDSTAL,\tLANDSTK,\tnormal,\t10,"
    "\t7,\t0,\t250,\t0.8\r\n"
    "139,\tstretch,\tstretch,\tcar,\tSTRETCH,\tSTRETCH,\trichfamily,\t10,"
    "\t7,\t0,\t251,\t0.75\r\n"
    "120,\tpredator,\tpredator,\tboat,\tPREDATOR,\tPREDATO,\tignore,\t10,"
    "\t7,\t0\r\n"
    "128,\tchopper,\tchopper,\theli,\tCHOPPER,\tCHOPPER,\tignore,\t10,"
    "\t7,\t0\r\n"
    "126,\tdodo,\tdodo,\tplane,\tDODO,\tDODO,\tignore,\t10,\t7,\t0,\t-1\r\n"
    "end\r\n";

// San Andreas's vehicles are in vehicles.ide: no cars section, objects with our ids.
const QByteArray sanAndreasFile = "# objects of another game\r\nobjs\r\n"
                                  "139, stretch_sign, signs, 150, 0\r\n"
                                  "161, bus_stop, signs, 150, 0\r\nend\r\ntobj\r\nend\r\n";

// For files whose vehicles all share one state, and as a base in which single entries are then
// set.
States allStates(LineState state)
{
    States states;
    states.fill(state);
    return states;
}

} // namespace

// Which lines the game takes for the vehicles', and whose file it is.
void TestPatcher::readsTheLinesAsTheGameDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<States>("states");

    using State = LineState;
    const QByteArray stock = stockFixture();
    States stockStates = allStates(State::Stock);
    QTest::newRow("the stock-shaped file") << stock << stockStates;
    QTest::newRow("GTA III's file") << thirdsFile << allStates(State::OtherGame);
    QTest::newRow("San Andreas's file") << sanAndreasFile << allStates(State::OtherGame);
    // One line of Vice City's shape makes it Vice City's, whatever else.
    const QByteArray mixed =
        thirdsFile.chopped(5) + stockLine(stock, vehicleEntry(2)) + "\r\nend\r\n";
    // The bus decides whose file it is, and from then on each vehicle is judged by itself: the
    // limousine has a line but of twelve words, the others have none.
    States busOnly = allStates(State::Missing);
    busOnly[2] = State::Stock;
    busOnly[0] = State::Unusable; // GTA III's line, of 12 words
    QTest::newRow("GTA III's lines beside one of Vice City's") << mixed << busOnly;
    // No vehicle's line is found here and none of their ids stands elsewhere, so nothing speaks
    // for another game: the vehicles are just missing.
    QTest::newRow("an empty cars section")
        << QByteArray("objs\r\nend\r\ncars\r\nend\r\n") << allStates(State::Missing);
    QTest::newRow("no section at all") << QByteArray("# nothing\r\n") << allStates(State::Missing);

    // Lines outside a cars section are no vehicle's.
    QByteArray noCars = stock;
    // Without its heading the section is gone while the lines remain. Vehicles' ids outside a cars
    // section, with no vehicle inside one, are read as the sign of another game's file.
    noCars.replace("cars\r\n", "");
    QTest::newRow("the vehicles' lines in no section") << noCars << allStates(State::OtherGame);
    QByteArray afterEnd = stock;
    const QByteArray rancher = stockLine(stock, vehicleEntry(7));
    // Moves the rancher's line, break included, from the section to behind its end. The seven
    // others still show the file to be Vice City's, so the rancher alone is missing.
    afterEnd.remove(afterEnd.indexOf(rancher), rancher.size() + 2);
    afterEnd.append(rancher + "\r\n");
    States noRancher = stockStates;
    noRancher[7] = State::Missing;
    QTest::newRow("a vehicle's line after the section's end") << afterEnd << noRancher;
    QByteArray secondSection = afterEnd;
    secondSection.append("cars\r\n" + rancher + "\r\nend\r\n");
    // The search finds the first copy, the stray one between the two sections, and removes it.
    // What remains is the copy within the second section, which counts like one in the first.
    secondSection.remove(secondSection.indexOf(rancher), rancher.size() + 2);
    QTest::newRow("a vehicle's line in a second cars section") << secondSection << stockStates;
    // The game reads 255 bytes of a line at a time: the rest is another line.
    QByteArray tooLong = stockLine(stock, vehicleEntry(5));
    // Blanks bring the line to one byte over the limit. The fields are all good, but the line is
    // cut when read, so it is Unusable, not Stock.
    tooLong.append(QByteArray(LongestLine + 1 - tooLong.size(), ' '));
    States fbiCarCut = stockStates;
    fbiCarCut[5] = State::Unusable;
    QTest::newRow("a line longer than the game reads") << withLine(5, tooLong) << fbiCarCut;
    // What stands past the first 255 bytes is a line of its own to the game.
    QByteArray hidden = "# " + QByteArray(LongestLine - 2, '-');
    // The comment fills the first 255 bytes exactly, so the vehicle's line begins where the next
    // piece does. It is noticed, hence Unusable and not Missing, but it is not a line that can be
    // patched.
    hidden.append(stockLine(stock, vehicleEntry(5)));
    QTest::newRow("a vehicle's line past a comment's first 255 bytes")
        << withLine(5, hidden) << fbiCarCut;
}

void TestPatcher::readsTheLinesAsTheGameDoes()
{
    QFETCH(QByteArray, text);
    QFETCH(States, states);

    QCOMPARE(lineStates(text), states);
    const PatchResult all = patchDefinitions(text, allEntries());
    // Only a file judged to be another game's has more to check: neither the patch nor the restore
    // may act on it, even with a good backup at hand.
    if (states == allStates(LineState::OtherGame)) {
        QCOMPARE(all.status, Status::OtherGame);
        QVERIFY(all.text.isEmpty());
        const RestoreResult restore = restoreLines(text, stockFixture());
        QVERIFY(restore.otherGame);
        QVERIFY(!restore.changed);
        // Unlike a refused patch, which returns no text, a restore that does nothing returns the
        // text it was given.
        QCOMPARE(restore.text, text);
    }
}

// The file now, its backup, and what a restore makes of each vehicle.
void TestPatcher::restoreUndoesOnlyTheAdd_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<Restores>("vehicles");

    using R = LineRestore;
    const QByteArray stock = stockFixture();
    const QByteArray added = expectedAfterAdd(stock, selectionOf({0, 2}));
    // The file's lines are just what an Add makes of the backup's, so the backup's lines return
    // whole. The other six were never touched and are Unchanged.
    QTest::newRow("untouched lines as the Add wrote them")
        << added << stock << stock << restores({{0, R::LineBack}, {2, R::LineBack}});

    // The Add gave a reformatted line only its class: the backup's line goes back whole.
    const QByteArray spaced = "139, stretch, stretch, car, STRETCH, STRETCH, null, ignore, 10, 7, "
                              "0, 251, 0.75";
    const QByteArray spacedBackup = withLine(0, spaced);
    QTest::newRow("a reformatted line the Add gave its class")
        << patchDefinitions(spacedBackup, selectionOf({0})).text << spacedBackup << spacedBackup
        << restores({{0, R::LineBack}});

    // A car mod set the wheel scale of the bus and the rancher after the Add.
    QByteArray modded = expectedAfterAdd(stock, selectionOf({2, 7}));
    // Only the last number of each line changes. The lines are then no longer what the Add wrote,
    // so putting back the backup's whole lines would undo the mod.
    modded.replace("255, 0.9", "255, 1.05").replace("254, 0.95", "254, 1.05");
    QByteArray moddedRestored = modded;
    // Apart from the class word the line keeps the Add's spacing and the mod's 1.05, so the
    // expected text is built from the modded one and not from stock.
    moddedRestored.replace("null,   normal,        10,     7,  0,      255, 1.05",
                           "null,   big,        10,     7,  0,      255, 1.05");
    moddedRestored.replace("null,   normal,     10, 7,  0,      254, 1.05",
                           "null,   ignore,     10, 7,  0,      254, 1.05");
    QTest::newRow("a mod's later change to another field")
        << modded << stock << moddedRestored << restores({{2, R::ClassBack}, {7, R::ClassBack}});

    // The player's spacing survives around the very word that changes: two blanks before it and
    // one after it stay.
    QTest::newRow("a line the player retyped with other spacing")
        << withLine(2, "161 ,bus,bus,car,BUS,BUS,null,  normal ,10,7,0,255,0.9") << stock
        << withLine(2, "161 ,bus,bus,car,BUS,BUS,null,  big ,10,7,0,255,0.9")
        << restores({{2, R::ClassBack}});

    // Velmora's class goes back, the backup's needs nothing, another program's stays.
    const QByteArray stretch = stockLine(stock, vehicleEntry(0));
    // Gives the limousine's stock line another class and leaves its spacing alone. The text passed
    // in must still have that stock line, as withLine looks for it.
    const auto stretchAs = [&stretch](const QByteArray &trafficClass, const QByteArray &text) {
        QByteArray line = stretch;
        line.replace("\tignore,", "\t" + trafficClass + ",");
        return withLine(0, line, text);
    };
    const QByteArray busAdded = expectedAfterAdd(stock, selectionOf({2}));
    // The class is Velmora's, but the Add would have written its own line and not this spacing, so
    // only the class goes back. That happens to give the stock line again.
    QTest::newRow("class: Velmora's, on a line of stock spacing")
        << stretchAs("richfamily", busAdded) << stock << stock
        << restores({{0, R::ClassBack}, {2, R::LineBack}});
    // The class poorfamily is neither the backup's ignore nor Velmora's richfamily, so somebody
    // else chose it and it stays, while the bus is still undone.
    QTest::newRow("class: another program's, after an Add of the bus alone")
        << stretchAs("poorfamily", busAdded) << stock << stretchAs("poorfamily", stock)
        << restores({{0, R::OtherClass}, {2, R::LineBack}});
    // The spacing is the Add's own but the class is not. The class decides, so having been written
    // by the Add once does not let the line be put back.
    QByteArray overVelmoras = bytesOf(vehicleEntry(0).replacementLine);
    overVelmoras.replace("richfamily", "executive");
    QTest::newRow("class: another program's, over the line the Add wrote")
        << withLine(0, overVelmoras) << stock << withLine(0, overVelmoras)
        << restores({{0, R::OtherClass}});
    // Class words are compared with their case, so this one is foreign even though its letters
    // match.
    QTest::newRow("class: Velmora's but in capitals, so another program's")
        << stretchAs("RICHFAMILY", stock) << stock << stretchAs("RICHFAMILY", stock)
        << restores({{0, R::OtherClass}});
    // The class is ignore in file and backup alike, so there is nothing to undo: the limousine
    // counts as Unchanged and its 0.8 stays.
    QByteArray rescaled = stretch;
    rescaled.replace("0.75", "0.8");
    QTest::newRow("class: the backup's, another field changed")
        << withLine(0, rescaled, busAdded) << stock << withLine(0, rescaled)
        << restores({{2, R::LineBack}});
    // The limousine in traffic in the backup: the class is both the backup's and the Add's.
    const QByteArray stretchInTraffic = stretchAs("richfamily", stock);
    // Both texts have richfamily, so being Velmora's class alone is no reason to act. The
    // limousine was in traffic before the Add and has to remain so.
    QTest::newRow("class: the backup's, which is Velmora's too")
        << stretchAs("richfamily", busAdded) << stretchInTraffic << stretchInTraffic
        << restores({{2, R::LineBack}});
    QTest::newRow("class: another program's, the backup's being Velmora's")
        << stretchAs("poorfamily", stock) << stretchInTraffic << stretchAs("poorfamily", stock)
        << restores({{0, R::OtherClass}});

    // The backup's limousine breaks off after its third word and offers no class to return to.
    // That one vehicle stays in traffic, while the other seven go back as usual.
    QByteArray everything = expectedAfterAdd(stock, allEntries());
    QTest::newRow("a cut line in the backup stays as the file has it")
        << everything << withLine(0, "139, \tstretch,\tstretch, \t")
        << expectedAfterAdd(stock, selectionOf({0}))
        << restores({{0, R::CutInBackup},
                     {1, R::LineBack},
                     {2, R::LineBack},
                     {3, R::LineBack},
                     {4, R::LineBack},
                     {5, R::LineBack},
                     {6, R::LineBack},
                     {7, R::LineBack}});

    const QByteArray rancher = stockLine(stock, vehicleEntry(7));
    // Removes the rancher whichever of its two forms the text holds, the stock line or the Add's,
    // together with the line break.
    const auto withoutRancher = [&rancher](QByteArray text) {
        const QByteArray line =
            text.contains(rancher) ? rancher : bytesOf(vehicleEntry(7).replacementLine);
        return text.remove(text.indexOf(line), line.size() + 2);
    };
    // The backup's rancher is not put into a file that has none; it is only reported.
    QTest::newRow("a vehicle missing from the file")
        << withoutRancher(added) << stock << withoutRancher(stock)
        << restores({{0, R::LineBack}, {2, R::LineBack}, {7, R::NotInFile}});
    // With no line in the backup there is nothing to go back to, so the rancher stays as the Add
    // left it.
    QTest::newRow("a vehicle missing from the backup")
        << expectedAfterAdd(stock, selectionOf({0, 7})) << withoutRancher(stock)
        << expectedAfterAdd(stock, selectionOf({7}))
        << restores({{0, R::LineBack}, {7, R::NotInBackup}});
    // A vehicle absent on both sides is no event, so it counts as Unchanged and not as missing
    // from one of them.
    QTest::newRow("a vehicle neither has")
        << withoutRancher(added) << withoutRancher(stock) << withoutRancher(stock)
        << restores({{0, R::LineBack}, {2, R::LineBack}});
    // Three fields do not make a line whose class could be found, so the bus keeps its damage
    // although the backup has a good line. The limousine is restored regardless.
    QTest::newRow("a damaged line in the file stays")
        << withLine(2, "161, bus, bus", expectedAfterAdd(stock, selectionOf({0}))) << stock
        << withLine(2, "161, bus, bus") << restores({{0, R::LineBack}, {2, R::DamagedInFile}});

    // The file's own line breaks stay, whatever the backup's are.
    QByteArray lfBackup = stock;
    // A line taken from the backup comes without its break, so the result is the CR LF text and
    // not a mixture of the two.
    lfBackup.replace("\r\n", "\n");
    QTest::newRow("the file's line breaks stay")
        << added << lfBackup << stock << restores({{0, R::LineBack}, {2, R::LineBack}});

    // A mod's longer class from the backup would push a line grown to the limit past it.
    QByteArray longBus =
        "161,\tbus,\tbus,\tcar,\tBUS,\tBUS,\tnull,\tnormal,\t10,\t7,\t0,\t255,\t0.9";
    // Fills the line to the limit exactly. The backup's poorfamily is 4 letters longer than
    // normal, which would make 259 bytes where 255 are read, so the line keeps its class.
    longBus.append(QByteArray(LongestLine - longBus.size(), ' '));
    const QByteArray poorBus = "161, bus, bus, car, BUS, BUS, null, poorfamily, 10, 7, 0, 255, 0.9";
    QTest::newRow("a class that would make the line too long")
        << withLine(2, longBus) << withLine(2, poorBus) << withLine(2, longBus)
        << restores({{2, R::TooLong}});
}

void TestPatcher::restoreUndoesOnlyTheAdd()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, backup);
    QFETCH(QByteArray, expected);
    QFETCH(Restores, vehicles);

    const RestoreResult result = restoreLines(current, backup);
    // The report for each vehicle is compared before the text, so a failure tells first which rule
    // went wrong.
    QCOMPARE(result.vehicles, vehicles);
    QCOMPARE(result.text, expected);
    QCOMPARE(result.changed, expected != current);
}

// These functions work on byte arrays alone, so no application object is created for them.
QTEST_APPLESS_MAIN(TestPatcher)
#include "tst_patcher.moc"
