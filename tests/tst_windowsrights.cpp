/*
 * Checks the string work behind Windows' access rights: where a write to a protected folder is
 * redirected, how path and ticks are handed to an elevated start, and how arguments become one
 * command line. The environment is passed in and not read from the machine, so these rules can be
 * tested on other systems. What elevatedArguments writes is read back by parseElevatedArguments,
 * which must also turn down lists of another shape. Only the split of the command line needs a
 * call of Windows itself and is skipped elsewhere.
 */
#include "find/windowsrights.h"
#include "fixture.h"

#include <QDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs
#endif

using namespace velmora;

class TestWindowsRights : public QObject {
    Q_OBJECT

private slots:
    void virtualStoreCopy_data();
    void virtualStoreCopy();
    void elevatedStartGetsPathAndTicks_data();
    void elevatedStartGetsPathAndTicks();
    void foreignArgumentsAreIgnored_data();
    void foreignArgumentsAreIgnored();
    void commandLineSplitsBack_data();
    void commandLineSplitsBack();
};

namespace {

// Holds just the variables set here, so the folders of the machine running the test play no part.
// Leaving LOCALAPPDATA out takes away the base of the VirtualStore path.
QProcessEnvironment windowsEnvironment(bool withLocalAppData = true)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ProgramFiles"), QStringLiteral("C:\\Program Files"));
    environment.insert(QStringLiteral("ProgramFiles(x86)"),
                       QStringLiteral("C:\\Program Files (x86)"));
    environment.insert(QStringLiteral("SystemRoot"), QStringLiteral("C:\\Windows"));
    if (withLocalAppData)
        environment.insert(QStringLiteral("LOCALAPPDATA"),
                           QStringLiteral("C:\\Users\\Player\\AppData\\Local"));
    return environment;
}

// Ends in a slash, so that an expected path is this plus what follows the drive in the original.
const QString Store = QStringLiteral("C:/Users/Player/AppData/Local/VirtualStore/");

} // namespace

void TestWindowsRights::virtualStoreCopy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withLocalAppData");
    QTest::addColumn<QString>("copy"); // with forward slashes; empty: none

    const QString game =
        QStringLiteral("Rockstar Games\\Grand Theft Auto Vice City\\data\\default.ide");
    // The drive goes and the rest is hung below the store: C:\Windows\data\default.ide gives
    // VirtualStore/Windows/data/default.ide. game is copied before replace, which changes its
    // object in place.
    QTest::newRow("Program Files (x86)")
        << "C:\\Program Files (x86)\\" + game << true
        << Store + "Program Files (x86)/" + QString(game).replace('\\', '/');
    // Letter case does not matter for finding the protected folder, but the result keeps the
    // spelling it was given.
    QTest::newRow("Program Files, spelt in small letters")
        << "c:\\program files\\GTA - Vice City\\data\\default.ide" << true
        << Store + "program files/GTA - Vice City/data/default.ide";
    QTest::newRow("the Windows folder")
        << "C:\\Windows\\data\\default.ide" << true << Store + "Windows/data/default.ide";
    // The path is tidied before it is moved: the "./" does not reach the result.
    QTest::newRow("forward slashes and a dot")
        << "C:/Program Files/./GTA - Vice City/data/default.ide" << true
        << Store + "Program Files/GTA - Vice City/data/default.ide";
    QTest::newRow("another folder") << "D:\\Games\\" + game << true << QString();
    // The folder's name has to match as a whole. A plain test of how the path starts would take
    // this one for Program Files.
    QTest::newRow("a folder that only starts the same")
        << "C:\\Program Files Extra\\" + game << true << QString();
    QTest::newRow("a network path") << "\\\\server\\Program Files\\" + game << true << QString();
    QTest::newRow("no local application data")
        << "C:\\Program Files (x86)\\" + game << false << QString();
}

void TestWindowsRights::virtualStoreCopy()
{
    QFETCH(QString, path);
    QFETCH(bool, withLocalAppData);
    QFETCH(QString, copy);
    // Both sides are brought to forward slashes, so the test does not depend on which kind
    // virtualStorePath returns.
    QCOMPARE(virtualStorePath(path, windowsEnvironment(withLocalAppData)).replace('\\', '/'), copy);
}

