#include "fixture.h"
#include "vehicletable.h"
#include "vehicletexts.h"

#include <QTest>

using namespace velmora;
using velmora::testing::bytesOf;

class TestVehicleTable : public QObject {
    Q_OBJECT

private slots:
    void indicesRunFromZeroToSeven();
    void replacementLines_data();
    void replacementLines();
    void reportLabelsCarryTheirSeparator_data();
    void reportLabelsCarryTheirSeparator();
    void keysOccurOnlyAtTheStartOfTheirOwnLine();
};

void TestVehicleTable::indicesRunFromZeroToSeven()
{
    QCOMPARE(vehicleTable().size(), std::size_t(8));
    for (std::size_t i = 0; i < vehicleTable().size(); ++i) {
        QCOMPARE(vehicleTable()[i].index, int(i));
        QCOMPARE(&vehicleEntry(i), &vehicleTable()[i]);
    }
}

void TestVehicleTable::replacementLines_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("growth");
    QTest::addColumn<QByteArrayList>("fields");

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
    QVERIFY(line.startsWith(bytesOf(entry.key) + ","));

    for (char c : line) {
        QVERIFY2(c >= ' ' && c <= '~',
                 "replacement lines are printable ASCII, no tab or line break");
    }
    QByteArrayList actual = line.split(',');
    for (QByteArray &field : actual)
        field = field.trimmed();
    QCOMPARE(actual, fields);
    // The class is what a modded line gets in place of its own.
    QCOMPARE(actual.at(TrafficClassField), bytesOf(entry.trafficClass));
}

void TestVehicleTable::reportLabelsCarryTheirSeparator_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("label");

    QTest::newRow("0 has none") << 0 << QStringLiteral("Stretch");
    QTest::newRow("1") << 1 << QStringLiteral(" Patriot");
    QTest::newRow("2") << 2 << QStringLiteral(" Bus");
    QTest::newRow("3 spelt out in full") << 3 << QStringLiteral(" Mr Whoopee");
    QTest::newRow("4 starts the second line") << 4 << QStringLiteral("\nAmbulance");
    QTest::newRow("5") << 5 << QStringLiteral(" Fbi Car");
    QTest::newRow("6") << 6 << QStringLiteral(" Pizza boy");
    QTest::newRow("7") << 7 << QStringLiteral(" Fbi Rancher");
}

void TestVehicleTable::reportLabelsCarryTheirSeparator()
{
    QFETCH(int, index);
    QFETCH(QString, label);
    QCOMPARE(reportLabelOf(vehicleEntry(std::size_t(index))), label);
}

void TestVehicleTable::keysOccurOnlyAtTheStartOfTheirOwnLine()
{
    QByteArray all;
    QList<qsizetype> lineStarts;
    for (const VehicleEntry &entry : vehicleTable()) {
        lineStarts.append(all.size());
        all.append(bytesOf(entry.replacementLine));
    }

    for (const VehicleEntry &entry : vehicleTable()) {
        QList<qsizetype> found;
        for (qsizetype at = all.indexOf(bytesOf(entry.key)); at >= 0;
             at = all.indexOf(bytesOf(entry.key), at + 1))
            found.append(at);
        QCOMPARE(found, QList<qsizetype>{lineStarts[entry.index]});
    }
}

QTEST_APPLESS_MAIN(TestVehicleTable)
#include "tst_vehicletable.moc"
