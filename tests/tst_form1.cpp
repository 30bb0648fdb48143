/*
 * Drives a real Form1 window the way a player would: a test names a definitions file in the path
 * box, clicks or types, waits, then compares the boxes, the report and the bytes on disk. Each
 * test gets a new window from init(), which cleanup() destroys; tests of the start put their own
 * window in its place. The window works on other threads, so nearly every check stands behind
 * settle(), pressAdd() or a QTRY macro, and a check without one is there to see the state before
 * the work ends. Screen size, scaling, fonts and the saved language are tested through child
 * processes, since a running application has already taken them. File results are compared with
 * expectedAfterAdd() over the stock fixture, byte for byte.
 */
#include "addmessages.h"
#include "application.h"
#include "commondialog.h"
#include "fixture.h"
#include "form1.h"
#include "infoboxes.h"
#include "language.h"
#include "messagebox.h"
#include "vehicletexts.h"
#include "windowtesting.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#endif
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <optional>

using namespace velmora;
using namespace velmora::testing;

namespace {

// No game runs in these tests, whatever runs on the machine.
const GameLookup noGame = [] { return false; };

// The inotify limit (under /proc/sys/user) a child of followsTheCopyAndItsRecord runs at 0.
constexpr const char *InotifyLimit = "VELMORA_INOTIFY_LIMIT";

// Within a second on a quiet machine; a loaded one may take long, but it comes unasked.
constexpr int Soon = 10000;

// Makes the folder under dir, parents included, and puts a stock file in it; a folder already
// there is no error for mkpath. Separate folders let one test hold several files of the same name,
// as changeOfFileFreesTheBoxes and restoreMenuFollowsTheFile need for their first and second file.
QString stockFileInFolder(const QTemporaryDir &dir, const char *folder)
{
    QDir().mkpath(dir.filePath(QLatin1String(folder)));
    return stockFileIn(dir.filePath(QLatin1String(folder)));
}

// The limousine in traffic already, the bus's line damaged, no rancher at all.
QByteArray partlyPatched()
{
    // Three edits on one text. Adding entry 0 puts the limousine in traffic. Dropping one of the
    // two bus fields leaves a bus line that differs from the stock one. The rancher's line is then
    // cut out whole: if the break before it is at byte 100, the cut starts at 101, so the line
    // above keeps its ending, and the 2 added to the length takes the CR LF. The fixture must hold
    // a line starting with 220: without it indexOf gives -1, and the cut would start at byte 0.
    QByteArray text = expectedAfterAdd(stockFixture(), selectionOf({0}));
    text.replace("\tbus,\tbus,", "\tbus,");
    text.remove(text.indexOf("\n220,") + 1, stockLine(stockFixture(), vehicleEntry(7)).size() + 2);
    return text;
}

// One Cyrillic letter anywhere is enough, so a text that mixes both alphabets counts as Russian.
// The empty text counts as having none.
bool hasCyrillic(const QString &text)
{
    // Static, so the pattern is compiled on the first call only; the function runs over every text
    // of a window or dialog.
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return text.contains(cyrillic);
}

// But the language menu, which is in both languages at once by design.
void noteMenu(QMap<QString, QString> &texts, const QMenu *menu, const QString &where)
{
    // Files each text under its position, not its wording, so the keys are the same in both
    // languages and two maps can be compared key by key. The third entry of the first menu becomes
    // "menu 0/2", and the entries of a submenu there "menu 0/2/0" and on. The menu's own title
    // stands under the bare position.
    texts.insert(where, menu->title());
    int i = 0;
    for (const QAction *action : menu->actions()) {
        // Counted before anything is skipped: a separator or the language menu uses up a number
        // without leaving an entry, so the numbers after it do not shift.
        const QString item = where + QLatin1Char('/') + QString::number(i++);
        if (action->menu() && action->menu()->objectName() == QLatin1String("language"))
            continue;
        // A submenu's entry is not noted here: the nested call stores the menu's title under this
        // same key, then goes through its actions.
        if (action->menu())
            noteMenu(texts, action->menu(), item);
        else if (!action->isSeparator())
            texts.insert(item, action->text());
    }
}

// Every text shown or said to a screen reader, by where it stands; the path itself is the
// player's, not ours.
QMap<QString, QString> textsOf(const QMainWindow &window)
{
    // Gathers the title, the menus and the texts of all widgets below the central one into one
    // sorted map. The line edits' own text is left out and only their placeholder taken.
    // switchesToEnglishAndBack compares such maps before and after a switch, so a new kind of text
    // shown in the window must be noted here too, or no test will see it left untranslated.
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("title"), window.windowTitle());
    int i = 0;
    // Each entry of the menu bar must open a menu: noteMenu reads the pointer at once, so a plain
    // action placed straight in the bar would crash the test here.
    for (const QAction *action : window.menuBar()->actions())
        noteMenu(texts, action->menu(), QStringLiteral("menu %1").arg(i++));
    // The search goes through all levels, so widgets that Qt makes inside others come too. Those
    // without an object name share keys such as ".toolTip", where the last one found wins.
    for (const QWidget *widget : window.centralWidget()->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        // Empty texts leave no key, so the keys alone tell which texts are present. That is how a
        // test can ask for "Check3_7.toolTip" to see that the tooltip is there at all, and how two
        // equal key lists show that no text was lost in a switch.
        const auto note = [&](const char *what, const QString &text) {
            if (!text.isEmpty())
                texts.insert(name + QLatin1Char('.') + QLatin1String(what), text);
        };
        note("toolTip", widget->toolTip());
        note("accessibleName", widget->accessibleName());
        note("accessibleDescription", widget->accessibleDescription());
        // QAbstractButton covers the push buttons and the check boxes alike.
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            note("text", button->text());
        if (const auto *line = qobject_cast<const QLineEdit *>(widget))
            note("placeholder", line->placeholderText());
    }
    return texts;
}

// Gives each offending text with its key before it, such as "Command2.text: Добавить", so that a
// failure's message says where the untranslated text stands. The list follows the map's sorted
// keys.
QStringList cyrillicIn(const QMap<QString, QString> &texts)
{
    QStringList found;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (hasCyrillic(it.value()))
            found << it.key() + QStringLiteral(": ") + it.value();
    }
    return found;
}

} // namespace

// Qt Test finds the private slots by name and runs them in the order declared. A slot ending in
// _data fills the table for the one without the ending, which then runs once a row. init() and
// cleanup() run around each row, not just each function, so no row inherits another's window. A
// helper must stay out of the slots section, or it would be run as a test.
class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The start
    void startState();
    void layout_data();
    void layout();
    void fixedSizeAndCentred();
    void fitsTheWorkArea_data();
    void fitsTheWorkArea();
    void captionsShowWhole_data();
    void captionsShowWhole();
    void tabOrder();
    void controlsHaveAccessibleNames_data();
    void controlsHaveAccessibleNames();
    void qtTextsAreRussian();
    void versionComesFromTheBuild();
    void infoBoxesFromAnywhere_data();
    void infoBoxesFromAnywhere();
    void startsWithWhatTheFileHolds();
    void startFillsTheBoxOnce_data();
    void startFillsTheBoxOnce();
    void noGameIsSaid_data();
    void noGameIsSaid();
    void startTakesTheModLoaderFile();
    void startKeepsTheGamesFileWhereModLoaderDoesNotRun();
    void definitiveEditionIsSaid_data();
    void definitiveEditionIsSaid();

    // The path box and Browse
    void browse_data();
    void browse();
    void browseStartsWhereTheFileIs_data();
    void browseStartsWhereTheFileIs();
    void fileDialogListsOnlyTheDefinitionsFile();
    void pastedPathSpellings_data();
    void pastedPathSpellings();
    void droppedFileGivesItsPath();
    void looksOnlyOnceTypingPauses();
    void changeOfFileFreesTheBoxes();

    // Add and its report
    void addGreysOutTheAppliedBoxes();
    void failedAddChangesNoBox_data();
    void failedAddChangesNoBox();
    void addUsesTheTypedPath();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void longReportLinesShowWhole();
    void reportSaysTheGameRuns_data();
    void reportSaysTheGameRuns();
    void reportNamesTheModLoaderFiles();

    // Restore
    void restoreMenuFollowsTheFile();
    void restoreAsksThenPutsTheLinesBack_data();
    void restoreAsksThenPutsTheLinesBack();
    void goneFileIsBroughtBack();
    void damagedFileIsBroughtBack_data();
    void damagedFileIsBroughtBack();
    void goneFileHintNeedsAWholeCopy_data();
    void goneFileHintNeedsAWholeCopy();
    void pathHintsGiveWayInTurn_data();
    void pathHintsGiveWayInTurn();
    void focusComesBack_data();
    void focusComesBack();

    // Threads and slow drives
    void answersWhileAnotherHoldsTheLock_data();
    void answersWhileAnotherHoldsTheLock();
    void closingWaitsForTheWrite();
    void answersOnASlowDrive_data();
    void answersOnASlowDrive();
    void staleLookIsNeverShown();
    void followsWhatAnotherProgramDoes();
    void followsTheCopyAndItsRecord_data();
    void followsTheCopyAndItsRecord();
    void deadDriveIsShownGone();
    void activationLooksAgain();

    // Windows
    void windowsCopyIsPatched();

    // The language
    void switchesToEnglishAndBack_data();
    void switchesToEnglishAndBack();
    void choiceIsKeptForTheNextStart_data();
    void choiceIsKeptForTheNextStart();
    void boxesAndDialogsFollow_data();
    void boxesAndDialogsFollow();
    void pathShowsFromItsStart_data();
    void pathShowsFromItsStart();

private:
    // The box Add showed, closed as the player would, once all it started is over.
    std::optional<ShownBox> pressAdd();
    // Waits until the window has done all it was doing.
    bool settle();

    // The window under test, rebuilt by init(). A test that needs another start assigns a new one:
    // the new window is built first, then the old one destroyed, so widget pointers taken from the
    // old one must be fetched again after the assignment.
    std::unique_ptr<Form1> form;
    // Lives as long as the test object, not one test, because the settings path set in
    // initTestCase() points here for the whole run. choiceIsKeptForTheNextStart hands the same
    // folder to its child.
    QTemporaryDir settingsFolder;
};

// Everything here holds for the whole process and must come before init() builds the first window.
// A failed QVERIFY leaves the function, and Qt Test then runs none of the tests.
void TestForm1::initTestCase()
{
    // followsTheCopyAndItsRecord's child: no inotify left in its own user namespace.
    if (const QString limit = qEnvironmentVariable(InotifyLimit); !limit.isEmpty()) {
        // Written only in the child that followsTheCopyAndItsRecord starts with the variable set.
        // The child is root in its own user namespace, which lets it lower the limit there without
        // touching the machine's. It must happen before a window could ask for a watch.
        QFile setting(QStringLiteral("/proc/sys/user/") + limit);
        QVERIFY2(setting.open(QIODevice::WriteOnly) && setting.write("0") == 1,
                 qPrintable(setting.errorString()));
    }
    // Settings in a folder of the test's own: the player's language is never touched.
    QVERIFY(settingsFolder.isValid());
    // The format is set before the path because both belong together: settings opened without a
    // format become INI files, and the path below is the one for INI files of the user. setPath
    // reaches only QSettings objects made after it, so a settings object built earlier would still
    // go to the player's own place.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    filterOffscreenSizeHints();
    QVERIFY(setUpApplication(*qApp));
    // The windows of the tests come and go: none of them ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The last two waits give each test the same ground. Activation matters since
// QApplication::focusWidget() is null while no window of the program is active, and the tests read
// it directly. Settling makes sure that no look left from the start can end in the middle of a
// test and change its boxes. If a check fails here, the test itself is not run.
void TestForm1::init()
{
    // As where no game is found: the tests never look at this machine's games or processes.
    form = std::make_unique<Form1>(StartPaths{defaultDefinitionsPath(), {}}, noGame);
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QVERIFY(settle());
}

// The catcher must exist before the click, so that it is there when the report opens. An empty
// result means that the work did not end in time or that no box came, so callers check it with
// QVERIFY before reading from it. Only the Add button is pressed: the path and the boxes have to
// be set beforehand.
std::optional<ShownBox> TestForm1::pressAdd()
{
    MessageBoxCatcher catcher;
    QTest::mouseClick(child<QPushButton>(*form, "Command2"), Qt::LeftButton);
    if (!settle())
        return std::nullopt;
    return catcher.shown;
}

// True once nothing is pending, false when two minutes run out. The limit is wide because loaded
// machines and slowed drives run through here too; it costs nothing when the window is quick. The
// result has to be checked: going on after a false would read a window still at work.
bool TestForm1::settle()
{
    return form->waitUntilIdle(std::chrono::seconds(120));
}

// Runs after failed tests too, so a test that stops halfway in English does not pass the language
// on. The window goes first, and the language is installed again only if it was changed, with no
// window left to follow the switch.
void TestForm1::cleanup()
{
    form.reset();
    // Whatever a test chose, the next starts in Russian.
    if (shownLanguage() != Language::Russian)
        installLanguage(*qApp, Language::Russian);
}

// The start ---------------------------------------------------------------

void TestForm1::startState()
{
    // The expected start differs by platform: on Windows a default path fills the box, elsewhere
    // it is empty. The rest is the same on both: focus in the path box, eight free and unticked
    // boxes, each with its caption.
    auto *path = child<QLineEdit>(*form, "Text1");
#ifdef Q_OS_WIN
    QCOMPARE(path->text(), QStringLiteral("C:\\Program Files\\GTA - Vice City\\data\\default.ide"));
#else
    // No installer's path elsewhere: the box is empty.
    QVERIFY(path->text().isEmpty());
#endif
    QCOMPARE(QApplication::focusWidget(), path);
    QCOMPARE(form->windowTitle(), QStringLiteral("Velmora"));
    for (int i = 0; i < 8; ++i) {
        // Ties box i to vehicle entry i. The other tests lean on this order, where box 0 is the
        // limousine, 2 the bus and 7 the rancher, and so do the selections handed to
        // expectedAfterAdd().
        QCOMPARE(box(*form, i)->text(), captionOf(vehicleEntry(std::size_t(i))));
        QVERIFY(!box(*form, i)->isChecked());
        QVERIFY(box(*form, i)->isEnabled());
    }
    QVERIFY(!child<QLabel>(*form, "Image1")->pixmap().isNull());
    QVERIFY(!form->windowIcon().isNull());
    // Sharp at any scaling: each size shown has its own picture, never one scaled from
    // another; the 256-pixel one is the desktop's, never read here.
    const QIcon icon = form->windowIcon();
    // Two images compare equal only in the same format, so both sides are brought to one.
    // Premultiplying rounds the colours of half-transparent pixels, for example red 200 at alpha
    // 128 becomes 100; done to both sides, the rounding cancels out and only a real difference is
    // left.
    const auto premultiplied = QImage::Format_ARGB32_Premultiplied; // as a pixmap holds it
    QList<QSize> sizes;
    // For each size the picture from the resources must be there, have the size its name says, and
    // come out of the icon unchanged. A size scaled from a neighbour would have the right measures
    // but other pixels, which is why the pixels are compared.
    for (int size : {16, 24, 32, 48, 64}) {
        const QString name = QStringLiteral(":/velmora/icons/velmora-%1.png").arg(size);
        const QImage picture(name);
        QVERIFY2(!picture.isNull(), qPrintable(name + QStringLiteral(" is not in the resources")));
        QCOMPARE(picture.size(), QSize(size, size));
        sizes << QSize(size, size);
        const QImage shown = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(shown.convertToFormat(premultiplied), picture.convertToFormat(premultiplied));
    }
    // The whole list is compared, not each size's presence, so an extra size in the icon fails as
    // well. A new size must be added to the loop above.
    QCOMPARE(icon.availableSizes(), sizes);
    QVERIFY(!QFile::exists(QStringLiteral(":/velmora/icons/velmora-256.png")));
    // Between sizes, the next larger picture scaled down, never one scaled up.
    const QPixmap larger(QStringLiteral(":/velmora/icons/velmora-48.png"));
    // 40 lies between the 32 and 48 pictures. The expected image is the 48 one scaled smoothly to
    // 40, so an icon that enlarged the 32 one would differ. The picture is square, so keeping the
    // aspect ratio changes nothing.
    QCOMPARE(icon.pixmap(QSize(40, 40)).toImage().convertToFormat(premultiplied),
             larger.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 .toImage()
                 .convertToFormat(premultiplied));
}

// The table keeps positions in twips, 15 to a pixel. An empty text means that the text is not
// compared and a point size of 0 that the font is not, as for the banner, which has neither to
// compare.
void TestForm1::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<bool>("bold");

    // Takes the row's name twice over: as the tag shown in a failure and as the object name that
    // layout() looks the widget up by.
    auto row = [](const char *name, QRect twips, const QString &text, qreal size, bool bold) {
        QTest::newRow(name) << QString::fromLatin1(name) << twips << text << size << bold;
    };
    row("Text1", {225, 3120, 5655, 375}, defaultDefinitionsPath(), 11.25, false);
    row("Command1", {5985, 3120, 1335, 375}, QStringLiteral("Обзор"), 12, true);
    row("Command2", {2880, 6840, 1815, 375}, QStringLiteral("Добавить"), 9.75, true);
    row("Check3_3", {360, 3840, 3855, 315}, QStringLiteral("Фургон мороженого (Mr Whoope)"), 9.75,
        true);
    row("Check3_2", {360, 4200, 2655, 315}, QStringLiteral("Автобус (Bus)"), 9.75, true);
    row("Check3_1", {360, 4560, 2655, 315}, QStringLiteral("Хаммер (Patriot)"), 9.75, true);
    row("Check3_0", {360, 4920, 2655, 315}, QStringLiteral("Лимузин (Stretch)"), 9.75, true);
    row("Check3_4", {360, 5280, 3375, 315}, QStringLiteral("Скорая помощь (Ambulance)"), 9.75,
        true);
    row("Check3_5", {360, 5640, 3375, 315}, QStringLiteral("Машина ФБР (FBI car)"), 9.75, true);
    // The two spaces before the bracket count, since the caption is compared exactly.
    row("Check3_6", {360, 6000, 3375, 315}, QStringLiteral("Развозчик пиццы  (Pizza boy)"), 9.75,
        true);
    row("Check3_7", {360, 6360, 3375, 315}, QStringLiteral("Джип ФБР (FBI rancher)"), 9.75, true);
    row("Image1", {225, 300, 7095, 2295}, QString(), 0, false);
}

