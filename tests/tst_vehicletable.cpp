/*
 * Holds the table of eight vehicles against values written out by hand: the indices, the length
 * and fields of each replacement line, and the names shown in Russian and English. The first test
 * matters to the rest, which reach an entry by its index and take that to be its place in the
 * table. The text test switches the language of the whole application and puts Russian back when
 * it ends. The last test looks at all lines together, to show that a key picks out one place.
 */
#include "fixture.h"
#include "gamedata/vehicletable.h"
#include "language.h"
#include "vehicletexts.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>

using namespace velmora;
using velmora::testing::bytesOf;

class TestVehicleTable : public QObject {
    Q_OBJECT

private slots:
    void indicesRunFromZeroToSeven();
    void replacementLines_data();
    void replacementLines();
    void vehicleTexts_data();
    void vehicleTexts();
    void keysOccurOnlyAtTheStartOfTheirOwnLine();
};

void TestVehicleTable::indicesRunFromZeroToSeven()
{
    QCOMPARE(vehicleTable().size(), std::size_t(8));
    for (std::size_t i = 0; i < vehicleTable().size(); ++i) {
        QCOMPARE(vehicleTable()[i].index, int(i));
        // Addresses are compared, not contents: vehicleEntry has to hand out the table's own
        // element and not a copy.
        QCOMPARE(&vehicleEntry(i), &vehicleTable()[i]);
    }
}

void TestVehicleTable::replacementLines_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("length");
    // How many bytes the replacement line is longer than the entry's spanLength. For stretch, 106
    // - 19 leaves a spanLength of 87.
    QTest::addColumn<int>("growth");
    QTest::addColumn<QByteArrayList>("fields");

    // Fields are given without blanks, because the test trims those of the real line before it
    // compares. The row is named after its index.
    auto row = [](int index, int length, int growth, const char *fields) {
        QTest::addRow("%d", index) << index << length << growth << QByteArray(fields).split(',');
    };
    row(0, 106, 19, "139,stretch,stretch,car,STRETCH,STRETCH,null,richfamily,10,7,0,251,0.75");
    row(1, 111, 26, "200,patriot,patriot,car,PATRIOT,PATRIOT,null,normal,2,7,0,238,0.9");
    row(2, 108, 32, "161,bus,bus,car,BUS,BUS,null,normal,10,7,0,255,0.9");
    row(3, 112, 25, "153,mrwhoop,mrwhoop,car,MRWHOOP,WHOOPEE,null,normal,10,6,0,239,0.7");
    row(4, 112, 26, "146,ambulan,ambulan,car,AMBULAN,AMBULAN,van,normal,10,7,0,252,0.9");
    row(5, 112, 29, "147,fbicar,fbicar,car,FBICAR,FBICAR,null,normal,10,7,0,251,0.7");
    row(6, 112, 27, "178,pizzaboy,pizzaboy,bike,MOPED,PIZZABO,bikev,moped,10,7,0,16,0.464");
    row(7, 113, 23, "220,fbiranch,fbiranch,car,FBIRANCH,FBIRANC,null,normal,10,7,0,254,0.95");
}

void TestVehicleTable::replacementLines()
{
    QFETCH(int, index);
    QFETCH(int, length);
    QFETCH(int, growth);
    QFETCH(QByteArrayList, fields);

    const VehicleEntry &entry = vehicleEntry(std::size_t(index));
    const QByteArray line = bytesOf(entry.replacementLine);

    QCOMPARE(line.size(), length);
    QCOMPARE(line.size() - entry.spanLength, growth);
    // With the comma, the key has to end where a field ends. A key cut off in the middle of a
    // field would fail here.
    QVERIFY(line.startsWith(bytesOf(entry.key) + ","));

    for (char c : line) {
        QVERIFY2(c >= ' ' && c <= '~',
                 "replacement lines are printable ASCII, no tab or line break");
    }
    // The padding between fields is covered by the length check above, so it can be trimmed off
    // here.
    QByteArrayList actual = line.split(',');
    for (QByteArray &field : actual)
        field = field.trimmed();
    QCOMPARE(actual, fields);
    // The class is what a modded line gets in place of its own.
    QCOMPARE(actual.at(TrafficClassField), bytesOf(entry.trafficClass));
}