void TestWindowsRights::elevatedStartGetsPathAndTicks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Selection>("ticks");
    // A tick is one bit: 5 is 1 + 4, bits 0 and 2, which are Stretch and Bus. 255 sets all eight.
    QTest::newRow("the default path, Stretch and Bus")
        << QStringLiteral("C:\\Program Files\\GTA - Vice City\\data\\default.ide") << Selection(5);
    QTest::newRow("Cyrillic, nothing ticked")
        << QStringLiteral("C:\\Игры\\GTA Вайс Сити\\data\\default.ide") << Selection();
    QTest::newRow("quotes and a last backslash, all ticked")
        << QStringLiteral("\"C:\\odd \"name\"\\") << Selection(255);
    // An empty path is still a path handed over, and must not be mistaken for a missing argument.
    QTest::newRow("empty path") << QString() << Selection(1);
}

void TestWindowsRights::elevatedStartGetsPathAndTicks()
{
    QFETCH(QString, path);
    QFETCH(Selection, ticks);
    // The parser expects a full argument list with the program's name in front, while
    // elevatedArguments gives just what comes after it.
    const std::optional<ElevatedStart> start = parseElevatedArguments(
        QStringList{QStringLiteral("velmora.exe")} + elevatedArguments(path, ticks));
    QVERIFY(start);
    QCOMPARE(start->path, path);
    QCOMPARE(start->ticks, ticks);
}

void TestWindowsRights::foreignArgumentsAreIgnored_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Both arguments are well formed by themselves, so a row that uses them is turned down for the
    // number of arguments, their order or the value of the ticks.
    const QString path = QStringLiteral("--velmora-elevated-path=C:\\x");
    const QString ticks = QStringLiteral("--velmora-elevated-ticks=3");
    QTest::newRow("none") << QStringList{"velmora.exe"};
    QTest::newRow("only the path") << QStringList{"velmora.exe", path};
    QTest::newRow("the other order") << QStringList{"velmora.exe", ticks, path};
    // 256 is one more than 255, the value with all eight vehicles ticked.
    QTest::newRow("ticks out of range")
        << QStringList{"velmora.exe", path, "--velmora-elevated-ticks=256"};
    QTest::newRow("ticks not a number")
        << QStringList{"velmora.exe", path, "--velmora-elevated-ticks=all"};
    QTest::newRow("something more") << QStringList{"velmora.exe", path, ticks, "--reverse"};
}

void TestWindowsRights::foreignArgumentsAreIgnored()
{
    QFETCH(QStringList, arguments);
    QVERIFY(!parseElevatedArguments(arguments));
}

void TestWindowsRights::commandLineSplitsBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << QStringList{"a", "b"};
    QTest::newRow("spaces") << QStringList{"C:\\Program Files\\GTA - Vice City\\data\\default.ide"};
    // The space calls for quotes, and the last backslash would then escape the closing one unless
    // it is doubled. The x behind shows whether the two arguments have run together.
    QTest::newRow("a last backslash") << QStringList{"C:\\Program Files\\", "x"};
    QTest::newRow("quotes inside") << QStringList{"say \"hi\"", "a\\\"b"};
    // An empty argument has to be written as a pair of quotes. Otherwise it would vanish and x
    // would come back alone.
    QTest::newRow("empty") << QStringList{"", "x"};
    QTest::newRow("Cyrillic") << QStringList{"C:\\Игры\\GTA Вайс Сити"};
}

// Windows' own splitter must give back exactly what was joined.
void TestWindowsRights::commandLineSplitsBack()
{
#ifndef Q_OS_WIN
    QSKIP("the splitter, CommandLineToArgvW, is Windows'");
#else
    QFETCH(QStringList, arguments);
    // The program's name first, as ShellExecuteEx puts it.
    const std::wstring line =
        (QStringLiteral("velmora.exe ") + windowsCommandLine(arguments)).toStdWString();
    int count = 0;
    LPWSTR *split = CommandLineToArgvW(line.c_str(), &count);
    QVERIFY(split);
    QStringList back;
    // Starts at 1 to leave out the program's name, which is not part of what was joined.
    for (int i = 1; i < count; ++i)
        back << QString::fromWCharArray(split[i]);
    // The array and its strings are one block that the caller has to free with LocalFree.
    // fromWCharArray has copied the strings by now.
    LocalFree(split);
    QCOMPARE(back, arguments);
#endif
}

QTEST_GUILESS_MAIN(TestWindowsRights)
#include "tst_windowsrights.moc"