// Checks one widget a row, on the window as init() built it. The text is read through the "text"
// property, which line edits, push buttons and check boxes all have, so one line serves the three
// kinds.
void TestForm1::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(qreal, pointSize);
    QFETCH(bool, bold);

    const QWidget *widget = child<QWidget>(*form, name);
    // Whole-number division: the path box at 225, 3120 sized 5655 by 375 must stand at 15, 208
    // sized 377 by 25. Every value in the table divides by 15 without a rest; a new row has to as
    // well, or the fraction would be dropped unseen.
    const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    QCOMPARE(widget->geometry(), pixels);
    // geometry() is relative to the parent, so the positions hold only for direct children of the
    // central widget. Inside a further container the same numbers would mean another place in the
    // window.
    QCOMPARE(widget->parentWidget(), form->centralWidget());
    if (!text.isEmpty())
        QCOMPARE(widget->property("text").toString(), text);
    if (pointSize > 0) {
        QCOMPARE(widget->font().pointSizeF(), pointSize);
        QCOMPARE(widget->font().bold(), bold);
        QVERIFY(widget->font().families().startsWith(QStringLiteral("Arial")));
        // 0x0416 is the letter Ж. Arial leading the family list says only what was asked for; this
        // asks whether the font really found can draw Russian.
        QVERIFY2(QFontMetrics(widget->font()).inFont(QChar(0x0416)), "the font lacks Cyrillic");
    }
}

// Equal minimum and maximum make the window fixed, which the resize at the end tries out. The
// layout's 499 by 493 is the area below the menu bar, so the window itself is taller by the bar.
void TestForm1::fixedSizeAndCentred()
{
    QCOMPARE(form->centralWidget()->size(), QSize(499, 493));
    QCOMPARE(form->centralWidget()->y(), form->menuBar()->height());
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(form->size(), form->minimumSize());

    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));

    // Taken as QRectF since a QRect's centre is rounded to whole pixels: 499 across has its middle
    // at 249.5. One pixel of difference is allowed for a window that cannot stand exactly in the
    // middle of its screen.
    const QRectF window = form->geometry().toRectF();
    const QRectF screen = form->screen()->availableGeometry().toRectF();
    QVERIFY2(qAbs(window.center().x() - screen.center().x()) <= 1 &&
                 qAbs(window.center().y() - screen.center().y()) <= 1,
             "the window is not centred");

    form->resize(800, 700);
    QCOMPARE(form->centralWidget()->size(), QSize(499, 493));
}

// The height decides. At 125 % the 760 pixels are 608 units, which hold the 493 of the layout and
// 30 for a title bar with 85 left for the menu. At 150 % they are about 506, and at 200 % the 1040
// are 520: both less than 493 and 30 together, so the window has to shrink even before its menu is
// counted.
void TestForm1::fitsTheWorkArea_data()
{
    QTest::addColumn<QSize>("workArea"); // in the screen's pixels: what its taskbar leaves
    QTest::addColumn<QString>("scaling");
    QTest::addColumn<bool>("shrinks");

    QTest::newRow("100 %, 1280x800 with a taskbar") << QSize(1280, 760) << "1" << false;
    QTest::newRow("125 %, 1280x800 with a taskbar") << QSize(1280, 760) << "1.25" << false;
    QTest::newRow("150 %, 1280x800 with a taskbar") << QSize(1280, 760) << "1.5" << true;
    QTest::newRow("200 %, 1920x1080 with a taskbar") << QSize(1920, 1040) << "2" << true;
}

// Too big for the work area, the whole layout takes one smaller scale, centred with room for
// its title bar. A child (windowchild.cpp) per offscreen screen size.
void TestForm1::fitsTheWorkArea()
{
    QFETCH(QSize, workArea);
    QFETCH(QString, scaling);
    QFETCH(bool, shrinks);

    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    // The screen itself stays at 96 dpi and a ratio of 1; the scaling comes only from
    // QT_SCALE_FACTOR below. The two are thus set apart, and the size in the file is the work area
    // in the screen's own pixels.
    QVERIFY(writeBytes(config, QStringLiteral("{\"screens\": [{\"name\": \"laptop\", \"x\": 0, "
                                              "\"y\": 0, \"width\": %1, \"height\": %2, "
                                              "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                                              "\"dpr\": 1}]}")
                                   .arg(workArea.width())
                                   .arg(workArea.height())
                                   .toUtf8()));
    // Platform, screen and scale factor are read when the application object is made, so this
    // process cannot change its own. The child gets the rest of the environment as it is, with
    // these values over it.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A relative path: a platform's options split at colons, which a Windows path has.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=screen.json"));
    child.setWorkingDirectory(dir.path());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scaling);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-window-child"),
                QStringList());
    // A child that hangs fails the test after 30 seconds. The exit code is checked before the
    // output is read, so a crash is not mistaken for a wrong measure.
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QMap<QString, QList<double>> shown;
    // Each line is a name and its numbers: "frame 10 20 300 400" puts four values under "frame".
    // The blank piece after the last line break has one field only, so the inner loop does not run
    // and no entry is made for it.
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        for (qsizetype i = 1; i < fields.size(); ++i)
            shown[QString::fromLatin1(fields[0])] << fields[i].toDouble();
    }
    // Fewer or more than four numbers give an empty rectangle, so a missing line is caught by the
    // check below, with the child's error output as the message, and not by some odd position
    // later.
    const auto rect = [&](const char *name) {
        const QList<double> r = shown.value(QLatin1String(name));
        return r.size() == 4 ? QRect(int(r[0]), int(r[1]), int(r[2]), int(r[3])) : QRect();
    };
    const QRect area = rect("workArea");
    const QRect frame = rect("frame");
    const QRect client = rect("client");
    QVERIFY2(!area.isEmpty() && !frame.isEmpty() && !client.isEmpty(),
             child.readAllStandardError().constData());
    const double pathFont = shown.value(QStringLiteral("pathFont")).value(0);

    // Whole on the work area, a title bar's room above, centred across.
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    QVERIFY(frame.top() - area.top() >= 30);
    QVERIFY(qAbs(frame.center().x() - area.center().x()) <= 1);
    // Where everything fits, nothing may be scaled at all: the full layout, the path box's 11.25
    // points and the menu font as drawn equal to its size at scale 1.
    if (!shrinks) {
        QCOMPARE(client.size(), QSize(499, 493));
        QCOMPARE(pathFont, 11.25);
        QCOMPARE(shown.value(QStringLiteral("menuFont")).value(0),
                 shown.value(QStringLiteral("menuFont")).value(1));
        return;
    }
    // One scale for all, as large as fits: the Add button near the bottom.
    const double scale = client.height() / 493.0;
    // The client height gives the scale, and the other parts must agree with it to 0.01, each
    // against its full size: 499 across, 473 for the banner, 11.25 points for the path box. At a
    // height of 444 the scale is 0.9, so the banner should be about 426 wide.
    QVERIFY(scale < 1);
    QVERIFY(qAbs(client.width() / 499.0 - scale) < 0.01);
    QVERIFY(qAbs(pathFont / 11.25 - scale) < 0.01);
    QVERIFY(qAbs(rect("banner").width() / 473.0 - scale) < 0.01);
    const QList<double> menuFont = shown.value(QStringLiteral("menuFont")); // drawn, at 1
    QVERIFY(menuFont.size() == 2 && qAbs(menuFont[0] / menuFont[1] - scale) < 0.01);
    // A window shrunk far below need would pass all the checks before this one. With a work area
    // 506 high, the gap under the frame must stay below about 25.
    QVERIFY2(area.bottom() - frame.bottom() < 0.05 * area.height(), "smaller than it must be");
}

// Ten rows: for both languages, the four scalings with the system's fonts and one with DejaVu
// alone. The last kind runs at a scaling of 1 only.
void TestForm1::captionsShowWhole_data()
{
    QTest::addColumn<QString>("fontFolder"); // the only fonts the child has; empty: the system's
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("scaling");

    for (const char *language : {"ru", "en"}) {
        for (const char *scaling : {"1", "1.25", "1.5", "2"}) {
            QTest::addRow("the system's fonts, %s, %s", language, scaling)
                << QString() << language << scaling;
        }
        // As on a Steam Deck or a bare Linux: no Arial and none of its look-alikes.
        QTest::addRow("DejaVu only, %s", language)
            << QStringLiteral("/usr/share/fonts/truetype/dejavu") << language << "1";
    }
}

// Captions whole in both languages at every scaling whatever the fonts: one wider than
// Arial's grows a box rather than cut the name, and stays a sans serif.
void TestForm1::captionsShowWhole()
{
    // The child shows the window in the given language, measures it and prints what it found.
    // Fonts and scaling are fixed when a process starts, hence a child for each row.
    QFETCH(QString, fontFolder);
    QFETCH(QString, language);
    QFETCH(QString, scaling);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QTemporaryDir dir;
    if (!fontFolder.isEmpty()) {
#ifdef Q_OS_WIN
        QSKIP("Windows chooses its fonts without fontconfig");
#endif
        if (!QFileInfo(fontFolder + QStringLiteral("/DejaVuSans-Bold.ttf")).isFile())
            QSKIP("DejaVu Sans is not installed (fonts-dejavu-core)");
        // A font setup that knows just the one folder, so no other installed font can step in. The
        // system's rules are still read, because they decide what stands in for Arial when it is
        // absent. The cache goes to the temporary folder and vanishes with it.
        const QString config = dir.filePath(QStringLiteral("fonts.conf"));
        QVERIFY(writeBytes(config,
                           QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>%1</dir>"
                                          "<cachedir>%2</cachedir><include ignore_missing=\"yes\">"
                                          "/etc/fonts/conf.d</include></fontconfig>")
                               .arg(fontFolder, dir.filePath(QStringLiteral("cache")))
                               .toUtf8()));
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    }
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scaling);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-window-child"),
                {language});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QMap<QString, QStringList> shown;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // The first word is the key and the rest its values. split() gives at least one piece even
        // for a blank line, so takeFirst() has something to take; such a line ends up under the
        // empty key, which nobody asks for.
        QStringList fields = QString::fromUtf8(line.trimmed()).split(QLatin1Char(' '));
        shown[fields.takeFirst()] = fields;
    }
    // Both numbers are compared, so a child that looked at fewer than the eight captions or the
    // two buttons fails, and so does one that printed no such line, as value() then gives an empty
    // list.
    QCOMPARE(shown.value(QStringLiteral("captions")), QStringList({"8", "0"}));
    QCOMPARE(shown.value(QStringLiteral("buttons")), QStringList({"2", "0"}));
    // Makes sure that the row tested what it says: if the font setup had no effect, the captions
    // might be whole in another font. The name comes as one word because the line is split at
    // spaces.
    if (!fontFolder.isEmpty())
        QCOMPARE(shown.value(QStringLiteral("captionFont")).value(0), QStringLiteral("DejaVuSans"));
}

// Walks the whole ring with real Tab keys. The list ends with the path box again, so the step from
// the last check box back to the start is covered too. The limousine's box comes between Browse
// and Add, apart from the other seven.
void TestForm1::tabOrder()
{
    const QStringList expected{"Text1",    "Command1", "Check3_0", "Command2",
                               "Check3_1", "Check3_2", "Check3_3", "Check3_4",
                               "Check3_5", "Check3_6", "Check3_7", "Text1"};
    child<QLineEdit>(*form, "Text1")->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Starts at 1, since the path box is in the list before any key is pressed. Each key goes to
    // whatever has the focus by then, so one wrong step shows in all the entries after it.
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
}

void TestForm1::controlsHaveAccessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("path box") << "Text1" << QStringLiteral("Путь к файлу default.ide");
    QTest::newRow("banner") << "Image1" << QStringLiteral("Velmora");
    QTest::newRow("Browse") << "Command1" << QStringLiteral("Обзор");
    QTest::newRow("Add") << "Command2" << QStringLiteral("Добавить");
    QTest::newRow("a check box") << "Check3_0" << QStringLiteral("Лимузин (Stretch)");
}