// Russian as players have always seen it, English with the game's own names; the report's
// separators the same in both.
void TestVehicleTable::vehicleTexts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("englishCaption");
    QTest::addColumn<QString>("englishLabel");

    // The texts hold Cyrillic letters, so the plain char literals are decoded as UTF-8 in so many
    // words.
    auto row = [](const char *name, int index, const char *caption, const char *label,
                  const char *englishCaption, const char *englishLabel) {
        QTest::newRow(name) << index << QString::fromUtf8(caption) << QString::fromUtf8(label)
                            << QString::fromUtf8(englishCaption) << QString::fromUtf8(englishLabel);
    };
    // A label carries its own separator in front: none for 0, a line break for 4 and a space for
    // the others. Labels can therefore be joined as they are, and vehicleName is the label without
    // that separator.
    row("0, no separator", 0, "Лимузин (Stretch)", "Stretch", "Stretch", "Stretch");
    row("1", 1, "Хаммер (Patriot)", " Patriot", "Patriot", " Patriot");
    row("2", 2, "Автобус (Bus)", " Bus", "Bus", " Bus");
    row("3, cut in the caption, whole in the report", 3, "Фургон мороженого (Mr Whoope)",
        " Mr Whoopee", "Mr. Whoopee", " Mr. Whoopee");
    row("4 starts the report's second line", 4, "Скорая помощь (Ambulance)", "\nAmbulance",
        "Ambulance", "\nAmbulance");
    row("5", 5, "Машина ФБР (FBI car)", " Fbi Car", "FBI Car", " FBI Car");
    row("6, two spaces in the caption", 6, "Развозчик пиццы  (Pizza boy)", " Pizza boy",
        "Pizza Boy", " Pizza Boy");
    row("7", 7, "Джип ФБР (FBI rancher)", " Fbi Rancher", "FBI Rancher", " FBI Rancher");
}

void TestVehicleTable::vehicleTexts()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QString, englishCaption);
    QFETCH(QString, englishLabel);

    const VehicleEntry &entry = vehicleEntry(std::size_t(index));
    // Russian is installed here and not taken for granted, so that a row does not depend on what
    // ran before it.
    QVERIFY(installLanguage(*QCoreApplication::instance(), Language::Russian));
    QCOMPARE(captionOf(entry), caption);
    QCOMPARE(reportLabelOf(entry), label);
    QCOMPARE(vehicleName(entry), label.trimmed());

    QVERIFY(installLanguage(*QCoreApplication::instance(), Language::English));
    // A failing QCOMPARE returns from the function at once. The guard runs even then, so English
    // does not stay on for the next row.
    const auto russianAgain =
        qScopeGuard([] { installLanguage(*QCoreApplication::instance(), Language::Russian); });
    QCOMPARE(captionOf(entry), englishCaption);
    QCOMPARE(reportLabelOf(entry), englishLabel);
    QCOMPARE(vehicleName(entry), englishLabel.trimmed());
}

void TestVehicleTable::keysOccurOnlyAtTheStartOfTheirOwnLine()
{
    // The lines are joined with nothing between them, so a key that happened to form across the
    // seam of two lines would be found too.
    QByteArray all;
    QList<qsizetype> lineStarts;
    for (const VehicleEntry &entry : vehicleTable()) {
        lineStarts.append(all.size());
        all.append(bytesOf(entry.replacementLine));
    }

    for (const VehicleEntry &entry : vehicleTable()) {
        QList<qsizetype> found;
        // The search goes on one byte after the last hit, not after its end, so that overlapping
        // hits are not missed.
        for (qsizetype at = all.indexOf(bytesOf(entry.key)); at >= 0;
             at = all.indexOf(bytesOf(entry.key), at + 1))
            found.append(at);
        QCOMPARE(found, QList<qsizetype>{lineStarts[entry.index]});
    }
}

// A core application without a window is enough, but there must be one: installLanguage is given
// its instance.
QTEST_GUILESS_MAIN(TestVehicleTable)
#include "tst_vehicletable.moc"
