#include "fixture.h"
#include "patcher.h"

#include <QTest>

using namespace velmora;
using namespace velmora::testing;
using Status = PatchResult::Status;

Q_DECLARE_METATYPE(PatchResult::Status)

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
};

namespace {

// The fixture with one entry's stock line replaced by other text.
QByteArray withLine(int index, const QByteArray &line, QByteArray text = stockFixture())
{
    const QByteArray old = stockLine(stockFixture(), vehicleEntry(std::size_t(index)));
    text.replace(text.indexOf("\n" + old) + 1, old.size(), line);
    return text;
}

// The fixture with a line put in before the vehicles' lines.
QByteArray withLineBefore(const QByteArray &line, const QByteArray &text)
{
    QByteArray changed = text;
    changed.insert(changed.indexOf("cars\r\n") + 6, line + "\r\n");
    return changed;
}

} // namespace

void TestPatcher::replacesExactlyTheSelectedStockLines_data()
{
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<int>("growth");

    QTest::newRow("nothing") << Selection() << 0;
    QTest::newRow("Stretch and Bus") << selectionOf({0, 2}) << 51;
    QTest::newRow("only Patriot") << selectionOf({1}) << 26;
    QTest::newRow("only Fbi Rancher, last in the file") << selectionOf({7}) << 23;
    QTest::newRow("all eight") << allEntries() << 19 + 26 + 32 + 25 + 26 + 29 + 27 + 23;
}

void TestPatcher::replacesExactlyTheSelectedStockLines()
{
    QFETCH(Selection, selected);
    QFETCH(int, growth);

    const QByteArray stock = stockFixture();
    const PatchResult result = patchDefinitions(stock, selected);

    QCOMPARE(result.status, Status::Patched);
    QCOMPARE(result.text().size(), stock.size() + growth);
    QCOMPARE(result.text(), expectedAfterAdd(stock, selected));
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

    QByteArray stripped = bus;
    stripped.chop(2);
    QByteArray strippedPatched = stripped;
    strippedPatched.replace("\tbig,", "\tnormal,");
    QTest::newRow("trailing tabs stripped")
        << withLine(2, stripped) << selectionOf({2}) << withLine(2, strippedPatched);

    QTest::newRow("single spaces")
        << withLine(0, "139, stretch, stretch, car, STRETCH, STRETCH, null, ignore, 10, 7, 0, 251, "
                       "0.75")
        << selectionOf({0})
        << withLine(0, "139, stretch, stretch, car, STRETCH, STRETCH, null, richfamily, 10, 7, 0, "
                       "251, 0.75");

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

    // A car mod's wheel and scale, same length as the stock line or not:
    // the values are the player's and stay.
    QByteArray modded = stockLine(stock, vehicleEntry(0));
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
    QTest::newRow("already in traffic, other spacing")
        << withLine(0, inTraffic) << selectionOf({0}) << withLine(0, inTraffic);
    QTest::newRow("the bus, already in traffic by another tool")
        << withLine(2, "161 , bus, bus, car, BUS, BUS, null, normal, 10, 7, 0, 255, 0.9")
        << selectionOf({2})
        << withLine(2, "161 , bus, bus, car, BUS, BUS, null, normal, 10, 7, 0, 255, 0.9");

    // Lines that only look like the vehicle's are never touched.
    // Another vehicle's line of the limousine's length, its id starting "139".
    QByteArray fourDigits = stockLine(stock, vehicleEntry(0));
    fourDigits.replace("139, ", "1390,");
    for (const QByteArray &lookAlike :
         {fourDigits, QByteArray("# 139, the limousine, goes in rich traffic"),
          QByteArray("139.5,\tnot,\ta,\tvehicle"),
          QByteArray("185,\tstallion,\tstallion,\tcar,\tSTALLION,\tSTALLIO,\tnull,\tignore,\t10,"
                     "\t7,\t0,\t139,\t0.8")}) {
        QTest::addRow("look-alike: %s", lookAlike.left(12).constData())
            << withLineBefore(lookAlike, stock) << stretchAndBus
            << withLineBefore(lookAlike, patched);
    }
}

void TestPatcher::eachLineShapeGetsItsBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(Selection, selected);
    QFETCH(QByteArray, expected);

    const PatchResult result = patchDefinitions(text, selected);
    QCOMPARE(result.status, Status::Patched);
    QCOMPARE(result.text(), expected);
    QCOMPARE(result.changed, expected != text);
}

void TestPatcher::keepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("text");

    const QByteArray stock = stockFixture();
    QByteArray withNul = stock;
    withNul.insert(withNul.indexOf("objs"), QByteArray("#\0\0\xff\xfe\x80 binary\r\n", 16));
    QByteArray noFinalBreak = stock;
    noFinalBreak.chop(2);
    const QByteArray rancher = stockLine(stock, vehicleEntry(7));
    QByteArray keyLineLast = stock;
    keyLineLast.remove(keyLineLast.indexOf(rancher), rancher.size() + 2);
    keyLineLast.append(rancher); // ends the text, without a line break
    QByteArray mixedBreaks = stock;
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
    QByteArray restored = result.text();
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
    const QByteArray once = patchDefinitions(stock, selectionOf({0, 2, 5})).text();

    const PatchResult again = patchDefinitions(once, allEntries());
    QCOMPARE(again.status, Status::Patched);
    QCOMPARE(again.text(), expectedAfterAdd(stockFixture(), allEntries()));

    const QByteArray twice = again.text();
    const PatchResult thrice = patchDefinitions(twice, allEntries());
    QCOMPARE(thrice.status, Status::Patched);
    QVERIFY(!thrice.changed);
    QCOMPARE(thrice.text(), twice);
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
    noRancher.remove(noRancher.indexOf("220,"), stockLine(stock, vehicleEntry(7)).size() + 2);
    QByteArray grown = stockLine(stock, vehicleEntry(0));
    grown.insert(grown.indexOf("0.75"), QByteArray(170, ' '));

    // What adding twice with a tool that did not check leaves behind: the
    // line written again over the first span of itself.
    QTest::newRow("damaged by a double add") << withLine(1, patriotLine + patriotLine.mid(85))
                                             << selectionOf({1}) << Status::LineDiffers << 1;
    QTest::newRow("too few fields")
        << withLine(5, "147, fbicar, fbicar, car") << selectionOf({5}) << Status::LineDiffers << 5;
    QTest::newRow("one field too many") << withLine(2, stockLine(stock, vehicleEntry(2)) + ",extra")
                                        << selectionOf({2}) << Status::LineDiffers << 2;
    QTest::newRow("an empty field")
        << withLine(0, "139,,stretch,car,STRETCH,STRETCH,null,ignore,10,7,0,251,0.75")
        << selectionOf({0}) << Status::LineDiffers << 0;
    QTest::newRow("longer than the game reads")
        << withLine(0, grown) << selectionOf({0}) << Status::LineDiffers << 0;
    QTest::newRow("first bad entry by index is named")
        << withLine(5, "147, short", withLine(7, "220, short")) << selectionOf({0, 5, 7})
        << Status::LineDiffers << 5;
    QTest::newRow("missing vehicle") << noRancher << selectionOf({0, 7}) << Status::KeyMissing << 7;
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
    QVERIFY(result.text().isEmpty());
}

void TestPatcher::statesOfTheLines()
{
    QByteArray text = expectedAfterAdd(stockFixture(), selectionOf({0}));
    text = withLine(1, "200, patriot", text);
    text = withLine(
        3, "153, mrwhoop, mrwhoop, car, MRWHOOP, WHOOPEE, null, ignore, 10, 6, 0, 239, 1", text);
    text.remove(text.indexOf("220,"), stockLine(stockFixture(), vehicleEntry(7)).size() + 2);

    using State = LineState;
    const std::array<State, VehicleCount> expected{State::InTraffic, State::Unusable, State::Stock,
                                                   State::Modded,    State::Stock,    State::Stock,
                                                   State::Stock,     State::Missing};
    QCOMPARE(lineStates(text), expected);
}

QTEST_APPLESS_MAIN(TestPatcher)
#include "tst_patcher.moc"