// Asks the interface that a screen reader is given rather than the widget's accessibleName(): a
// button or check box may take its spoken name from its caption, while the banner has no text to
// take one from.
void TestForm1::controlsHaveAccessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, spoken);

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(child<QWidget>(*form, name));
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), spoken);
}

// The program speaks Russian, and so do the texts that Qt itself provides.
void TestForm1::qtTextsAreRussian()
{
    // The dialog is built but not shown: its button texts are there already. With an empty path,
    // only the language is of interest here.
    const std::unique_ptr<QFileDialog> dialog = CommonDialog::createDialog(form.get(), QString());
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QVERIFY(buttons->button(QDialogButtonBox::Cancel));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    // Qt hands the menu's ownership to the caller, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(
        child<QLineEdit>(*form, "Text1")->createStandardContextMenu());
    QStringList texts;
    // An action's text may carry its shortcut after a tab, which depends on the platform. Only the
    // part before the tab is kept; the & that marks the access key stays and is part of the
    // expected text.
    for (const QAction *action : menu->actions())
        texts.append(action->text().section(QLatin1Char('\t'), 0, 0)); // less the shortcut
    QVERIFY2(texts.contains(QStringLiteral("&Отменить действие")), qPrintable(texts.join('|')));
}

void TestForm1::versionComesFromTheBuild()
{
    // VELMORA_VERSION has to be defined by the build as a quoted string, since QStringLiteral
    // needs a literal to work on. Undefined or unquoted, the test does not compile.
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral(VELMORA_VERSION));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Velmora"));
}

// The lines column is how many lines the text has, six for the help and three for the program's
// own box. A changed text with another number of lines needs a new count here.
void TestForm1::infoBoxesFromAnywhere_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lines");

    QTest::newRow("F1 from a check box") << int(Qt::Key_F1) << "Check3_5"
                                         << "Помощь" << 6;
    QTest::newRow("F1 from the path box") << int(Qt::Key_F1) << "Text1"
                                          << "Помощь" << 6;
    QTest::newRow("F2 from a check box") << int(Qt::Key_F2) << "Check3_0"
                                         << "О программе" << 3;
    QTest::newRow("F2 from the Add button") << int(Qt::Key_F2) << "Command2"
                                            << "О программе" << 3;
}

void TestForm1::infoBoxesFromAnywhere()
{
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(QString, title);
    QFETCH(int, lines);

    QWidget *focused = child<QWidget>(*form, focus);
    focused->setFocus();
    // Ticks a box first so that a key which also reached the controls behind would leave a trace:
    // the last check wants this box still ticked and free.
    box(*form, 3)->setChecked(true);

    MessageBoxCatcher catcher;
    QTest::keyClick(focused, Qt::Key(key));

    // No settle() is needed: the box has been caught by the time keyClick returns, unlike an Add's
    // report, which comes after work on another thread.
    QVERIFY(catcher.shown);
    QCOMPARE(catcher.shown->title, title);
    QCOMPARE(catcher.shown->text, title == helpTitle() ? helpText() : aboutText());
    // The first count is of the lines written, the second of the lines shown. Both equal to the
    // same number means that no line had to wrap.
    QCOMPARE(catcher.shown->text.split('\n').size(), lines);
    QCOMPARE(catcher.shown->shownLines, lines);
    QCOMPARE(catcher.shown->icon, QMessageBox::Information);
    QCOMPARE(catcher.shown->buttons, 1);
    // Nothing changes behind an info box.
    QCOMPARE(child<QLineEdit>(*form, "Text1")->text(), defaultDefinitionsPath());
    QVERIFY(box(*form, 3)->isChecked() && box(*form, 3)->isEnabled());
}

// One file with all three states: boxes ticked and greyed for what is in traffic, free with a
// tooltip for a line damaged or absent, free without one for a line still stock. The second half
// then adds from that state.
void TestForm1::startsWithWhatTheFileHolds()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), partlyPatched());
    form = std::make_unique<Form1>(StartPaths{path, {}}, noGame);
    QVERIFY(settle());

    QCOMPARE(child<QLineEdit>(*form, "Text1")->text(), path);
    QVERIFY(box(*form, 0)->isChecked());
    QVERIFY(!box(*form, 0)->isEnabled());
    // The bus, whose line is damaged, and the rancher, which is not there. They stay free to tick,
    // and the tooltip alone sets them apart from the ordinary ones.
    for (int i : {2, 7}) {
        QVERIFY(!box(*form, i)->isChecked());
        QVERIFY(box(*form, i)->isEnabled());
        QVERIFY(!box(*form, i)->toolTip().isEmpty());
    }
    for (int i : {1, 3, 4, 5, 6}) {
        QVERIFY(!box(*form, i)->isChecked() && box(*form, i)->isEnabled());
        QVERIFY(box(*form, i)->toolTip().isEmpty());
    }

    // The greyed limousine counts in the report; the damaged bus is refused.
    form->show();
    QTest::mouseClick(box(*form, 5), Qt::LeftButton);
    std::optional<ShownBox> shown = pressAdd();
    QVERIFY(shown);
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\nStretch Fbi Car"));
    // The bus is ticked and the Add fails. The bytes afterwards are those of the Add before it,
    // with the limousine and the FBI car, so the refusal changed nothing already written.
    QTest::mouseClick(box(*form, 2), Qt::LeftButton);
    shown = pressAdd();
    QVERIFY(shown);
    QCOMPARE(shown->icon, QMessageBox::Critical);
    QCOMPARE(readBytes(path), expectedAfterAdd(partlyPatched(), selectionOf({5})));
}

// The start's search runs off the window's thread: quick, it fills the box before the window
// shows; slow, when it ends, never over what the player typed.
void TestForm1::startFillsTheBoxOnce_data()
{
    // A search of 0 ms should be over within the 200 ms the test waits, one of 1500 ms cannot be.
    // The typed text applies to the slow rows only, as there is no time to type in the quick one.
    QTest::addColumn<int>("searchMilliseconds");
    QTest::addColumn<QString>("typed");

    QTest::newRow("found at once") << 0 << QString();
    QTest::newRow("found later, box untouched") << 1500 << QString();
    QTest::newRow("found later, player typed") << 1500 << QStringLiteral("D:\\Games\\mine");
}

void TestForm1::startFillsTheBoxOnce()
{
    QFETCH(int, searchMilliseconds);
    QFETCH(QString, typed);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), partlyPatched());
    // The window is given a function instead of ready paths. The function keeps its own copies of
    // the path and the delay, as it runs on another thread while this one goes on.
    form = std::make_unique<Form1>(
        [path, searchMilliseconds] {
            QThread::msleep(static_cast<unsigned long>(searchMilliseconds));
            return StartPaths{path, {}};
        },
        noGame);
    auto *text1 = child<QLineEdit>(*form, "Text1");
    QElapsedTimer waited;
    waited.start();
    // Asked to wait 200 ms, the window must come back close to that even though the search goes on
    // for 1500. The bound of 1000 leaves room for a busy machine and still lies below the search's
    // length, so a call that waited the search out would fail.
    const bool found = form->waitUntilIdle(std::chrono::milliseconds(200));
    QVERIFY(waited.elapsed() < 1000);
    QCOMPARE(found, searchMilliseconds == 0);
    if (found) {
        QCOMPARE(text1->text(), path);
        QVERIFY(!box(*form, 0)->isEnabled()); // the file's boxes, before the window shows
        return;
    }
    form->show();
    // During the search the box holds nothing, not even a default path, and says in its
    // placeholder what is going on.
    QCOMPARE(text1->text(), QString());
    QCOMPARE(text1->placeholderText(), QStringLiteral("Идёт поиск игры…"));
    if (!typed.isEmpty()) {
        text1->setFocus();
        QTest::keyClicks(text1, typed);
    }
    QVERIFY(settle());
    QCOMPARE(text1->text(), typed.isEmpty() ? path : typed);
    QCOMPARE(text1->placeholderText(), QString());
    // The first box tells whose file was looked at: greyed if the found path went in, since that
    // file has the limousine in traffic, free if the typed text stayed, as it names no file with a
    // vehicle in it.
    QCOMPARE(box(*form, 0)->isEnabled(), !typed.isEmpty());
}

void TestForm1::noGameIsSaid_data()
{
    QTest::addColumn<bool>("bySearch");
    QTest::newRow("given at start") << false;
    QTest::newRow("from the search") << true;
}

// With no game the path box says what to do, to eye and screen reader, until it names a file.
void TestForm1::noGameIsSaid()
{
    QFETCH(bool, bySearch);

    // The false marks a start at which no game was found. It goes with the default path, so the
    // box may hold a path and still carry the hint.
    const StartPaths none{defaultDefinitionsPath(), {}, false};
    // Both ways to the same end: the paths handed over directly or returned by the search. The
    // checks below do not tell the two apart, so the window has to say the same in either case.
    form = bySearch ? std::make_unique<Form1>([none] { return none; }, noGame)
                    : std::make_unique<Form1>(none, noGame);
    QVERIFY(settle());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    const QString hint = QStringLiteral("Игра не найдена: укажите путь к файлу default.ide в папке "
                                        "data игры или нажмите «Обзор».");
    QCOMPARE(text1->text(), defaultDefinitionsPath());
    QCOMPARE(text1->toolTip(), hint);
    // On Linux there is no default path: the empty box says it in itself.
    QCOMPARE(text1->placeholderText(), text1->text().isEmpty() ? hint : QString());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(text1);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Description), hint);

    // A path that names nothing yet keeps it; a file ends it.
    QTemporaryDir dir;
    // The interface fetched above is kept and asked again after each change, so it has to give the
    // present description, not the one from the moment it was fetched.
    text1->setText(dir.filePath(QStringLiteral("nothing/default.ide")));
    QVERIFY(settle());
    QCOMPARE(text1->toolTip(), hint);
    text1->setText(stockFileIn(dir.path()));
    QVERIFY(settle());
    QCOMPARE(text1->toolTip(), QString());
    QCOMPARE(face->text(QAccessible::Description), QString());
    QCOMPARE(text1->placeholderText(), QString());
}

// The path box and Browse -------------------------------------------------

void TestForm1::browse_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("file chosen") << false;
    QTest::newRow("cancelled") << true;
}

// Covers the click through to the Add: a chosen path must be the one patched, and after Cancel the
// file in the temporary folder must be left alone.
void TestForm1::browse()
{
    QFETCH(bool, cancel);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto dialog = std::make_unique<ScriptedDialog>(cancel ? QString() : path);
    // The plain pointer is taken before the window takes over the dialog. It may be used only
    // while the window holds that dialog, since the window then decides how long it lives.
    ScriptedDialog *script = dialog.get();
    form->setCommonDialog(std::move(dialog));

    QTest::mouseClick(child<QPushButton>(*form, "Command1"), Qt::LeftButton);
    QCOMPARE(script->shown, 1);
    QCOMPARE(script->startPath, defaultDefinitionsPath());
    const QString shownPath = cancel ? defaultDefinitionsPath() : path;
    QCOMPARE(child<QLineEdit>(*form, "Text1")->text(), shownPath);

    QTest::mouseClick(box(*form, 6), Qt::LeftButton);
    const std::optional<ShownBox> shown = pressAdd();
    QVERIFY(shown);
    // After Cancel the box still has the default path, so the Add finds no file and reports an
    // error. The next line compares two truths: the file equals the stock one exactly when the
    // dialog was cancelled.
    QCOMPARE(shown->icon, cancel ? QMessageBox::Critical : QMessageBox::Information);
    QCOMPARE(readBytes(path) == stockFixture(), cancel);
}

// The given path is relative and put under the temporary folder by the test. The fallback counts
// only where the box names no usable place: in the last row it is known and yet the file's own
// folder wins.
void TestForm1::browseStartsWhereTheFileIs_data()
{
    QTest::addColumn<QString>("given");    // under the temporary folder
    QTest::addColumn<QString>("fallback"); // the game's data folder from the start, if any
    QTest::addColumn<QString>("folder");   // where the dialog opens, empty for home
    QTest::addColumn<QString>("selected"); // the file selected in it, if any

    QTest::newRow("file there") << "data/default.ide" << QString() << "data"
                                << "data/default.ide";
    QTest::newRow("folder there, file not")
        << "data/missing.ide" << QString() << "data" << QString();
    QTest::newRow("quoted") << "\"data/default.ide\"" << QString() << "data"
                            << "data/default.ide";
    QTest::newRow("folder not there")
        << "nowhere/default.ide" << QString() << QString() << QString();
    // Where the box names no file, the game's folder the start found.
    QTest::newRow("no file, the game's folder known") << "nowhere/default.ide"
                                                      << "Game/data"
                                                      << "Game/data" << QString();
    QTest::newRow("file there, the game's folder known") << "data/default.ide"
                                                         << "Game/data"
                                                         << "data"
                                                         << "data/default.ide";
}

void TestForm1::browseStartsWhereTheFileIs()
{
    QFETCH(QString, given);
    QFETCH(QString, fallback);
    QFETCH(QString, folder);
    QFETCH(QString, selected);

    QTemporaryDir dir;
    // Both folders exist with a file in every row, so the row's text alone decides where the
    // dialog opens. Nothing makes "nowhere", so that row really names an absent folder.
    for (const char *data : {"data", "Game/data"}) {
        QVERIFY(QDir().mkpath(dir.filePath(QLatin1String(data))));
        stockFileIn(dir.filePath(QLatin1String(data)));
    }
    // The temporary folder must go inside the quotes, so they are taken off and put back around
    // the full path: with /tmp/a as the folder, "data/default.ide" in quotes becomes
    // "/tmp/a/data/default.ide" in quotes.
    const QString quote = given.startsWith('"') ? QStringLiteral("\"") : QString();
    given.remove('"');
    const QString fallbackFolder = fallback.isEmpty() ? QString() : dir.filePath(fallback);
    form = std::make_unique<Form1>(StartPaths{quote + dir.filePath(given) + quote, fallbackFolder},
                                   noGame);
    auto dialog = std::make_unique<ScriptedDialog>(QString());
    ScriptedDialog *script = dialog.get();
    form->setCommonDialog(std::move(dialog));
    QTest::mouseClick(child<QPushButton>(*form, "Command1"), Qt::LeftButton);
    QCOMPARE(script->fallbackFolder, fallbackFolder);

    // The scripted dialog only records what the window passes to it. The real one is built from
    // the recorded values, which joins both halves: what the window asks for and what the dialog
    // makes of it.
    const std::unique_ptr<QFileDialog> shown =
        CommonDialog::createDialog(form.get(), script->startPath, script->fallbackFolder);

    const QString expectedFolder = folder.isEmpty() ? QDir::homePath() : dir.filePath(folder);
    // Compared as canonical paths because the system's temporary folder may be reached through a
    // link, and then one folder has two spellings.
    QCOMPARE(QFileInfo(shown->directory().absolutePath()).canonicalFilePath(),
             QFileInfo(expectedFolder).canonicalFilePath());
    if (!selected.isEmpty()) {
        QCOMPARE(shown->selectedFiles().size(), 1);
        QCOMPARE(QFileInfo(shown->selectedFiles().constFirst()).canonicalFilePath(),
                 QFileInfo(dir.filePath(selected)).canonicalFilePath());
    }
    // Cancel keeps the path as it was.
    QCOMPARE(child<QLineEdit>(*form, "Text1")->text(), quote + dir.filePath(given) + quote);
}

