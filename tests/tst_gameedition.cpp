/*
 * Checks how a game's edition is told from the entry point in its exe's PE header, first on bytes
 * in memory and then on a file in a game folder. Each test takes its rows from the function of the
 * same name ending in _data, which Qt Test calls first. The header rows go to editionFromHeader;
 * the folder rows are written to a temporary folder and go through gameEdition, which has to find
 * the exe before it can read it. Input that is cut short, foreign or missing must give Unknown.
 */
#include "find/gameedition.h"
#include "fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace velmora;
using namespace velmora::testing;

// QVariant has to know the type before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(velmora::GameEdition)

class TestGameEdition : public QObject {
    Q_OBJECT

private slots:
    void editionFromTheEntryPoint_data();
    void editionFromTheEntryPoint();
    void editionOfTheGamesExe_data();
    void editionOfTheGamesExe();
};

void TestGameEdition::editionFromTheEntryPoint_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<GameEdition>("edition");

    QTest::newRow("1.0") << gameExeHeader(0x667BF0) << GameEdition::Version10;
    QTest::newRow("1.1") << gameExeHeader(0x667C40) << GameEdition::Version11;
    QTest::newRow("Steam") << gameExeHeader(0xA402ED) << GameEdition::Steam;
    QTest::newRow("Steam, decrypted") << gameExeHeader(0x666BA0) << GameEdition::SteamDecrypted;
    QTest::newRow("another entry point") << gameExeHeader(0x667BF4) << GameEdition::Unknown;
    // The listed entries are with the image at 0x400000, whatever base the header asks.
    QTest::newRow("1.0's entry under another image base")
        << peHeader(0x267BF0, 0x10000000) << GameEdition::Version10;
    // Taken as an offset this gives 0x400000 + 0x667BF0 = 0xA67BF0, which is not a listed entry.
    QTest::newRow("1.0's value as the entry's offset itself")
        << peHeader(0x667BF0) << GameEdition::Unknown;
    QTest::newRow("the PE header further on")
        << peHeader(0x267BF0, 0x400000, 0x10B, 0x1F8) << GameEdition::Version10;
    // The magic 0x20B marks PE32+, so a matching offset must not be enough.
    QTest::newRow("a 64-bit program with 1.0's entry")
        << peHeader(0x267BF0, 0x400000, 0x20B) << GameEdition::Unknown;

    const QByteArray one = gameExeHeader(0x667BF0);
    // The signature and file header take 24 bytes, and the entry point is 4 bytes long, 16 into
    // the optional header: 128 + 24 + 16 + 4 = 172, the shortest length that still gives an
    // answer.
    const qsizetype entryEnd = 0x80 + 24 + 16 + 4;
    QTest::newRow("cut right after the entry point")
        << one.left(entryEnd) << GameEdition::Version10;
    QTest::newRow("cut inside the entry point") << one.left(entryEnd - 1) << GameEdition::Unknown;
    QTest::newRow("cut before the optional header") << one.left(0x80 + 24) << GameEdition::Unknown;
    QTest::newRow("cut inside the PE signature") << one.left(0x82) << GameEdition::Unknown;
    // The PE header's offset is in the four bytes 0x3C to 0x3F; this keeps two of them.
    QTest::newRow("cut inside the DOS header") << one.left(0x3E) << GameEdition::Unknown;
    QTest::newRow("empty") << QByteArray() << GameEdition::Unknown;
    QByteArray farOff = one;
    // So near the top of 32 bits that adding 24 wraps round to 8, which a bounds check in 32-bit
    // arithmetic would let through.
    qToLittleEndian<quint32>(0xFFFFFFF0, farOff.data() + 0x3C);
    QTest::newRow("e_lfanew past the end") << farOff << GameEdition::Unknown;

    QByteArray noMz = one;
    noMz[0] = 'X';
    QTest::newRow("no MZ") << noMz << GameEdition::Unknown;
    QByteArray dosOnly = one;
    dosOnly.replace(0x80, 4, "NE\0\0");
    QTest::newRow("a DOS program, no PE header") << dosOnly << GameEdition::Unknown;
    // The literal is split because E is a hex digit and would be taken into \x7f.
    QTest::newRow("an ELF program") << QByteArray("\x7f"
                                                  "ELF\x02\x01\x01")
                                           .leftJustified(0x400, '\0')
                                    << GameEdition::Unknown;
    // These 720 bytes start with MZ, but the four at 0x3C are the text "not ", an offset far past
    // the end.
    QTest::newRow("a text file") << QByteArray("MZ is not enough\r\n").repeated(40)
                                 << GameEdition::Unknown;
}

void TestGameEdition::editionFromTheEntryPoint()
{
    QFETCH(QByteArray, header);
    QFETCH(GameEdition, edition);

    QCOMPARE(editionFromHeader(header), edition);
}

void TestGameEdition::editionOfTheGamesExe_data()
{
    QTest::addColumn<QString>("name");     // of the exe in the game's folder; empty: none
    QTest::addColumn<QByteArray>("bytes"); // empty with a name: a folder of that name
    QTest::addColumn<GameEdition>("edition");

    QTest::newRow("Steam's exe") << "gta-vc.exe" << gameExeHeader(0xA402ED) << GameEdition::Steam;
    QTest::newRow("its name in capitals")
        << "GTA-VC.EXE" << gameExeHeader(0x667C40) << GameEdition::Version11;
    QTest::newRow("the whole exe's size")
        << "gta-vc.exe" << gameExeHeader(0x667BF0).leftJustified(3 * 1024 * 1024, '\x90')
        << GameEdition::Version10;
    QTest::newRow("no exe") << QString() << QByteArray() << GameEdition::Unknown;
    QTest::newRow("a folder of its name") << "gta-vc.exe" << QByteArray() << GameEdition::Unknown;
    QTest::newRow("another program only")
        << "gta3.exe" << gameExeHeader(0xA402ED) << GameEdition::Unknown;
    // Read no further than a header can lie.
    QTest::newRow("a PE header past the bound")
        << "gta-vc.exe" << peHeader(0x267BF0, 0x400000, 0x10B, quint32(EditionHeaderLimit))
        << GameEdition::Unknown;
}

// The edition read from the exe in a game folder laid out in the test.
void TestGameEdition::editionOfTheGamesExe()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(GameEdition, edition);

    QTemporaryDir game;
    // Present in each row, so the exe alone decides the result.
    QVERIFY(QDir().mkpath(game.filePath(QStringLiteral("data"))));
    if (!name.isEmpty() && bytes.isEmpty())
        QVERIFY(QDir().mkpath(game.filePath(name)));
    else if (!name.isEmpty())
        QVERIFY(writeBytes(game.filePath(name), bytes));

    QCOMPARE(gameEdition(game.path()), edition);
}

QTEST_GUILESS_MAIN(TestGameEdition)
#include "tst_gameedition.moc"
