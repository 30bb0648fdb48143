#include "fixture.h"
#include "patcher.h"

#include <QTest>

using namespace velmora;
using namespace velmora::testing;
using Status = PatchResult::Status;

Q_DECLARE_METATYPE(Selection)
Q_DECLARE_METATYPE(PatchResult::Status)

class TestPatcher : public QObject {
    Q_OBJECT

private slots:
    void replacesExactlyTheSelectedStockLines_data();
    void replacesExactlyTheSelectedStockLines();
    void keepsEveryOtherByte_data();
    void keepsEveryOtherByte();
    void applyingAgainChangesNothing();
    void refusesWhatIsNotAStockLine_data();
    void refusesWhatIsNotAStockLine();
    void searchesTheTextAsEarlierEntriesLeftIt();
};

namespace {

// The fixture with one entry's stock line replaced by other text.
QByteArray withLine(int index, const QByteArray &line)
{
    const QByteArray stock = stockFixture();
    QByteArray text = stock;
    const QByteArray old = stockLine(stock, vehicleEntry(std::size_t(index)));
    text.replace(text.indexOf("\n" + old) + 1, old.size(), line);
    return text;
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

void TestPatcher::keepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("text");

    const QByteArray stock = stockFixture();
    QByteArray lfOnly = stock;
    lfOnly.replace("\r\n", "\n");
    QByteArray withNul = stock;
    withNul.insert(withNul.indexOf("objs"), QByteArray("#\0\0\xff\xfe\x80 binary\r\n", 16));
    QByteArray noFinalBreak = stock;
    noFinalBreak.chop(2);
    const QByteArray rancher = stockLine(stock, vehicleEntry(7));
    QByteArray keyLineLast = stock;
    keyLineLast.remove(keyLineLast.indexOf(rancher), rancher.size() + 2);
    keyLineLast.append(rancher); // ends the text, without a line break

    QTest::newRow("CR LF and CP1251") << stock;
    QTest::newRow("LF only") << lfOnly;
    QTest::newRow("NUL and high bytes") << withNul;
    QTest::newRow("no final line break") << noFinalBreak;
    QTest::newRow("key line ends the text") << keyLineLast;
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
    QCOMPARE(thrice.text(), again.text());
}

void TestPatcher::refusesWhatIsNotAStockLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("failedIndex");

    const QByteArray stock = stockFixture();
    const QByteArray stretch = stockLine(stock, vehicleEntry(0));
    const QByteArray bus = stockLine(stock, vehicleEntry(2));
    const QByteArray patriotLine = bytesOf(vehicleEntry(1).replacementLine);
    QByteArray commentFirst = stock;
    commentFirst.insert(commentFirst.indexOf("objs"), "# id 139 belongs to the limousine\r\n");
    QByteArray noRancher = stock;
    noRancher.remove(noRancher.indexOf("220,"), stockLine(stock, vehicleEntry(7)).size() + 2);
    const QByteArray cutShort = stock.left(stock.indexOf("\n139,") + 1 + 40);

    QTest::newRow("key inside a comment")
        << commentFirst << selectionOf({0}) << Status::LineDiffers << 0;
    QTest::newRow("line one short")
        << withLine(2, bus.left(bus.size() - 1)) << selectionOf({2}) << Status::LineDiffers << 2;
    QTest::newRow("line one long")
        << withLine(2, bus + " ") << selectionOf({2}) << Status::LineDiffers << 2;
    // What adding twice with a tool that did not check leaves behind.
    QTest::newRow("damaged by a double add") << withLine(1, patriotLine + patriotLine.mid(85))
                                             << selectionOf({1}) << Status::LineDiffers << 1;
    QTest::newRow("key nearer the end than its span")
        << cutShort << selectionOf({0}) << Status::LineDiffers << 0;
    QTest::newRow("first bad entry is named")
        << withLine(5, "147, short") << selectionOf({0, 5, 7}) << Status::LineDiffers << 5;
    QTest::newRow("bad line stops even after good ones")
        << withLine(6, "178" + stretch.mid(3)) << selectionOf({0, 1, 2, 3, 4, 5, 6})
        << Status::LineDiffers << 6;
    QTest::newRow("missing key") << noRancher << selectionOf({0, 7}) << Status::KeyMissing << 7;
    QTest::newRow("empty text") << QByteArray() << selectionOf({3}) << Status::KeyMissing << 3;
}

void TestPatcher::refusesWhatIsNotAStockLine()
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

// A stock line may hold another vehicle's id among its numbers; once that line
// is replaced, the id no longer occurs there and the search must go on to the
// vehicle's own line.
void TestPatcher::searchesTheTextAsEarlierEntriesLeftIt()
{
    const QByteArray stock = stockFixture();
    const QByteArray stretch = stockLine(stock, vehicleEntry(0));
    QByteArray hiding = stretch;
    hiding.replace(hiding.lastIndexOf("40,"), 3, "161");
    QCOMPARE(hiding.size(), stretch.size());
    const QByteArray text = withLine(0, hiding);

    const PatchResult both = patchDefinitions(text, selectionOf({0, 2}));
    QCOMPARE(both.status, Status::Patched);
    QCOMPARE(both.text(), expectedAfterAdd(text, selectionOf({0, 2})));

    const PatchResult busAlone = patchDefinitions(text, selectionOf({2}));
    QCOMPARE(busAlone.status, Status::LineDiffers);
    QCOMPARE(busAlone.failedIndex, 2);
}

QTEST_APPLESS_MAIN(TestPatcher)
#include "tst_patcher.moc"