// The filter is written in small letters, yet each of the three spellings must be listed, while
// the game's other file and a backup beside it must not.
void TestForm1::fileDialogListsOnlyTheDefinitionsFile()
{
    QTemporaryDir dir;
    // A folder each: on Windows, which ignores case, they would be one file.
    const QStringList spellings{"default.ide", "Default.ide", "DEFAULT.IDE"};
    // Names the folders 0, 1 and 2 after the spelling's place in the list, so the folder names
    // differ on file systems that ignore case.
    const auto folderOf = [&](const QString &name) {
        return dir.filePath(QString::number(spellings.indexOf(name)));
    };
    for (const QString &name : spellings) {
        QVERIFY(QDir().mkpath(folderOf(name)));
        const QString folder = folderOf(name);
        for (const QString &file : {name, QStringLiteral("gta_vc.dat"), name + ".bak"})
            writeBytes(folder + '/' + file, "x");
    }

    const std::unique_ptr<QFileDialog> dialog = CommonDialog::createDialog(form.get(), QString());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Открыть "));
    QCOMPARE(dialog->nameFilters(), QStringList{"Default.ide (default.ide)"});

    // The model and the view belong to Qt's own file dialog. With the system's dialog there would
    // be none to find, and the check right below would say so.
    auto *model = dialog->findChild<QFileSystemModel *>();
    QVERIFY(model);
    auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    QVERIFY(list);
    dialog->show();
    for (const QString &name : spellings) {
        dialog->setDirectory(folderOf(name));
        // The file system model reads folders in the background, so the single row may come a
        // moment later. The name is then compared exactly, in the spelling on disk.
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 1);
        QCOMPARE(list->model()->index(0, 0, list->rootIndex()).data().toString(), name);
    }
}

// Typed, Explorer's "Copy as path", with a stray space or line break, or a file manager's URL.
void TestForm1::pastedPathSpellings_data()
{
    QTest::addColumn<QString>("spelling"); // %1 stands for the file's path

    QTest::newRow("as it is") << "%1";
    QTest::newRow("in double quotes") << "\"%1\"";
    QTest::newRow("spaces around") << "  %1   ";
    QTest::newRow("trailing line break") << "%1\n";
    QTest::newRow("trailing CR LF") << "%1\r\n";
    QTest::newRow("quoted, with spaces and a line break") << " \"%1\"\r\n";
    QTest::newRow("file URL") << "file://%1";
}

// Sets the text in one go, as pasting does, and presses Add at once. The folder has a space in its
// name, so trimming must not reach inside the path.
void TestForm1::pastedPathSpellings()
{
    QFETCH(QString, spelling);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("GTA Vice City/data"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = stockFileIn(folder);
    QString typed = spelling.arg(QDir::toNativeSeparators(path));
    // A URL is not just the path with a prefix: a space may be encoded, and Windows paths get one
    // more slash. QUrl therefore builds it, and the row's own pattern serves only to pick this
    // branch.
    if (spelling.startsWith(QLatin1String("file:")))
        typed = QUrl::fromLocalFile(path).toString();
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(typed);
    // Read back rather than taken from the typed text, because a line edit may show a line break
    // as something else. What matters is that the Add leaves the box as it was shown.
    const QString shownBefore = text1->text();
    QTest::mouseClick(box(*form, 1), Qt::LeftButton);

    const std::optional<ShownBox> shown = pressAdd();

    QVERIFY(shown);
    // The white space in the report is part of the comparison. With the limousine the list begins
    // "Stretch Patriot"; without it the space before the second name stays, so the line starts
    // with one.
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n Patriot"));
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({1})));
    QCOMPARE(text1->text(), shownBefore);
}

void TestForm1::droppedFileGivesItsPath()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    // The events hold only a pointer to this data, so it has to outlive both of them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = text1->rect().center();

    // The two events are sent straight to the box, without a mouse. The enter event must be
    // accepted first: in a real drag, a widget that refuses it is not given the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text1, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text1, &drop);

    QVERIFY(drop.isAccepted());
    QCOMPARE(text1->text(), QDir::toNativeSeparators(path));
}

// No key typed reads the file; the look comes once the typing pauses.
void TestForm1::looksOnlyOnceTypingPauses()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), partlyPatched());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    // Emptied first, so that the keys form the whole path even where the start filled in a
    // default.
    text1->clear();
    QTest::keyClicks(text1, path);
    // This reads the box right after the last key, before the pause is over: still free means that
    // no look has been shown. The file has the limousine in traffic, so the look, once made, has
    // to grey this very box.
    QVERIFY(box(*form, 0)->isEnabled()); // not looked at yet
    QTRY_VERIFY_WITH_TIMEOUT(!box(*form, 0)->isEnabled(), 2000);
    QVERIFY(box(*form, 0)->isChecked());
}

// One file's greyed boxes are freed for the next, whose Add writes only what was ticked for it.
void TestForm1::changeOfFileFreesTheBoxes()
{
    // The window's state must follow the file and not pile up: what was greyed for the first file
    // may not count in the second's Add. Going back to the first then has to show its vehicles
    // again.
    QTemporaryDir dir;
    const QString first = stockFileInFolder(dir, "first");
    const QString second = stockFileInFolder(dir, "second");
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(first);
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QTest::mouseClick(box(*form, 1), Qt::LeftButton);
    QVERIFY(pressAdd());
    QVERIFY(!box(*form, 0)->isEnabled() && !box(*form, 1)->isEnabled());

    text1->setText(second);
    // Waits for box 0 to come free, as nothing happens until the pause after the change of path is
    // over. The rest is checked without waiting, so all eight must change together.
    QTRY_VERIFY(box(*form, 0)->isEnabled());
    for (int i = 0; i < 8; ++i)
        QVERIFY(!box(*form, i)->isChecked() && box(*form, i)->isEnabled());

    QTest::mouseClick(box(*form, 2), Qt::LeftButton);
    const std::optional<ShownBox> shown = pressAdd();
    QVERIFY(shown);
    // The bus alone: had the limousine and the Patriot been carried over from the first file, they
    // would stand here and in the bytes below.
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n Bus"));
    QCOMPARE(readBytes(second), expectedAfterAdd(stockFixture(), selectionOf({2})));
    QCOMPARE(readBytes(first), expectedAfterAdd(stockFixture(), selectionOf({0, 1})));

    // Pressed before the pause is over, the Add still sees the file it patches.
    text1->setText(first);
    // The tick from the second file is still there, which shows that the window has not looked
    // again. The Add that follows must drop it: the report names what the first file holds and the
    // bus is not written.
    QVERIFY(box(*form, 2)->isChecked());
    const std::optional<ShownBox> back = pressAdd();
    QVERIFY(back);
    QCOMPARE(back->text, QStringLiteral("В игру успешно добавлены :\nStretch Patriot"));
    QCOMPARE(readBytes(first), expectedAfterAdd(stockFixture(), selectionOf({0, 1})));
}

// Add and its report ------------------------------------------------------

void TestForm1::addGreysOutTheAppliedBoxes()
{
    // Follows a vehicle's box through its life: ticked, added, greyed, and then counted in each
    // later report for the same file.
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    child<QLineEdit>(*form, "Text1")->setText(path);
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QTest::mouseClick(box(*form, 2), Qt::LeftButton);

    const std::optional<ShownBox> shown = pressAdd();

    QVERIFY(shown);
    QCOMPARE(shown->title, QStringLiteral("Velmora"));
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\nStretch Bus"));
    QCOMPARE(shown->icon, QMessageBox::Information);
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
    for (int i = 0; i < 8; ++i) {
        const bool applied = i == 0 || i == 2;
        QCOMPARE(box(*form, i)->isChecked(), applied);
        QCOMPARE(box(*form, i)->isEnabled(), !applied);
    }

    // A click on a disabled box does nothing, so the tick cannot be taken off. A box that was
    // still free would lose its tick here.
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QVERIFY(box(*form, 0)->isChecked());

    // The greyed boxes still count; a second Add adds only the new vehicle.
    QTest::mouseClick(box(*form, 7), Qt::LeftButton);
    const std::optional<ShownBox> again = pressAdd();
    QVERIFY(again);
    QCOMPARE(again->text, QStringLiteral("В игру успешно добавлены :\nStretch Bus Fbi Rancher"));
    // Adding on top must give the same bytes as adding all three at once, so the second Add
    // neither repeats nor undoes the first.
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2, 7})));
}

void TestForm1::failedAddChangesNoBox_data()
{
    // Empty content stands for no file at all, since the test then writes none. An emptied file
    // would need a column of its own.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    QByteArray broken = stockFixture();
    broken.replace("\tbus,\tbus,", "\tbus,");
    QTest::newRow("no file") << QByteArray() << QStringLiteral("Ошибка! Файл не найден! ");
    QTest::newRow("Bus line not stock")
        << broken
        << QStringLiteral(
               "Ошибка! Строка машины Bus в файле отличается от стандартной.\nФайл не изменён.");
}

// An Add is all or nothing: the Patriot's line is fine in the second row, yet because the bus
// cannot be changed the Patriot is not written either. The ticks stay as they were, so the player
// can put the path right and press again.
void TestForm1::failedAddChangesNoBox()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath("default.ide");
    if (!content.isEmpty())
        writeBytes(path, content);
    child<QLineEdit>(*form, "Text1")->setText(path);
    QTest::mouseClick(box(*form, 1), Qt::LeftButton);
    QTest::mouseClick(box(*form, 2), Qt::LeftButton);

    const std::optional<ShownBox> shown = pressAdd();

    QVERIFY(shown);
    QCOMPARE(shown->title, QStringLiteral("Velmora"));
    QCOMPARE(shown->text, message);
    QCOMPARE(shown->icon, QMessageBox::Critical);
    QCOMPARE(shown->buttons, 1);
    // For the row without a file this relies on readBytes() giving empty bytes for a file that is
    // not there; a file made by the failed Add would show here if it held anything.
    QCOMPARE(readBytes(path), content);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(box(*form, i)->isChecked(), i == 1 || i == 2);
        QVERIFY(box(*form, i)->isEnabled());
    }
}

void TestForm1::addUsesTheTypedPath()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    // Goes through the keyboard, so the path arrives letter by letter, and presses Add with no
    // wait for the pause. The Add has to read the box itself and not rely on an earlier look.
    text1->selectAll();
    QTest::keyClick(text1, Qt::Key_Delete);
    QTest::keyClicks(text1, path);
    QTest::mouseClick(box(*form, 4), Qt::LeftButton);

    const std::optional<ShownBox> shown = pressAdd();
    QVERIFY(shown);
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n\nAmbulance"));
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({4})));

    // An empty box is an ordinary failure with the same message as a missing file, even after a
    // success with another path.
    text1->clear();
    const std::optional<ShownBox> afterClear = pressAdd();
    QVERIFY(afterClear);
    QCOMPARE(afterClear->text, QStringLiteral("Ошибка! Файл не найден! "));
}

// Return and the keypad's Enter are different keys to Qt, and the second comes with the keypad
// modifier. A window that handles just one of them would fail its row.
void TestForm1::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Return on Browse") << "Command1" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter on Browse")
        << "Command1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space on Browse") << "Command1" << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("Return on Add") << "Command2" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter on Add")
        << "Command2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestForm1::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    // An empty answer plays a cancelled dialog, so the path stays and the only trace of Browse is
    // the count of times shown.
    auto dialog = std::make_unique<ScriptedDialog>(QString());
    ScriptedDialog *script = dialog.get();
    form->setCommonDialog(std::move(dialog));
    auto *pressed = child<QPushButton>(*form, button);
    pressed->setFocus();

    MessageBoxCatcher catcher;
    QTest::keyClick(pressed, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(settle());

    if (button == QLatin1String("Command1")) {
        QCOMPARE(script->shown, 1);
    } else {
        // For Add the proof is its error box: no path has been set, so the press must end in "not
        // found" rather than in silence.
        QVERIFY(catcher.shown);
        QCOMPARE(catcher.shown->text, QStringLiteral("Ошибка! Файл не найден! "));
    }
}

// A path has no spaces to wrap at, yet shows whole on the screen and copies as it is.
void TestForm1::longReportLinesShowWhole()
{
    // A Windows path on all platforms, since only text is shown. It has Cyrillic and brackets, and
    // long stretches without a space, which ordinary word wrapping cannot break.
    const QString copy = QStringLiteral(
        "C:\\users\\Игрок\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Rockstar "
        "Games\\Grand Theft Auto Vice City\\data\\default.ide");
    const QString report =
        QStringLiteral("В игру успешно добавлены :\n Bus\n") + virtualStoreLine(copy);

    MessageBoxCatcher catcher(false, true);
    showMessage(form.get(), report, QStringLiteral("Velmora"), QMessageBox::Information);

    QVERIFY(catcher.shown);
    QCOMPARE(catcher.shown->text, report);
    QVERIFY2(catcher.shown->whole, "the report is cut");
    QVERIFY2(catcher.shown->copied.contains(copy), qPrintable(catcher.shown->copied));
    // Invisible marks can give a long path places to wrap. Copied along, they would make a path
    // that looks right and names no file, so what reaches the clipboard must be free of them.
    QVERIFY(!catcher.shown->copied.contains(ZeroWidthSpace));
    // Wrapped, where the screen is too narrow for it: more lines shown than written.
    QVERIFY(catcher.shown->shownLines > int(report.count(QLatin1Char('\n'))) + 1);
}

void TestForm1::reportSaysTheGameRuns_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::addColumn<bool>("gameRuns");

    QTest::newRow("Add, no game") << false << false;
    QTest::newRow("Add, game running") << false << true;
    QTest::newRow("restore, no game") << true << false;
    QTest::newRow("restore, game running") << true << true;
}

// The game reads the file only at its start, so the report says it runs; asked after the
// write, so a game started meanwhile counts.
void TestForm1::reportSaysTheGameRuns()
{
    // Runs the Add and the restore, each with and without a game, through one body. Only the
    // lookup's answer differs, so the running line must depend on it and on nothing else.
    QFETCH(bool, restoring);
    QFETCH(bool, gameRuns);

    QTemporaryDir dir;
    const QString path = stockFileInFolder(dir, "game");
    // Done straight on the file, before the window exists, so the restore has something to undo
    // and the question about the game is not asked by this preparation.
    if (restoring)
        QVERIFY(addVehicles(path, selectionOf({2})).succeeded());
    // The lookup notes what is on disk at the moment it is asked. If that equals the final
    // content, the question came after the write. Read only once settle() has returned, when the
    // window is no longer at work.
    QByteArray fileWhenAsked;
    form = std::make_unique<Form1>(StartPaths{path, {}}, [&, path] {
        fileWhenAsked = readBytes(path);
        return gameRuns;
    });
    form->show();
    QVERIFY(settle());

    std::optional<ShownBox> shown;
    if (restoring) {
        MessageBoxCatcher catcher(true);
        form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
        QVERIFY(settle());
        // The question and then the report. The report is the last one, and the running line
        // belongs to it.
        QCOMPARE(catcher.all.size(), 2);
        shown = catcher.all.last();
    } else {
        QTest::mouseClick(box(*form, 2), Qt::LeftButton);
        shown = pressAdd();
    }
    QVERIFY(shown);
    QCOMPARE(shown->icon, QMessageBox::Information);
    // A blank line sets the notice apart from the report. The same tail is expected at the end
    // when the game runs and must be absent when it does not, whatever the report before it.
    const QString tail = QStringLiteral("\n\n") + gameRunningLine();
    if (!restoring)
        QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n Bus") +
                                  (gameRuns ? tail : QString()));
    QVERIFY2(shown->text.startsWith(restoring ? QStringLiteral("Восстановлены исходные строки")
                                              : QStringLiteral("В игру успешно добавлены")),
             qPrintable(shown->text));
    QCOMPARE(shown->text.endsWith(tail), gameRuns);
    const QByteArray written =
        restoring ? stockFixture() : expectedAfterAdd(stockFixture(), selectionOf({2}));
    QCOMPARE(readBytes(path), written);
    QCOMPARE(fileWhenAsked, written);
}

// Restore -----------------------------------------------------------------

void TestForm1::restoreMenuFollowsTheFile()
{
    // The item may be offered only for a file that the window has looked at and that has a copy to
    // go back to. At the start there is none, so it is greyed.
    auto *restore = form->findChild<QAction *>(QStringLiteral("restore"));
    QVERIFY(restore);
    QCOMPARE(form->menuBar()->actions().first()->text(), QStringLiteral("Файл"));
    QCOMPARE(restore->text(), QStringLiteral("Восстановить исходный файл"));
    QVERIFY(!restore->isEnabled());

    QTemporaryDir dir;
    const QString first = stockFileInFolder(dir, "first");
    const QString second = stockFileInFolder(dir, "second");
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(first);
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QVERIFY(pressAdd());
    QVERIFY(restore->isEnabled());

    // Not for a moment the old file's: the restore would ask of one and undo another's.
    text1->setText(second);
    QVERIFY(!restore->isEnabled());
    // After the look it is still greyed, now for another reason: the second file has not been
    // changed and has no copy beside it.
    QVERIFY(settle());
    QVERIFY(!restore->isEnabled());
    text1->setText(first);
    // Even on the way back to a file that can be restored, the item is greyed at once and comes
    // free only when the new look has confirmed it.
    QVERIFY(!restore->isEnabled());
    QTRY_VERIFY(restore->isEnabled());
}

void TestForm1::restoreAsksThenPutsTheLinesBack_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestForm1::restoreAsksThenPutsTheLinesBack()
{
    QFETCH(bool, answerYes);
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    child<QLineEdit>(*form, "Text1")->setText(path);
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QTest::mouseClick(box(*form, 6), Qt::LeftButton);
    QVERIFY(pressAdd());
    // Kept to show that "no" leaves the file as the Add wrote it, byte for byte.
    const QByteArray patched = readBytes(path);

    MessageBoxCatcher catcher(answerYes);
    form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
    QVERIFY(settle());

    QVERIFY(!catcher.all.isEmpty());
    QCOMPARE(catcher.all.first().buttons, 2); // "Да" and "Нет"
    QCOMPARE(catcher.all.first().icon, QMessageBox::Question);
    if (!answerYes) {
        // No second box after a "no": there is nothing to report. The limousine's box stays greyed
        // because the file still has it in traffic.
        QCOMPARE(catcher.all.size(), 1);
        QCOMPARE(readBytes(path), patched);
        QVERIFY(!box(*form, 0)->isEnabled());
        return;
    }
    QCOMPARE(catcher.all.size(), 2);
    QCOMPARE(catcher.all.last().text,
             QStringLiteral("Восстановлены исходные строки машин: Stretch, Pizza boy"));
    QCOMPARE(readBytes(path), stockFixture());
    // The boxes show the file again: nothing in traffic now.
    for (int i = 0; i < 8; ++i)
        QVERIFY(!box(*form, i)->isChecked() && box(*form, i)->isEnabled());
    // The copy stays beside the file after the restore; it is not used up by it.
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".velmora.bak")));
}

// A drive that died mid-write may leave only the backup: the box says so, the restore puts it back.
void TestForm1::goneFileIsBroughtBack()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(path);
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QVERIFY(pressAdd());
    QVERIFY(QFile::remove(path));
    // Naming another place and coming back makes the window look afresh at the path. The wait
    // between lets the look at the folder end, so the next result is the missing file's.
    text1->setText(dir.path());
    QTRY_VERIFY(!form->busy());
    text1->setText(path);
    QTRY_COMPARE(text1->toolTip(),
                 QStringLiteral("Файла default.ide нет, но рядом лежит его копия "
                                "default.ide.velmora.bak, сделанная Velmora: «Файл» > "
                                "«Восстановить исходный файл» вернёт его."));
    auto *restore = form->findChild<QAction *>(QStringLiteral("restore"));
    QTRY_VERIFY(restore->isEnabled());

    MessageBoxCatcher catcher(true);
    restore->trigger();
    QVERIFY(settle());
    // The way back has the same two steps as a restore of lines, but both texts speak of the whole
    // file, since there are no lines left to put back.
    QCOMPARE(catcher.all.size(), 2);
    QCOMPARE(catcher.all.first().text,
             QStringLiteral("Вернуть файл default.ide из копии default.ide.velmora.bak, "
                            "сделанной Velmora до первого изменения?"));
    QCOMPARE(catcher.all.last().text,
             QStringLiteral("Файл default.ide возвращён из копии default.ide.velmora.bak: он "
                            "такой, каким был до первого изменения Velmora."));
    QCOMPARE(catcher.all.last().icon, QMessageBox::Information);
    QCOMPARE(readBytes(path), stockFixture());
    // The promise goes together with its reason: the file is there again, so the tooltip is empty
    // and the boxes show a stock file.
    QCOMPARE(text1->toolTip(), QString());
    QVERIFY(box(*form, 0)->isEnabled() && !box(*form, 0)->isChecked());
}

// With the record present only a "yes" is tried; without it, both answers. The record is what lets
// the copy be checked before it is used.
void TestForm1::damagedFileIsBroughtBack_data()
{
    QTest::addColumn<bool>("record"); // the copy's record beside it
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("the copy vouched for") << true << true;
    QTest::newRow("no record, the player says no") << false << false;
    QTest::newRow("no record, the player trusts it") << false << true;
}

// An emptied file: asked as for a gone one, or, with no record, the risk named with Нет by
// default; the copy back only on Да.
void TestForm1::damagedFileIsBroughtBack()
{
    QFETCH(bool, record);
    QFETCH(bool, answerYes);
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(path);
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QVERIFY(pressAdd());
    // Takes away just the record and leaves the copy whole, so the row tests the doubt about the
    // copy and not a damaged one.
    if (!record)
        QVERIFY(QFile::remove(path + QStringLiteral(".velmora.bak.sha256")));
    QVERIFY(writeBytes(path, {}));
    text1->setText(dir.path());
    QTRY_VERIFY(!form->busy());
    text1->setText(path);
    auto *restore = form->findChild<QAction *>(QStringLiteral("restore"));
    QTRY_VERIFY(restore->isEnabled());

    MessageBoxCatcher catcher(answerYes);
    restore->trigger();
    QVERIFY(settle());
    QVERIFY(!catcher.all.isEmpty());
    QCOMPARE(catcher.all.first().text,
             record ? QStringLiteral("Вернуть файл default.ide из копии default.ide.velmora.bak, "
                                     "сделанной Velmora до первого изменения?")
                    : QStringLiteral("Копию default.ide.velmora.bak нельзя проверить: о ней нет "
                                     "записи. Вернуть файл из неё?"));
    QCOMPARE(catcher.all.first().buttons, 2);
    // Нет is the default in all three rows, whether or not the copy can be checked, so a hasty
    // Return does not overwrite the file.
    QCOMPARE(catcher.all.first().defaultButton, QStringLiteral("Нет"));
    if (!answerYes) {
        QCOMPARE(catcher.all.size(), 1);
        // Still empty after a "no": the file is damaged, but it is the player's to decide about.
        QCOMPARE(readBytes(path), QByteArray());
        return;
    }
    QCOMPARE(catcher.all.size(), 2);
    QCOMPARE(catcher.all.last().text,
             QStringLiteral("Файл default.ide повреждён, и Velmora вернула его из копии "
                            "default.ide.velmora.bak: он такой, каким был до первого изменения "
                            "Velmora."));
    QCOMPARE(catcher.all.last().icon, QMessageBox::Information);
    QCOMPARE(readBytes(path), stockFixture());
    QVERIFY(box(*form, 0)->isEnabled() && !box(*form, 0)->isChecked());
}

// The last copy is readable text with the right section but has no vehicle in it. It shows that a
// copy's mere presence, or its not being empty, is not enough.
void TestForm1::goneFileHintNeedsAWholeCopy_data()
{
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<bool>("hinted");
    QTest::newRow("the file as it was") << stockFixture() << true;
    QTest::newRow("an emptied copy") << QByteArray() << false;
    QTest::newRow("a copy without a vehicle's line")
        << QByteArray("# some other file\r\ncars\r\nend\r\n") << false;
}

// The box promises a gone file back only where the copy beside it can bring it.
void TestForm1::goneFileHintNeedsAWholeCopy()
{
    QFETCH(QByteArray, copy);
    QFETCH(bool, hinted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    // Only the copy is written, the file itself does not exist, and no record is made either. The
    // content of the copy is therefore all that the window has to judge by.
    QVERIFY(writeBytes(backupPathOf(path), copy));
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(path);
    QVERIFY(settle());

    QCOMPARE(text1->toolTip().isEmpty(), !hinted);
    MessageBoxCatcher catcher(true);
    // The item is triggered in each row, promise or not. Afterwards the file exists exactly where
    // the hint was shown, so the hint and the restore must judge the copy alike.
    form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
    QVERIFY(settle());
    QCOMPARE(QFileInfo::exists(path), hinted);
}

// Each row names the hint left at the end. In the last one it is empty: the file brought back
// exists, so "no game found" would no longer be true of the path in the box.
void TestForm1::pathHintsGiveWayInTurn_data()
{
    QTest::addColumn<bool>("modLoader"); // else no game was found
    QTest::addColumn<bool>("restore");   // else another path that names nothing is typed
    QTest::addColumn<QString>("after");
    const QString modsHint =
        QStringLiteral("Mod Loader: игра читает этот файл вместо data\\default.ide.");
    const QString noGameHint = QStringLiteral("Игра не найдена: укажите путь к файлу default.ide "
                                              "в папке data игры или нажмите «Обзор».");
    QTest::newRow("the mod's file brought back") << true << true << modsHint;
    QTest::newRow("no game, a gone file passed by") << false << false << noGameHint;
    QTest::newRow("no game, a gone file brought back") << false << true << QString();
}

// One hint at a time: a gone file's way back while named, then the start's game's again.
void TestForm1::pathHintsGiveWayInTurn()
{
    QFETCH(bool, modLoader);
    QFETCH(bool, restore);
    QFETCH(QString, after);

    QTemporaryDir root;
    const QString own = root.filePath(QStringLiteral("VC/data/default.ide"));
    const QString mod = root.filePath(QStringLiteral("VC/modloader/Cars/data/default.ide"));
    for (const QString &file : {own, mod})
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(writeBytes(own, stockFixture()));
    QVERIFY(writeBytes(mod, stockFixture()));
    QVERIFY(writeBytes(root.filePath(QStringLiteral("VC/modloader.asi")), "MZ"));
    const StartPaths none{defaultDefinitionsPath(), {}, false};
    // One function gives both starts: the mod's file found beside the game, or no game at all. It
    // keeps its own copies of what it needs, since it runs away from the window's thread.
    form = std::make_unique<Form1>(
        [own, modLoader, none] {
            return modLoader ? startPaths(FinderInputs{}, QDir::toNativeSeparators(own)) : none;
        },
        noGame);
    QVERIFY(settle());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    // Only asked to be present: the start's hint differs between the rows, and what matters here
    // is that there is one to give way.
    const QString start = text1->toolTip();
    QVERIFY(!start.isEmpty());

    // A file gone, its backup beside it: the mod's own, or one typed in.
    const QString gone = modLoader ? mod : root.filePath(QStringLiteral("Other/data/default.ide"));
    QVERIFY(QDir().mkpath(QFileInfo(gone).absolutePath()));
    QVERIFY(writeBytes(gone + QStringLiteral(".velmora.bak"), stockFixture()));
    // For the mod's row this removes the file the start named. For the other, no such file was
    // ever made, and the failure to remove it is of no account.
    QFile::remove(gone);
    // Away to a folder and back, each with its own wait, so that the path is looked at again now
    // that the file is gone and its copy is there.
    text1->setText(root.path());
    QVERIFY(settle());
    text1->setText(QDir::toNativeSeparators(gone));
    QVERIFY(settle());
    const QString missing = QStringLiteral(
        "Файла default.ide нет, но рядом лежит его копия default.ide.velmora.bak, сделанная "
        "Velmora: «Файл» > «Восстановить исходный файл» вернёт его.");
    QCOMPARE(text1->toolTip(), missing);

    if (restore) {
        MessageBoxCatcher catcher(true);
        form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
        QVERIFY(settle());
        QCOMPARE(readBytes(gone), stockFixture());
    } else {
        // A path with nothing beside it ends the promise. The start's own hint must then come
        // back, since there is still no file named.
        text1->setText(root.filePath(QStringLiteral("nothing/default.ide")));
        QVERIFY(settle());
    }
    QCOMPARE(text1->toolTip(), after);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(text1);
    QVERIFY(face);
    // The screen reader must follow the same turns as the tooltip: a description left from an
    // earlier hint would tell a blind player something else.
    QCOMPARE(face->text(QAccessible::Description), after);
}

void TestForm1::focusComesBack_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::addColumn<QString>("focus"); // where it was when the write began

    QTest::newRow("Add") << false << "Command2";
    QTest::newRow("restore from Add") << true << "Command2";
    QTest::newRow("restore from the path box") << true << "Text1";
    QTest::newRow("restore from a check box") << true << "Check3_4";
}

// Greying Add and restore moves the focus on: it comes back to Add, or where it was before.
void TestForm1::focusComesBack()
{
    // An Add starts from its own button with Return, a restore from the menu while some other
    // control has the focus. The focused widget is noted by name before the work and looked for
    // again after the last box.
    QFETCH(bool, restoring);
    QFETCH(QString, focus);

    QTemporaryDir dir;
    child<QLineEdit>(*form, "Text1")->setText(stockFileIn(dir.path()));
    QVERIFY(settle());
    QTest::mouseClick(box(*form, 1), Qt::LeftButton);
    // A restore needs something to undo, so an Add comes first. It is over, its report closed,
    // before the focus is set for the row.
    if (restoring)
        QVERIFY(pressAdd());
    QWidget *focused = child<QWidget>(*form, focus);
    focused->setFocus();

    MessageBoxCatcher catcher(true);
    if (restoring)
        form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
    else
        QTest::keyClick(focused, Qt::Key_Return);
    QVERIFY(settle());
    QCOMPARE(catcher.all.size(), restoring ? 2 : 1);
    QCOMPARE(catcher.all.last().icon, QMessageBox::Information);
    // The offscreen platform leaves the window inactive after a box: its own focus counts.
    QVERIFY(form->focusWidget());
    // Asks the window for its own focus widget. QApplication::focusWidget() would be null with the
    // window inactive and fail the test for the wrong reason.
    QCOMPARE(form->focusWidget()->objectName(), focus);
}

// Threads and slow drives -------------------------------------------------

void TestForm1::answersWhileAnotherHoldsTheLock_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::newRow("Add") << false;
    QTest::newRow("restore") << true;
}

// Under another Velmora's lock, the Add or restore waits off the window's thread, then works
// on what the other wrote.
void TestForm1::answersWhileAnotherHoldsTheLock()
{
    // The other Velmora is a paused Add of the limousine that holds the lock from its construction
    // until release(). The window's own work starts in between and has to wait for it.
    QFETCH(bool, restoring);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // Gives the restore something to undo: the pizza boy, a vehicle that the other Add does not
    // touch.
    if (restoring)
        QVERIFY(addVehicles(path, selectionOf({6})).succeeded());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(path);
    QVERIFY(settle());
    OtherAdd other(path, selectionOf({0}));
    QVERIFY(other.paused);

    MessageBoxCatcher catcher(true);
    // Measures the longest time in which the window's thread did not come round to its events. It
    // is started before the work so that the press itself counts too.
    Heartbeat heartbeat;
    if (restoring) {
        form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
    } else {
        QTest::mouseClick(box(*form, 2), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*form, "Command2"), Qt::LeftButton);
    }
    // Longer than the 1000 ms allowed below, and for a reason: a window that waited for the lock
    // on its own thread would leave a gap of at least that size. With a shorter wait such a gap
    // could pass.
    QTest::qWait(1500);
    QVERIFY(form->busy());
    QVERIFY(!child<QPushButton>(*form, "Command2")->isEnabled());
    QVERIFY(!form->findChild<QAction *>(QStringLiteral("restore"))->isEnabled());
    QCOMPARE(form->cursor().shape(), Qt::BusyCursor);
    // It takes typing meanwhile.
    text1->setFocus();
    // End first, since the cursor may stand at the start of the path. The x must land behind the
    // last letter for Backspace to take away that same one and leave the path as it was.
    QTest::keyClick(text1, Qt::Key_End);
    QTest::keyClicks(text1, QStringLiteral("x"));
    QCOMPARE(text1->text(), path + QLatin1Char('x'));
    QTest::keyClick(text1, Qt::Key_Backspace);

    QVERIFY(other.release());
    QVERIFY(settle());
    QVERIFY2(heartbeat.longestGap() < 1000,
             qPrintable(QStringLiteral("no answer for %1 ms").arg(heartbeat.longestGap())));
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(child<QPushButton>(*form, "Command2")->isEnabled());
    QVERIFY(!catcher.all.isEmpty());
    QCOMPARE(catcher.all.last().icon, QMessageBox::Information);
    // Both results need the other's write to have been read. The Add must keep the limousine next
    // to its bus; the restore must undo the other's limousine along with the pizza boy. Work on a
    // text read before the wait would lose the one or leave the other.
    QCOMPARE(readBytes(path),
             restoring ? stockFixture() : expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
}

// Closed during a write, the window goes once it is over, the file holding what it wrote.
void TestForm1::closingWaitsForTheWrite()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    child<QLineEdit>(*form, "Text1")->setText(path);
    QVERIFY(settle());
    OtherAdd other(path, selectionOf({0}));
    QVERIFY(other.paused);
    MessageBoxCatcher catcher;
    QTest::mouseClick(box(*form, 2), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(*form, "Command2"), Qt::LeftButton);
    // Gives the Add time to reach the lock, so that the close comes while it is waiting and not
    // before it began.
    QTest::qWait(300);

    form->close();
    QTest::qWait(300);
    // The close was asked for and put off, not refused: nobody closes the window again, and yet it
    // must go after the release.
    QVERIFY(form->isVisible());
    QVERIFY(other.release());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 30000);
    // The limousine is the other's, the bus the window's own. The bus shows that the waiting Add
    // was carried out and not dropped by the close.
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
}

void TestForm1::answersOnASlowDrive_data()
{
    QTest::addColumn<QString>("doing");
    // Per call: just enough to be seen slow, where the row makes many calls.
    QTest::addColumn<double>("delay");
    QTest::newRow("looking") << "look" << 0.4;
    QTest::newRow("adding") << "add" << 0.1;
    QTest::newRow("starting") << "start" << 0.4;
    // Add before the start's search filled the box waits for the game found, never "not found".
    QTest::newRow("adding during the start's search") << "start and add" << 0.1;
}

// With every call slow, the window answers within a second through looks, Adds and the
// start's search, then shows the right result.
void TestForm1::answersOnASlowDrive()
{
    // One body for four rows. "start" rows build a new window that searches a slow home folder,
    // "add" rows press the button, and "start and add" does the second while the first is still
    // going on.
    QFETCH(QString, doing);
    QFETCH(double, delay);

    // The game as Steam installs it, in a home folder on the slow drive.
    const QString game = QStringLiteral(".steam/steam/steamapps/common/Grand Theft Auto Vice City");
    QTemporaryDir source;
    QVERIFY(QDir().mkpath(source.filePath(game + QStringLiteral("/data"))));
    const QString original =
        stockFileIn(source.filePath(game + QStringLiteral("/data")), partlyPatched());
    // Quick until the row's own doing.
    SlowDrive drive(source.path(), 0);
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    // The same file under two names: here as the window sees it, through the slowed drive, and
    // above as the original beneath it. The test reads the result from the original, so its own
    // check is not slowed down.
    const QString slowFile = drive.path() + '/' + game + QStringLiteral("/data/default.ide");
    const bool starting = doing.startsWith(QLatin1String("start"));
    const bool adding = doing.endsWith(QLatin1String("add"));

    MessageBoxCatcher catcher;
    // Optional, so that it can start after the preparation: the time spent on setting up the row
    // must not count as a gap.
    std::optional<Heartbeat> heartbeat;
    QElapsedTimer took;
    auto *text1 = child<QLineEdit>(*form, "Text1");
    if (starting) {
        FinderInputs inputs;
        // The search is told that it is on Linux and where home is, so it goes through the slowed
        // folder instead of the machine's own. The default path given with it does not exist, so
        // the path shown in the end can only come from the search.
        inputs.system = FinderInputs::System::Linux;
        inputs.home = drive.path();
        drive.setDelay(delay);
        took.start();
        form = std::make_unique<Form1>(
            [inputs] { return startPaths(inputs, QStringLiteral("/nowhere/default.ide")); },
            noGame);
        // Fetched again, since the window it belonged to was replaced just above.
        text1 = child<QLineEdit>(*form, "Text1");
        // Still at work after 200 ms. This also makes sure that the search is slow enough to be
        // worth measuring.
        QVERIFY(!form->waitUntilIdle(std::chrono::milliseconds(200)));
        form->show();
        QVERIFY2(took.elapsed() < 1000, "the window waited for the search");
        heartbeat.emplace();
        if (adding) {
            QCOMPARE(text1->text(), QString()); // still searching
            QTest::mouseClick(box(*form, 5), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(*form, "Command2"), Qt::LeftButton);
        }
    } else {
        if (adding) {
            // The look at the file is done while the drive is still quick. The row then measures
            // the Add by itself.
            text1->setText(slowFile);
            QVERIFY(settle());
            QTest::mouseClick(box(*form, 5), Qt::LeftButton);
        }
        drive.setDelay(delay);
        heartbeat.emplace();
        took.start();
        if (doing == QLatin1String("look"))
            text1->setText(slowFile);
        else
            QTest::mouseClick(child<QPushButton>(*form, "Command2"), Qt::LeftButton);
    }
    // The cursor may change a moment after the work begins, hence the wait. Busy is a cursor that
    // says the window can still be used, which the typing below tries out.
    QTRY_COMPARE(form->cursor().shape(), Qt::BusyCursor);
    QVERIFY(form->busy());
    if (adding) {
        QVERIFY(!child<QPushButton>(*form, "Command2")->isEnabled());
        text1->setFocus();
        QTest::keyClick(text1, Qt::Key_End);
        QTest::keyClicks(text1, QStringLiteral("x"));
        QVERIFY(text1->text().endsWith(QLatin1Char('x')));
        QTest::keyClick(text1, Qt::Key_Backspace);
    }

    QVERIFY(settle());
    // Guards the test itself: had the work been over sooner, a window that froze for all of it
    // would still have kept within the 1000 ms of the next check.
    QVERIFY2(took.elapsed() > 1000, "the drive was not slow: nothing was measured");
    QVERIFY2(heartbeat->longestGap() < 1000,
             qPrintable(QStringLiteral("no answer for %1 ms").arg(heartbeat->longestGap())));
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    // The file's own boxes: the limousine in traffic already.
    QVERIFY(box(*form, 0)->isChecked() && !box(*form, 0)->isEnabled());
    // The found path may come with the platform's separators or a redundant part, so both are
    // evened out before the comparison.
    if (starting)
        QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(text1->text())), slowFile);
    if (adding) {
        // Exactly one box, the success. An Add pressed during the search which ran with the box
        // still empty would have brought "not found" here.
        QCOMPARE(catcher.all.size(), 1);
        QCOMPARE(catcher.all.first().text,
                 QStringLiteral("В игру успешно добавлены :\nStretch Fbi Car"));
        QCOMPARE(readBytes(original), expectedAfterAdd(partlyPatched(), selectionOf({5})));
        QVERIFY(!box(*form, 5)->isEnabled());
    }
}

// A look ending after the player named another file is never shown over it.
void TestForm1::staleLookIsNeverShown()
{
    QTemporaryDir source;
    stockFileIn(source.path(), partlyPatched());
    SlowDrive drive(source.path());
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    QTemporaryDir local;
    const QString newer = stockFileIn(local.path());

    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(drive.path() + QStringLiteral("/default.ide"));
    QTRY_COMPARE(form->cursor().shape(), Qt::BusyCursor); // looking at the slow one
    // Watches for the whole time rather than at the end: the slow file's limousine is in traffic,
    // so its look would grey this box, and a grey that comes and goes is already too much.
    GreyWatch limousine(box(*form, 0));
    // The new path goes in while the look at the slow one is surely under way, as the busy cursor
    // was seen first. Its file is a stock one, so all boxes must end up free.
    text1->setText(newer);
    QVERIFY(settle());
    QVERIFY(!limousine.greyed);
    QVERIFY(box(*form, 0)->isEnabled() && !box(*form, 0)->isChecked());
}

// Another program's removal, return and change each show in the boxes, tooltip and restore
// item, the window untouched.
void TestForm1::followsWhatAnotherProgramDoes()
{
    QTemporaryDir dir;
    const QString path = stockFileInFolder(dir, "data");
    const QString aside = dir.filePath(QStringLiteral("aside.ide"));
    // Does one thing to the files in a process of its own, so the change does not come from this
    // program. True only if the child ended normally, in time and with 0.
    const auto other = [](const QStringList &arguments) {
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-file-child"),
                    arguments);
        return child.waitForFinished(30000) && child.exitStatus() == QProcess::NormalExit &&
               child.exitCode() == 0;
    };
    auto *text1 = child<QLineEdit>(*form, "Text1");
    auto *restore = form->findChild<QAction *>(QStringLiteral("restore"));
    text1->setText(QDir::toNativeSeparators(path));
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QVERIFY(pressAdd());
    // The watch is set up on a thread of its own.
    QTest::qWait(500);
    QVERIFY(settle());
    QVERIFY(!box(*form, 0)->isEnabled());
    QVERIFY(restore->isEnabled());
    // However long a loaded machine takes, it comes unasked.
    const int noticed = 10000;

    QVERIFY(other({QStringLiteral("move"), path, aside}));
    const QString wayBack = QStringLiteral(
        "Файла default.ide нет, но рядом лежит его копия default.ide.velmora.bak, сделанная "
        "Velmora: «Файл» > «Восстановить исходный файл» вернёт его.");
    QTRY_COMPARE_WITH_TIMEOUT(text1->toolTip(), wayBack, noticed);
    QVERIFY(settle());
    // The file is away but its copy is still there: the boxes fall back to free and unticked,
    // while the restore stays on offer because it can bring the file back.
    QVERIFY(box(*form, 0)->isEnabled() && !box(*form, 0)->isChecked());
    QVERIFY(restore->isEnabled());

    QVERIFY(other({QStringLiteral("move"), aside, path}));
    QTRY_VERIFY_WITH_TIMEOUT(!box(*form, 0)->isEnabled(), noticed);
    QVERIFY(settle());
    QVERIFY(box(*form, 0)->isChecked());
    QCOMPARE(text1->toolTip(), QString());
    QVERIFY(restore->isEnabled());

    // Another Velmora adds the bus.
    QProcess add;
    // This time the change is made inside the file, by the real Add in another process. The box of
    // the bus must turn grey and the limousine's stay so.
    add.start(addChildProgram(), addChildArguments(path, selectionOf({2})));
    QVERIFY(add.waitForFinished(30000));
    QCOMPARE(add.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!box(*form, 2)->isEnabled(), noticed);
    QVERIFY(settle());
    QVERIFY(box(*form, 2)->isChecked() && !box(*form, 0)->isEnabled());

    // Gone with its copy: nothing to bring back.
    QVERIFY(other({QStringLiteral("remove"), backupPathOf(path)}));
    QVERIFY(other({QStringLiteral("remove"), path}));
    QTRY_VERIFY_WITH_TIMEOUT(box(*form, 2)->isEnabled(), noticed);
    QVERIFY(settle());
    QVERIFY(!restore->isEnabled());
    QCOMPARE(text1->toolTip(), QString());
}

void TestForm1::followsTheCopyAndItsRecord_data()
{
    // At 0 in the row's own user namespace, the window must look instead of being told.
    QTest::addColumn<QString>("limit");
    QTest::newRow("watched") << QString();
    QTest::newRow("no inotify watch left") << QStringLiteral("max_inotify_watches");
    QTest::newRow("no inotify instance left") << QStringLiteral("max_inotify_instances");
}

// The boxes, the promise and the restore item follow in-place changes to file, copy and record.
void TestForm1::followsTheCopyAndItsRecord()
{
    // With a limit named, the function runs twice over: first here, where the variable is not set,
    // it starts itself again as a child; in the child the variable equals the limit, so it goes
    // past this block to the real test.
    QFETCH(QString, limit);
    if (!limit.isEmpty() && qEnvironmentVariable(InotifyLimit) != limit) {
#ifndef Q_OS_LINUX
        QSKIP("inotify's limits are Linux's");
#else
        // The row again, in a child whose user namespace has the limit at 0.
        if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            QSKIP("no unshare here (util-linux)");
        const QStringList inNamespace{QStringLiteral("--user"), QStringLiteral("--map-root-user")};
        // Tries the namespace with a command that does nothing. Some systems forbid it to ordinary
        // users, and then the row is skipped rather than failed.
        if (QProcess::execute(QStringLiteral("unshare"), inNamespace + QStringList{"true"}) != 0)
            QSKIP("this system gives no user namespace");
        QProcess row;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Read by initTestCase() in the child, which sets the limit to 0 before any window is
        // built.
        environment.insert(QLatin1String(InotifyLimit), limit);
        row.setProcessEnvironment(environment);
        row.setProcessChannelMode(QProcess::MergedChannels);
        // Asks the test program for this one function and row, in Qt Test's "function:row" form,
        // so the child does not run the whole suite.
        row.start(QStringLiteral("unshare"),
                  inNamespace + QStringList{QCoreApplication::applicationFilePath(),
                                            QStringLiteral("followsTheCopyAndItsRecord:") +
                                                QString::fromLatin1(QTest::currentDataTag())});
        const bool ended = row.waitForFinished(120000);
        if (!ended)
            row.kill();
        row.waitForFinished();
        const QByteArray said = row.readAll();
        QVERIFY2(ended && row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0,
                 said.constData());
        // A skipped row also ends with exit code 0. Looking for the summary line keeps a child
        // that skipped from counting as passed.
        QVERIFY2(said.contains(" 0 failed, 0 skipped"), said.constData());
        return;
#endif
    }
#ifdef Q_OS_LINUX
    // The limit is real: the system refuses what the watcher would ask.
    if (!limit.isEmpty()) {
        // With no instance left the first call fails with EMFILE; with no watch left that call
        // succeeds and adding a watch fails with ENOSPC. Each row must meet its own error, or the
        // limit it names was not in force.
        const int watcher = inotify_init1(IN_CLOEXEC);
        if (limit == QLatin1String("max_inotify_instances")) {
            QVERIFY(watcher < 0 && errno == EMFILE);
        } else {
            QVERIFY(watcher >= 0);
            QVERIFY(inotify_add_watch(watcher, "/", IN_MODIFY) < 0 && errno == ENOSPC);
            close(watcher);
        }
    }
#endif
    QTemporaryDir dir;
    const QString path = stockFileInFolder(dir, "data");
    const QString aside = dir.filePath(QStringLiteral("aside.ide"));
    const QString backup = backupPathOf(path);
    const QString record = backup + QStringLiteral(".sha256");
    auto *text1 = child<QLineEdit>(*form, "Text1");
    auto *restore = form->findChild<QAction *>(QStringLiteral("restore"));
    text1->setText(QDir::toNativeSeparators(path));
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QVERIFY(pressAdd());
    QVERIFY(settle());
    QVERIFY(!box(*form, 0)->isEnabled());
    // Both are read while whole, to be written back later, and must not be empty: putting back
    // nothing would otherwise look like a repair.
    const QByteArray copy = readBytes(backup);
    const QByteArray recorded = readBytes(record);
    QVERIFY(!copy.isEmpty() && !recorded.isEmpty());

    // Rewritten in place: the limousine's line is the stock one again.
    QVERIFY(writeBytes(path, copy));
    QTRY_VERIFY_WITH_TIMEOUT(box(*form, 0)->isEnabled(), Soon);

    QVERIFY(QFile::rename(path, aside));
    const QString wayBack = QStringLiteral(
        "Файла default.ide нет, но рядом лежит его копия default.ide.velmora.bak, сделанная "
        "Velmora: «Файл» > «Восстановить исходный файл» вернёт его.");
    QTRY_COMPARE_WITH_TIMEOUT(text1->toolTip(), wayBack, Soon);

    // Each damage takes the promise back; the copy whole again brings it back.
    const QList<std::pair<QString, QByteArray>> damages{{backup, copy.left(copy.size() / 2)},
                                                        {record, QByteArray()}};
    for (const auto &[file, damaged] : damages) {
        // Read afresh for each file just before it is damaged, so the loop puts back exactly what
        // was there.
        const QByteArray whole = readBytes(file);
        QVERIFY(writeBytes(file, damaged));
        QTRY_COMPARE_WITH_TIMEOUT(text1->toolTip(), QString(), Soon);
        QVERIFY(writeBytes(file, whole));
        QTRY_COMPARE_WITH_TIMEOUT(text1->toolTip(), wayBack, Soon);
    }
    QVERIFY(settle());
    QVERIFY(restore->isEnabled());

    // With the file away and now its copy gone, both signs have to give way together: the item
    // greyed and the tooltip empty.
    QVERIFY(QFile::remove(backup));
    QTRY_VERIFY_WITH_TIMEOUT(!restore->isEnabled() && text1->toolTip().isEmpty(), Soon);
}

// A dead driver tells nobody, yet the window sees the file gone, the boxes freed.
void TestForm1::deadDriveIsShownGone()
{
    // The file is reached through a drive with no delay; what is tested is the driver's end and
    // not its pace. The limousine in traffic gives a greyed box that must come free again.
    QTemporaryDir source;
    stockFileIn(source.path(), partlyPatched());
    SlowDrive drive(source.path(), 0);
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(drive.path() + QStringLiteral("/default.ide"));
    // The watch is set up on a thread of its own.
    QTest::qWait(500);
    QVERIFY(settle());
    QVERIFY(!box(*form, 0)->isEnabled() && box(*form, 0)->isChecked());

    // Only the watch's own looks show a dead drive; a loaded machine may make it late.
    drive.killDriver();
    // Allows 30 seconds, three times the usual limit, since no event arrives here and the window
    // has to find out by looking.
    QTRY_VERIFY_WITH_TIMEOUT(box(*form, 0)->isEnabled(), 3 * Soon);
    QVERIFY(settle());
    QVERIFY(!box(*form, 0)->isChecked());
}

// A share another computer writes tells nothing: the window looks again when activated.
void TestForm1::activationLooksAgain()
{
    QTemporaryDir source;
    const QString original = stockFileIn(source.path());
    // The share is kept from caching, so that a later look reads what was written beneath it and
    // not what was read before.
    SlowDrive share(source.path(), 0, QStringLiteral("uncached"));
    if (!share.why.isEmpty())
        QSKIP(qPrintable(share.why));
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(share.path() + QStringLiteral("/default.ide"));
    QTest::qWait(500);
    QVERIFY(settle());
    QVERIFY(box(*form, 4)->isEnabled());

    // A second window of the same program takes the activation away. It has to be waited for: the
    // test below needs the form to be inactive while the file changes.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    // Written beside the share, not through it.
    const QByteArray patched = expectedAfterAdd(stockFixture(), selectionOf({4}));
    QVERIFY(writeBytes(original, patched));
    QTest::qWait(1000);
    QVERIFY(settle());
    // Checks first that the change goes unnoticed. Without this, a window told of the change by
    // the system would pass the test even if activating it did nothing.
    QVERIFY2(box(*form, 4)->isEnabled(), "the change was seen without the window activated");

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Coming back must start the look by itself: the path has not been touched and no key pressed.
    QTRY_VERIFY_WITH_TIMEOUT(!box(*form, 4)->isEnabled(), 10000);
    QVERIFY(settle());
    QVERIFY(box(*form, 4)->isChecked());
}

// Windows -----------------------------------------------------------------

// Windows' VirtualStore copy is what the game reads: it is patched, the real file left alone.
void TestForm1::windowsCopyIsPatched()
{
#ifndef Q_OS_WIN
    QSKIP("VirtualStore is Windows'");
#else
    // Gives the same game's file in two places: real is in the program folder, copy in the
    // VirtualStore. Where the machine cannot offer that, skipReason says why.
    const VirtualStoreGame game(QStringLiteral("Velmora test game"));
    if (!game.skipReason.isEmpty())
        QSKIP(qPrintable(game.skipReason));
    const QString &real = game.real;
    const QString &copy = game.copy;

    form = std::make_unique<Form1>(StartPaths{QDir::toNativeSeparators(real), {}}, noGame);
    form->show();
    QVERIFY(settle());
    QTest::mouseClick(box(*form, 2), Qt::LeftButton);
    const std::optional<ShownBox> shown = pressAdd();

    QVERIFY(shown);
    // The report gains a line that names the copy, since the player typed the real path and would
    // look for the change there.
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n Bus\n") +
                              virtualStoreLine(QDir::toNativeSeparators(copy)));
    QCOMPARE(readBytes(copy), expectedAfterAdd(stockFixture(), selectionOf({2})));
    QCOMPARE(readBytes(real), stockFixture());
    // The backup belongs beside the file that was changed, so it stands by the copy, and the real
    // file's folder gets none.
    QVERIFY(QFileInfo::exists(copy + ".velmora.bak"));
    QVERIFY(!QFileInfo::exists(real + ".velmora.bak"));

    // The restore puts the copy back, and says it was the copy.
    MessageBoxCatcher catcher(true);
    form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
    QVERIFY(settle());
    QCOMPARE(catcher.all.size(), 2);
    QCOMPARE(catcher.all.last().icon, QMessageBox::Information);
    QVERIFY2(catcher.all.last().text.endsWith(QLatin1Char('\n') +
                                              virtualStoreLine(QDir::toNativeSeparators(copy))),
             qPrintable(catcher.all.last().text));
    QCOMPARE(readBytes(copy), stockFixture());
    QCOMPARE(readBytes(real), stockFixture());
#endif
}

// Where the game reads a mod's file via Mod Loader, the start puts it in the box and says why.
void TestForm1::startTakesTheModLoaderFile()
{
    // Builds a small game folder: its own stock file, a mod's file with other content and the
    // loader beside them. The mod's name is in capitals, so the search has to find it whatever the
    // case.
    QTemporaryDir root;
    const QString own = root.filePath(QStringLiteral("VC/data/default.ide"));
    const QString mod = root.filePath(QStringLiteral("VC/modloader/Cars/data/DEFAULT.IDE"));
    for (const QString &file : {own, mod})
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(writeBytes(own, stockFixture()));
    QVERIFY(writeBytes(mod, partlyPatched()));
    QVERIFY(writeBytes(root.filePath(QStringLiteral("VC/modloader.asi")), "MZ"));
    form = std::make_unique<Form1>(
        [own] { return startPaths(FinderInputs{}, QDir::toNativeSeparators(own)); }, noGame);
    QVERIFY(settle());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    // The start was given the game's own path and must put the mod's in its place, spelled as it
    // is on disk.
    QCOMPARE(text1->text(), QDir::toNativeSeparators(mod));
    QCOMPARE(text1->toolTip(),
             QStringLiteral("Mod Loader: игра читает этот файл вместо data\\default.ide."));
    QVERIFY(!box(*form, 0)->isEnabled()); // the mod's file's limousine, in traffic

    text1->setText(root.filePath(QStringLiteral("nothing/default.ide")));
    QVERIFY(settle());
    QCOMPARE(text1->toolTip(), QString());
    // The hint belongs to the mod's path and not to the start: typed over with the game's own file
    // it stays away, and the limousine's box follows that stock file.
    text1->setText(QDir::toNativeSeparators(own));
    QVERIFY(settle());
    QCOMPARE(text1->toolTip(), QString());
    QVERIFY(box(*form, 0)->isEnabled());
}

// Mod Loader loads nothing on Steam's exe: the game's own file, and why not the mod's.
void TestForm1::startKeepsTheGamesFileWhereModLoaderDoesNotRun()
{
    QTemporaryDir root;
    const QString own = root.filePath(QStringLiteral("VC/data/default.ide"));
    const QString mod = root.filePath(QStringLiteral("VC/modloader/Cars/data/default.ide"));
    for (const QString &file : {own, mod})
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(writeBytes(own, stockFixture()));
    QVERIFY(writeBytes(mod, partlyPatched()));
    QVERIFY(writeBytes(root.filePath(QStringLiteral("VC/modloader.asi")), "MZ"));
    // The same folder as in startTakesTheModLoaderFile but for this one file. The program's header
    // alone must turn the choice round, from the mod's file to the game's.
    QVERIFY(writeBytes(root.filePath(QStringLiteral("VC/gta-vc.exe")), gameExeHeader(0xA402ED)));
    form = std::make_unique<Form1>(
        [own] { return startPaths(FinderInputs{}, QDir::toNativeSeparators(own)); }, noGame);
    QVERIFY(settle());

    auto *text1 = child<QLineEdit>(*form, "Text1");
    QCOMPARE(text1->text(), QDir::toNativeSeparators(own));
    QCOMPARE(text1->toolTip(), QStringLiteral("Mod Loader не работает с этой версией игры (нужна "
                                              "версия 1.0): игра читает этот файл."));
    QVERIFY(box(*form, 0)->isEnabled()); // the game's own limousine, not the mod's
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    const std::optional<ShownBox> shown = pressAdd();
    QVERIFY(shown);
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\nStretch"));
    QCOMPARE(readBytes(own), expectedAfterAdd(stockFixture(), selectionOf({0})));
    // The Add went to the game's own file, as the line above shows, and the mod's file keeps its
    // bytes.
    QCOMPARE(readBytes(mod), partlyPatched());
}

void TestForm1::definitiveEditionIsSaid_data()
{
    // The three places a player might name: the folder, some file of the game, and a file of the
    // right name. The last is the hard one, as it exists and would otherwise be patched.
    QTest::addColumn<QString>("typed"); // under the Definitive Edition's folder

    QTest::newRow("its folder") << QString();
    QTest::newRow("a file in it") << "gameface/content/paks/cars.pak";
    QTest::newRow("a default.ide in it") << "data/default.ide";
}

// At the Definitive Edition, the box says so, the boxes show nothing, an Add changes nothing.
void TestForm1::definitiveEditionIsSaid()
{
    QFETCH(QString, typed);

    QTemporaryDir root;
    const QString game = root.filePath(QStringLiteral("GTA Vice City - Definitive Edition"));
    // In the case Windows does not mind, Linux does.
    for (const char *file :
         {"gameface/binaries/win64/vicecity.exe", "gameface/content/paks/cars.pak"}) {
        QVERIFY(QDir().mkpath(QFileInfo(game + '/' + file).absolutePath()));
        QVERIFY(writeBytes(game + '/' + file, "MZ"));
    }
    QVERIFY(QDir().mkpath(game + QStringLiteral("/data")));
    stockFileIn(game + QStringLiteral("/data"));
    // The whole tree with its contents, compared at the end. It also shows that the refused Add
    // left no backup or other file behind.
    const QMap<QString, QByteArray> before = snapshotOf(root.path());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(QDir::toNativeSeparators(typed.isEmpty() ? game : game + '/' + typed));
    QVERIFY(settle());

    QCOMPARE(text1->toolTip(), QStringLiteral("Это GTA: Vice City – Definitive Edition: машины в "
                                              "ней хранятся не в файле default.ide, и Velmora её "
                                              "не меняет."));
    // The boxes stay free even though the last row's file could be read: the window shows nothing
    // about a file that it will not change.
    for (int i = 0; i < int(VehicleCount); ++i) {
        QVERIFY(box(*form, i)->isEnabled());
        QCOMPARE(box(*form, i)->toolTip(), QString());
    }
    QVERIFY(!form->findChild<QAction *>(QStringLiteral("restore"))->isEnabled());
    QTest::mouseClick(box(*form, 3), Qt::LeftButton);
    const std::optional<ShownBox> shown = pressAdd();
    QVERIFY(shown);
    QCOMPARE(shown->text, QStringLiteral("Ошибка! Это GTA: Vice City – Definitive Edition: машины "
                                         "в ней хранятся не в файле default.ide, и Velmora её не "
                                         "меняет."));
    QCOMPARE(shown->icon, QMessageBox::Critical);
    QCOMPARE(snapshotOf(root.path()), before);

    // Another path, and the hint goes.
    text1->setText(root.filePath(QStringLiteral("elsewhere/default.ide")));
    QVERIFY(settle());
    QCOMPARE(text1->toolTip(), QString());
}

// With two mods merged over the file, the report ends with the mod whose line the game takes.
void TestForm1::reportNamesTheModLoaderFiles()
{
    // Two mods, each with one vehicle: Cars has the bus, Trucks the limousine. Here the loader
    // stands in the scripts folder, not beside the game as in the other tests.
    QTemporaryDir dir;
    const QString own = stockFileInFolder(dir, "VC/data");
    const QString cars = dir.filePath(QStringLiteral("VC/modloader/Cars/default.ide"));
    const QString trucks = dir.filePath(QStringLiteral("VC/modloader/Trucks/data/default.ide"));
    // Taken from the fixture without their line breaks, which is why the CR LF is added when the
    // mods' files are put together.
    const QByteArray bus = stockLine(stockFixture(), vehicleEntry(2));
    const QByteArray limousine = stockLine(stockFixture(), vehicleEntry(0));
    const QString asi = dir.filePath(QStringLiteral("VC/scripts/modloader.asi"));
    for (const QString &file : {cars, trucks, asi})
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(writeBytes(cars, "cars\r\n" + bus + "\r\nend\r\n"));
    QVERIFY(writeBytes(trucks, "cars\r\n" + limousine + "\r\nend\r\n"));
    QVERIFY(writeBytes(asi, "MZ"));
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(QDir::toNativeSeparators(own));
    QVERIFY(settle());

    QTest::mouseClick(box(*form, 2), Qt::LeftButton);
    const std::optional<ShownBox> shown = pressAdd();

    QVERIFY(shown);
    // The bus was added, so only the file holding the bus is named. Trucks must not appear: its
    // limousine was not part of this Add.
    const QString report = QStringLiteral("В игру успешно добавлены :\n Bus\n\n"
                                          "Mod Loader: в игре эти машины возьмутся из %1.")
                               .arg(QDir::toNativeSeparators(cars));
    QCOMPARE(shown->text, report);
    // The line is still written to the file the player named, whatever the loader will take in its
    // place.
    QCOMPARE(readBytes(own), expectedAfterAdd(stockFixture(), selectionOf({2})));
}

// The language --------------------------------------------------------------

namespace {

// The states that switchesToEnglishAndBack puts the window in, picked so that each shows texts the
// others do not. They travel through the test table as int, so that the type need not be made
// known to Qt.
enum class WindowState { StockFile, PartlyPatched, NoGame, GoneFile, Searching };

} // namespace

void TestForm1::switchesToEnglishAndBack_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("a stock file") << int(WindowState::StockFile);
    QTest::newRow("boxes with their tooltips") << int(WindowState::PartlyPatched);
    QTest::newRow("no game found") << int(WindowState::NoGame);
    QTest::newRow("a gone file's way back") << int(WindowState::GoneFile);
    QTest::newRow("while the search lasts") << int(WindowState::Searching);
}

// At once for every text, back byte for byte, and kept for the next start.
void TestForm1::switchesToEnglishAndBack()
{
    // Brings the window into the row's state, records its texts, switches to English and back, and
    // compares. Most of the work is in textsOf(): what it does not collect is not tested.
    QFETCH(int, state);

    QTemporaryDir dir;
    const QString stock = stockFileIn(dir.path());
    switch (WindowState(state)) {
    case WindowState::StockFile:
        child<QLineEdit>(*form, "Text1")->setText(stock);
        break;
    case WindowState::PartlyPatched:
        QVERIFY(writeBytes(stock, partlyPatched()));
        child<QLineEdit>(*form, "Text1")->setText(stock);
        break;
    case WindowState::NoGame:
        form = std::make_unique<Form1>(StartPaths{defaultDefinitionsPath(), {}, false}, noGame);
        break;
    case WindowState::GoneFile:
        // The copy is written before the file is removed and only then is the path named, so that
        // the first look already finds a file gone with its copy beside it.
        QVERIFY(writeBytes(backupPathOf(stock), stockFixture()));
        QVERIFY(QFile::remove(stock));
        child<QLineEdit>(*form, "Text1")->setText(stock);
        break;
    case WindowState::Searching:
        form = std::make_unique<Form1>(
            [stock] {
                QThread::msleep(1500);
                return StartPaths{stock, {}};
            },
            noGame);
        break;
    }
    // The searching row must not wait here: settling would let the search end, and the placeholder
    // it is about would be gone.
    if (WindowState(state) != WindowState::Searching)
        QVERIFY(settle());
    form->show();
    const QMap<QString, QString> russian = textsOf(*form);
    QVERIFY(cyrillicIn(russian).size() > 0);
    // These checks make sure that the state was really reached. Without them a row whose tooltip
    // or placeholder never came would compare two maps that both lack it, and pass.
    if (WindowState(state) == WindowState::PartlyPatched)
        QVERIFY(russian.contains(QStringLiteral("Check3_7.toolTip")));
    if (WindowState(state) == WindowState::Searching)
        QVERIFY(russian.contains(QStringLiteral("Text1.placeholder")));
    if (WindowState(state) == WindowState::NoGame || WindowState(state) == WindowState::GoneFile)
        QVERIFY(russian.contains(QStringLiteral("Text1.toolTip")));

    auto *english = form->findChild<QAction *>(QStringLiteral("english"));
    auto *russianItem = form->findChild<QAction *>(QStringLiteral("russian"));
    QVERIFY(english && russianItem);
    QVERIFY(russianItem->isChecked() && !english->isChecked());
    english->trigger();
    QTRY_COMPARE(child<QPushButton>(*form, "Command2")->text(), QStringLiteral("Add"));
    const QMap<QString, QString> shown = textsOf(*form);
    // The same keys on both sides: no text may be lost or gained by the switch. That none is left
    // in Russian is the next line's business.
    QCOMPARE(shown.keys(), russian.keys());
    QVERIFY2(cyrillicIn(shown).isEmpty(), qPrintable(cyrillicIn(shown).join(u'\n')));
    QCOMPARE(shown.value(QStringLiteral("Command2.text")), QStringLiteral("Add"));
    QVERIFY(english->isChecked() && !russianItem->isChecked());
    QCOMPARE(savedLanguage(), Language::English);
    // The language menu reads the same in both, so that either finds it.
    auto *languages = form->findChild<QMenu *>(QStringLiteral("language"));
    QVERIFY(languages);
    QCOMPARE(languages->title(), QStringLiteral("Язык / Language"));
    QCOMPARE(russianItem->text(), QStringLiteral("Русский"));
    QCOMPARE(english->text(), QStringLiteral("English"));

    russianItem->trigger();
    // The whole map equals the one from before, tooltips and placeholder included, so texts
    // already on show are put back and not only those fetched later.
    QTRY_COMPARE(textsOf(*form), russian);
    QVERIFY(russianItem->isChecked() && !english->isChecked());
    QCOMPARE(savedLanguage(), Language::Russian);
    // Lets a search still running come to its end before the temporary folder goes with this
    // function.
    QVERIFY(settle());
}

void TestForm1::choiceIsKeptForTheNextStart_data()
{
    QTest::addColumn<QStringList>("chosen"); // in turn, in the menu
    QTest::addColumn<QString>("addCaption"); // at the next start
    QTest::newRow("nothing chosen") << QStringList() << QStringLiteral("Добавить");
    QTest::newRow("English") << QStringList{"english"} << QStringLiteral("Add");
    QTest::newRow("English, then Russian")
        << QStringList{"english", "russian"} << QStringLiteral("Добавить");
}

// A next start (a process of its own on the same settings) speaks the last choice.
void TestForm1::choiceIsKeptForTheNextStart()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, addCaption);

    // Clears what earlier tests chose. They share the one settings file, and the row with nothing
    // chosen needs it without a language.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"),
              QStringLiteral("Velmora"))
        .clear();
    for (const QString &item : chosen)
        form->findChild<QAction *>(item)->trigger();
    QProcess child;
    // The child gets the folder as an argument because the settings path set in initTestCase()
    // holds for this process only.
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-window-child"),
                {QStringLiteral("saved"), settingsFolder.path()});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QString shown;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // 11 is the length of "addCaption " with its space; the caption is all that follows, less
        // the line's end. If no such line comes, shown stays empty and the comparison fails.
        if (line.startsWith("addCaption "))
            shown = QString::fromUtf8(line.mid(11).trimmed());
    }
    QCOMPARE(shown, addCaption);
}

namespace {

// What boxesAndDialogsFollow opens in each row: three boxes of the window's, a question, the file
// dialog and a menu made by Qt. Passed as int, like WindowState.
enum class Shown { Help, About, FailedAdd, Question, OpenDialog, PathBoxMenu };

// Title, labels, buttons and list headers.
QStringList textsOfDialog(const QWidget &dialog)
{
    // Collects texts by the kind of widget, at any depth, so the dialog need not be on the screen.
    // The order is the same for two dialogs built alike, which lets lists be compared before and
    // after a switch.
    QStringList texts{dialog.windowTitle()};
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        texts << button->text() << button->toolTip();
    for (const QHeaderView *header : dialog.findChildren<QHeaderView *>()) {
        // A header without a model has no texts to give; the condition is asked first, so the
        // count is not read through a null pointer.
        for (int i = 0; header->model() && i < header->model()->columnCount(); ++i)
            texts << header->model()->headerData(i, header->orientation()).toString();
    }
    // Widgets without a text or tooltip leave empty entries, which say nothing about the language.
    texts.removeAll(QString());
    return texts;
}

} // namespace

void TestForm1::boxesAndDialogsFollow_data()
{
    QTest::addColumn<int>("shown");
    QTest::newRow("Help") << int(Shown::Help);
    QTest::newRow("About") << int(Shown::About);
    QTest::newRow("a failed Add") << int(Shown::FailedAdd);
    QTest::newRow("the restore's question") << int(Shown::Question);
    QTest::newRow("the open dialog") << int(Shown::OpenDialog);
    QTest::newRow("Qt's own menu of the path box") << int(Shown::PathBoxMenu);
}

// What opens after a switch speaks its language, Qt's texts too; after the switch back, Russian.
void TestForm1::boxesAndDialogsFollow()
{
    QFETCH(int, shown);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    // Only the question needs a file prepared: with a stock copy beside it there is something to
    // restore and the item can be triggered.
    if (Shown(shown) == Shown::Question) {
        QVERIFY(writeBytes(backupPathOf(path), stockFixture()));
        text1->setText(path);
        QVERIFY(settle());
    }
    // Called three times: in Russian, in English and in Russian again. Each call therefore has to
    // leave the window as it found it. An empty list stands for failure, when the window did not
    // become active or idle or no box came.
    const auto texts = [&]() -> QStringList {
        // Offscreen a closed box leaves no window active; activated, it looks again and greys
        // the restore meanwhile.
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()) || !settle())
            return {};
        text1->setFocus();
        MessageBoxCatcher catcher;
        switch (Shown(shown)) {
        case Shown::Help:
            QTest::keyClick(text1, Qt::Key_F1);
            break;
        case Shown::About:
            QTest::keyClick(text1, Qt::Key_F2);
            break;
        case Shown::FailedAdd:
            text1->setText(dir.filePath(QStringLiteral("nothing/default.ide")));
            QTest::mouseClick(box(*form, 0), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(*form, "Command2"), Qt::LeftButton);
            // Unticked at once, as the click in the next call would otherwise take the tick off
            // instead of setting it.
            box(*form, 0)->setChecked(false);
            break;
        case Shown::Question:
            form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
            break;
        case Shown::OpenDialog:
            // Returns straight away: the dialog is built and read, not shown, so there is no box
            // for the catcher. The path box's menu below is handled the same way.
            return textsOfDialog(*CommonDialog::createDialog(form.get(), QString(), dir.path()));
        case Shown::PathBoxMenu: {
            const std::unique_ptr<QMenu> menu(text1->createStandardContextMenu());
            QStringList items;
            for (const QAction *action : menu->actions())
                items << action->text();
            items.removeAll(QString());
            return items;
        }
        }
        if (!settle() || !catcher.shown)
            return {};
        return QStringList{catcher.shown->title, catcher.shown->text} + catcher.shown->buttonTexts;
    };

    const QStringList russian = texts();
    QVERIFY(!russian.isEmpty());
    // Checks the method before the result: if the texts held no Cyrillic to begin with, finding
    // none after the switch would prove nothing.
    QVERIFY(!cyrillicIn({{QString(), russian.join(u'\n')}}).isEmpty());
    form->findChild<QAction *>(QStringLiteral("english"))->trigger();
    QTRY_COMPARE(child<QPushButton>(*form, "Command2")->text(), QStringLiteral("Add"));
    const QStringList english = texts();
    // As many texts as before, so that none can pass the check for Cyrillic by having vanished.
    QCOMPARE(english.size(), russian.size());
    for (const QString &text : english)
        QVERIFY2(!hasCyrillic(text), qPrintable(text));
    form->findChild<QAction *>(QStringLiteral("russian"))->trigger();
    QTRY_COMPARE(child<QPushButton>(*form, "Command2")->text(), QStringLiteral("Добавить"));
    QCOMPARE(texts(), russian);
}

void TestForm1::pathShowsFromItsStart_data()
{
    QTest::addColumn<bool>("bySearch");
    QTest::addColumn<bool>("browsed");
    QTest::newRow("given at start") << false << false;
    QTest::newRow("found by the search") << true << false;
    QTest::newRow("chosen with Browse") << false << true;
}

// A long path shows from its drive and first folders, not only its file's name.
void TestForm1::pathShowsFromItsStart()
{
    // The path reaches the box in one of three ways, and each must leave the view at its
    // beginning. A line edit left to itself puts the cursor at the end of a new text and scrolls
    // there.
    QFETCH(bool, bySearch);
    QFETCH(bool, browsed);

    QTemporaryDir dir;
    // Long on purpose, as the folders of a real installation are, so that it cannot fit in the
    // box.
    const QString folders = QStringLiteral(
        "Steam Library/steamapps/common/Grand Theft Auto Vice City/Some Mods/Pack/data");
    QVERIFY(QDir(dir.path()).mkpath(folders));
    const QString path = QDir::toNativeSeparators(stockFileIn(dir.filePath(folders)));
    if (browsed) {
        form->setCommonDialog(std::make_unique<ScriptedDialog>(path));
        QTest::mouseClick(child<QPushButton>(*form, "Command1"), Qt::LeftButton);
    } else {
        form = bySearch ? std::make_unique<Form1>(
                              [path] {
                                  return StartPaths{path, {}};
                              },
                              noGame)
                        : std::make_unique<Form1>(StartPaths{path, {}}, noGame);
        form->show();
    }
    QVERIFY(settle());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    QCOMPARE(text1->text(), path);
    // Makes sure that the path is in fact wider than the box. In a box that held all of it, the
    // start would be in view wherever the cursor stood.
    QVERIFY(QFontMetrics(text1->font()).horizontalAdvance(path) > text1->width());
    QCOMPARE(text1->cursorPosition(), 0);
    // What the box draws: its start, where the path's first characters stand.
    QVERIFY(text1->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < text1->width() / 4);
}

// Supplies main(): it makes the QApplication that initTestCase() sets up, runs the slots and
// returns the number of failures. The moc file has to be included here because the class with
// Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
