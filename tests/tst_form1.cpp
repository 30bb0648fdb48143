#include "addmessages.h"
#include "application.h"
#include "commondialog.h"
#include "fixture.h"
#include "form1.h"
#include "gameprocess.h"
#include "infoboxes.h"
#include "messagebox.h"
#include "vehicletexts.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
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
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <optional>

using namespace velmora;
using namespace velmora::testing;

namespace {

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    int shownLines = 0; // as laid out on screen, wrapping included
    bool whole = false; // every line of it inside the box, and the box on the screen
    QString copied;     // what Ctrl+C put on the clipboard, where asked for
};

constexpr QChar ZeroWidthSpace(0x200B);

// Waits for modal message boxes, notes what each shows and presses its OK
// button, as the user would; a question gets the answer set here.
class MessageBoxCatcher : public QObject {
public:
    explicit MessageBoxCatcher(bool answerYes = false, bool copy = false)
        : answerYes(answerYes), copy(copy)
    {
        connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start(10);
    }

    std::optional<ShownBox> shown; // the first
    QList<ShownBox> all;

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == handled)
            return;
        handled = box;
        // The text as the player reads it: the break points a long path may
        // wrap at are not to be seen.
        ShownBox seen{box->windowTitle(), box->text().remove(ZeroWidthSpace), box->icon(),
                      int(box->buttons().size())};
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            seen.shownLines = label->height() / QFontMetrics(label->font()).lineSpacing();
            const QRect inBox(label->mapTo(box, QPoint()), label->size());
            seen.whole = box->rect().contains(inBox) &&
                         label->heightForWidth(label->width()) <= label->height() &&
                         label->minimumSizeHint().width() <= label->width() &&
                         box->screen()->availableGeometry().contains(box->frameGeometry());
        }
        if (copy) {
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            seen.copied = QGuiApplication::clipboard()->text();
        }
        all << seen;
        if (!shown)
            shown = seen;
        QAbstractButton *press = box->button(QMessageBox::Ok);
        if (!press)
            press = box->button(answerYes ? QMessageBox::Yes : QMessageBox::No);
        if (press)
            QTest::mouseClick(press, Qt::LeftButton);
        else
            box->reject();
    }

    bool answerYes;
    bool copy;
    QPointer<QMessageBox> handled;
    QTimer timer;
};

// Stands in for the user at the open-file dialog.
class ScriptedDialog : public CommonDialog {
public:
    explicit ScriptedDialog(QString answer) : answer(std::move(answer)) {}
    QString showOpen(QWidget *, const QString &currentPath, const QString &fallback) override
    {
        ++shown;
        startPath = currentPath;
        fallbackFolder = fallback;
        return answer;
    }
    QString answer;
    int shown = 0;
    QString startPath;
    QString fallbackFolder;
};

template <typename T> T *child(const QWidget &form, const QString &name)
{
    T *widget = form.findChild<T *>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

QCheckBox *box(const QWidget &form, int index)
{
    return child<QCheckBox>(form, QStringLiteral("Check3_%1").arg(index));
}

// Beats on the window's thread every 20 ms and keeps the longest time
// between two beats: how long the window once took to answer.
class Heartbeat : public QObject {
public:
    Heartbeat()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        timer.start(20);
    }
    qint64 longestGap() const { return std::max(longest, clock.elapsed() - last); }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

// Notes whether a control was ever greyed while it watched.
class GreyWatch : public QObject {
public:
    explicit GreyWatch(QWidget *control) { control->installEventFilter(this); }
    bool greyed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget *>(watched)->isEnabled())
            greyed = true;
        return false;
    }
};

// A folder mirrored through a FUSE file system whose every call takes 0.4 s
// (support/slowfs.py), as a network share or a failing stick does. why says
// what this system lacks where it could not be mounted.
class SlowDrive {
public:
    explicit SlowDrive(const QString &source)
    {
#ifndef Q_OS_LINUX
        Q_UNUSED(source);
        why = QStringLiteral("the slow drive is a FUSE file system, Linux's");
#else
        const QString script = QFINDTESTDATA("support/slowfs.py");
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            why = QStringLiteral("no /dev/fuse here");
        else if (QStandardPaths::findExecutable(QStringLiteral("fusermount")).isEmpty() &&
                 QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty())
            why = QStringLiteral("no fusermount here (Debian's fuse3)");
        else if (script.isEmpty())
            why = QStringLiteral("support/slowfs.py is not beside the test's source");
        if (!why.isEmpty())
            return;
        // Debian's Python, which python3-fusepy goes with.
        fs.start(QStringLiteral("/usr/bin/python3"), {script, source, mountPoint.path()});
        if (!QTest::qWaitFor([this] { return mounted() || fs.state() == QProcess::NotRunning; },
                             10000) ||
            !mounted())
            why = QStringLiteral("slowfs.py did not mount (python3-fusepy missing?): ") +
                  QString::fromLocal8Bit(fs.readAllStandardError());
#endif
    }
    ~SlowDrive()
    {
        if (mounted())
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint.path()});
        if (fs.state() != QProcess::NotRunning && !fs.waitForFinished(5000))
            fs.kill();
        fs.waitForFinished();
    }
    QString path() const
    {
        return mountPoint.path();
    }

    QString why;

private:
    bool mounted() const
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!mounts.open(QIODevice::ReadOnly))
            return false;
        const QByteArray point = ' ' + QFile::encodeName(mountPoint.path()) + ' ';
        return mounts.readAll().contains(point);
    }

    QTemporaryDir mountPoint;
    QProcess fs;
};

// Another Velmora's Add (support/addchild.cpp) that holds the file's lock,
// or merely runs under the name given, until released.
class OtherAdd {
public:
    explicit OtherAdd(const QString &path, Selection selected, const QString &program = {})
    {
        child.start(program.isEmpty() ? addChildProgram() : program,
                    addChildArguments(path, selected, {QStringLiteral("--pause-before-replace")}));
        paused = child.waitForStarted() && child.waitForReadyRead(30000) &&
                 child.readLine().trimmed() == "paused";
    }
    ~OtherAdd()
    {
        if (child.state() != QProcess::NotRunning && !release())
            child.kill();
        child.waitForFinished();
    }
    bool release()
    {
        child.write("\n");
        return child.waitForFinished(30000) && child.exitCode() == 0;
    }

    bool paused = false;

private:
    QProcess child;
};

QtMessageHandler testHandler = nullptr;

// Qt's offscreen platform says so for every message box, whose size is
// fixed: nothing of ours, and it would drown what is.
void withoutOffscreenSizeHints(QtMsgType type, const QMessageLogContext &context,
                               const QString &message)
{
    if (type == QtWarningMsg &&
        message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    testHandler(type, context, message);
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startState();
    void layout_data();
    void layout();
    void fixedSizeAndCentred();
    void tabOrder();
    void infoBoxesFromAnywhere_data();
    void infoBoxesFromAnywhere();
    void addGreysOutTheAppliedBoxes();
    void failedAddChangesNoBox_data();
    void failedAddChangesNoBox();
    void addUsesTheTypedPath();
    void browse_data();
    void browse();
    void fileDialogListsOnlyTheDefinitionsFile();
    void controlsHaveAccessibleNames_data();
    void controlsHaveAccessibleNames();
    void pastedPathSpellings_data();
    void pastedPathSpellings();
    void droppedFileGivesItsPath();
    void browseStartsWhereTheFileIs_data();
    void browseStartsWhereTheFileIs();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void qtTextsAreRussian();
    void versionComesFromTheBuild();
    void startsWithWhatTheFileHolds();
    void changeOfFileFreesTheBoxes();
    void looksOnlyOnceTypingPauses();
    void browseFallsBackOnTheGamesFolder();
    void restoreMenuFollowsTheFile();
    void restoreAsksThenPutsTheLinesBack_data();
    void restoreAsksThenPutsTheLinesBack();
    void goneFileIsBroughtBack();
    void windowsCopyIsPatched();
    void startFillsTheBoxOnce_data();
    void startFillsTheBoxOnce();
    void noGameIsSaid_data();
    void noGameIsSaid();
    void longReportLinesShowWhole();
    void reportSaysTheGameRuns_data();
    void reportSaysTheGameRuns();
    void answersWhileAnotherHoldsTheLock_data();
    void answersWhileAnotherHoldsTheLock();
    void closingWaitsForTheWrite();
    void answersOnASlowDrive_data();
    void answersOnASlowDrive();
    void staleLookIsNeverShown();

private:
    // Presses Add and returns the box it showed, closed as the user would,
    // once all it started is over.
    std::optional<ShownBox> pressAdd();
    // Waits until the window has done all it was doing.
    bool settle();

    std::unique_ptr<Form1> form;
};

void TestForm1::initTestCase()
{
    testHandler = qInstallMessageHandler(withoutOffscreenSizeHints);
    QVERIFY(setUpApplication(*qApp));
    // The windows of the tests come and go: none of them ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestForm1::init()
{
    // The default path, as where no game is found: the tests never look at
    // this machine's games.
    form = std::make_unique<Form1>(StartPaths{defaultDefinitionsPath(), {}});
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QVERIFY(settle());
}

std::optional<ShownBox> TestForm1::pressAdd()
{
    MessageBoxCatcher catcher;
    QTest::mouseClick(child<QPushButton>(*form, "Command2"), Qt::LeftButton);
    if (!settle())
        return std::nullopt;
    return catcher.shown;
}

bool TestForm1::settle()
{
    return form->waitUntilIdle(std::chrono::seconds(120));
}

void TestForm1::cleanup()
{
    form.reset();
}

void TestForm1::startState()
{
    auto *path = child<QLineEdit>(*form, "Text1");
    QCOMPARE(path->text(), QStringLiteral("C:\\Program Files\\GTA - Vice City\\data\\default.ide"));
    QCOMPARE(QApplication::focusWidget(), path);
    QCOMPARE(form->windowTitle(), QStringLiteral("Velmora"));
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(box(*form, i)->text(), captionOf(vehicleEntry(std::size_t(i))));
        QVERIFY(!box(*form, i)->isChecked());
        QVERIFY(box(*form, i)->isEnabled());
    }
    QVERIFY(!child<QLabel>(*form, "Image1")->pixmap().isNull());
    QVERIFY(!form->windowIcon().isNull());
    // Sharp at any scaling: each size's own picture is compiled in and
    // decodes to that size, and the icon shows it as it is, not one scaled
    // from another size. The window system is offered the sizes up to 64
    // (X11 takes every size offered at start); 256 is drawn when asked for.
    const QIcon icon = form->windowIcon();
    const auto premultiplied = QImage::Format_ARGB32_Premultiplied; // as a pixmap holds it
    for (int size : {16, 24, 32, 48, 64, 256}) {
        const QString name = QStringLiteral(":/velmora/icons/velmora-%1.png").arg(size);
        const QImage picture(name);
        QVERIFY2(!picture.isNull(), qPrintable(name + QStringLiteral(" is not in the resources")));
        QCOMPARE(picture.size(), QSize(size, size));
        QCOMPARE(icon.availableSizes().contains(QSize(size, size)), size <= 64);
        const QImage shown = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(shown.convertToFormat(premultiplied), picture.convertToFormat(premultiplied));
    }
    // Between sizes, the next larger picture scaled down, never one scaled up.
    const QPixmap largest(QStringLiteral(":/velmora/icons/velmora-256.png"));
    QCOMPARE(icon.pixmap(QSize(128, 128)).toImage().convertToFormat(premultiplied),
             largest.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 .toImage()
                 .convertToFormat(premultiplied));
}

void TestForm1::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<bool>("bold");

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
    row("Check3_6", {360, 6000, 3375, 315}, QStringLiteral("Развозчик пиццы  (Pizza boy)"), 9.75,
        true);
    row("Check3_7", {360, 6360, 3375, 315}, QStringLiteral("Джип ФБР (FBI rancher)"), 9.75, true);
    row("Image1", {225, 300, 7095, 2295}, QString(), 0, false);
}

void TestForm1::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(qreal, pointSize);
    QFETCH(bool, bold);

    const QWidget *widget = child<QWidget>(*form, name);
    const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    QCOMPARE(widget->geometry(), pixels);
    QCOMPARE(widget->parentWidget(), form->centralWidget());
    if (!text.isEmpty())
        QCOMPARE(widget->property("text").toString(), text);
    if (pointSize > 0) {
        QCOMPARE(widget->font().pointSizeF(), pointSize);
        QCOMPARE(widget->font().bold(), bold);
        QVERIFY(widget->font().families().startsWith(QStringLiteral("Arial")));
        QVERIFY2(QFontMetrics(widget->font()).inFont(QChar(0x0416)), "the font lacks Cyrillic");
    }
}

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

    const QRectF window = form->geometry().toRectF();
    const QRectF screen = form->screen()->availableGeometry().toRectF();
    QVERIFY2(qAbs(window.center().x() - screen.center().x()) <= 1 &&
                 qAbs(window.center().y() - screen.center().y()) <= 1,
             "the window is not centred");

    form->resize(800, 700);
    QCOMPARE(form->centralWidget()->size(), QSize(499, 493));
}

void TestForm1::tabOrder()
{
    const QStringList expected{"Text1",    "Command1", "Check3_0", "Command2",
                               "Check3_1", "Check3_2", "Check3_3", "Check3_4",
                               "Check3_5", "Check3_6", "Check3_7", "Text1"};
    child<QLineEdit>(*form, "Text1")->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
}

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
    box(*form, 3)->setChecked(true);

    MessageBoxCatcher catcher;
    QTest::keyClick(focused, Qt::Key(key));

    QVERIFY(catcher.shown);
    QCOMPARE(catcher.shown->title, title);
    QCOMPARE(catcher.shown->text, title == helpTitle() ? helpText() : aboutText());
    QCOMPARE(catcher.shown->text.split('\n').size(), lines);
    QCOMPARE(catcher.shown->shownLines, lines);
    QCOMPARE(catcher.shown->icon, QMessageBox::Information);
    QCOMPARE(catcher.shown->buttons, 1);
    // Nothing changes behind an info box.
    QCOMPARE(child<QLineEdit>(*form, "Text1")->text(), defaultDefinitionsPath());
    QVERIFY(box(*form, 3)->isChecked() && box(*form, 3)->isEnabled());
}

void TestForm1::addGreysOutTheAppliedBoxes()
{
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

    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QVERIFY(box(*form, 0)->isChecked());

    // The greyed boxes still count; a second Add adds only the new vehicle.
    QTest::mouseClick(box(*form, 7), Qt::LeftButton);
    const std::optional<ShownBox> again = pressAdd();
    QVERIFY(again);
    QCOMPARE(again->text, QStringLiteral("В игру успешно добавлены :\nStretch Bus Fbi Rancher"));
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2, 7})));
}

void TestForm1::failedAddChangesNoBox_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    QByteArray broken = stockFixture();
    broken.replace("\n161,", "\n161,,");
    QTest::newRow("no file") << QByteArray() << QStringLiteral("Ошибка! Файл не найден! ");
    QTest::newRow("Bus line not stock")
        << broken
        << QStringLiteral(
               "Ошибка! Строка машины Bus в файле отличается от стандартной.\nФайл не изменён.");
}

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
    text1->selectAll();
    QTest::keyClick(text1, Qt::Key_Delete);
    QTest::keyClicks(text1, path);
    QTest::mouseClick(box(*form, 4), Qt::LeftButton);

    const std::optional<ShownBox> shown = pressAdd();
    QVERIFY(shown);
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n\nAmbulance"));
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({4})));

    text1->clear();
    const std::optional<ShownBox> afterClear = pressAdd();
    QVERIFY(afterClear);
    QCOMPARE(afterClear->text, QStringLiteral("Ошибка! Файл не найден! "));
}

void TestForm1::browse_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("file chosen") << false;
    QTest::newRow("cancelled") << true;
}

void TestForm1::browse()
{
    QFETCH(bool, cancel);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto dialog = std::make_unique<ScriptedDialog>(cancel ? QString() : path);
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
    QCOMPARE(shown->icon, cancel ? QMessageBox::Critical : QMessageBox::Information);
    QCOMPARE(readBytes(path) == stockFixture(), cancel);
}

void TestForm1::fileDialogListsOnlyTheDefinitionsFile()
{
    QTemporaryDir dir;
    // Each spelling of the name in a folder of its own: on a file system that
    // ignores case (Windows) they would be one file.
    const QStringList spellings{"default.ide", "Default.ide", "DEFAULT.IDE"};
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

    auto *model = dialog->findChild<QFileSystemModel *>();
    QVERIFY(model);
    auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    QVERIFY(list);
    dialog->show();
    for (const QString &name : spellings) {
        dialog->setDirectory(folderOf(name));
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 1);
        QCOMPARE(list->model()->index(0, 0, list->rootIndex()).data().toString(), name);
    }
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

void TestForm1::controlsHaveAccessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, spoken);

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(child<QWidget>(*form, name));
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), spoken);
}

// How a path reaches the box: typed, pasted from Explorer's "Copy as path",
// copied with a stray space or line break, or as a file manager's URL.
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

void TestForm1::pastedPathSpellings()
{
    QFETCH(QString, spelling);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("GTA Vice City/data"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = stockFileIn(folder);
    QString typed = spelling.arg(QDir::toNativeSeparators(path));
    if (spelling.startsWith(QLatin1String("file:")))
        typed = QUrl::fromLocalFile(path).toString();
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(typed);
    const QString shownBefore = text1->text();
    QTest::mouseClick(box(*form, 1), Qt::LeftButton);

    const std::optional<ShownBox> shown = pressAdd();

    QVERIFY(shown);
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n Patriot"));
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({1})));
    QCOMPARE(text1->text(), shownBefore);
}

void TestForm1::droppedFileGivesItsPath()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = text1->rect().center();

    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text1, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text1, &drop);

    QVERIFY(drop.isAccepted());
    QCOMPARE(text1->text(), QDir::toNativeSeparators(path));
}

void TestForm1::browseStartsWhereTheFileIs_data()
{
    QTest::addColumn<QString>("given");    // under the temporary folder
    QTest::addColumn<QString>("folder");   // where the dialog opens, empty for home
    QTest::addColumn<QString>("selected"); // the file selected in it, if any

    QTest::newRow("file there") << "data/default.ide"
                                << "data"
                                << "data/default.ide";
    QTest::newRow("folder there, file not") << "data/missing.ide"
                                            << "data" << QString();
    QTest::newRow("quoted") << "\"data/default.ide\""
                            << "data"
                            << "data/default.ide";
    QTest::newRow("folder not there") << "nowhere/default.ide" << QString() << QString();
}

void TestForm1::browseStartsWhereTheFileIs()
{
    QFETCH(QString, given);
    QFETCH(QString, folder);
    QFETCH(QString, selected);

    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("data")));
    stockFileIn(dir.filePath("data"));
    const QString quote = given.startsWith('"') ? QStringLiteral("\"") : QString();
    given.remove('"');
    child<QLineEdit>(*form, "Text1")->setText(quote + dir.filePath(given) + quote);
    auto dialog = std::make_unique<ScriptedDialog>(QString());
    ScriptedDialog *script = dialog.get();
    form->setCommonDialog(std::move(dialog));
    QTest::mouseClick(child<QPushButton>(*form, "Command1"), Qt::LeftButton);

    const std::unique_ptr<QFileDialog> shown =
        CommonDialog::createDialog(form.get(), script->startPath);

    const QString expectedFolder = folder.isEmpty() ? QDir::homePath() : dir.filePath(folder);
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
        QVERIFY(catcher.shown);
        QCOMPARE(catcher.shown->text, QStringLiteral("Ошибка! Файл не найден! "));
    }
}

// The program speaks Russian, and so do the texts that Qt itself provides.
void TestForm1::qtTextsAreRussian()
{
    const std::unique_ptr<QFileDialog> dialog = CommonDialog::createDialog(form.get(), QString());
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QVERIFY(buttons->button(QDialogButtonBox::Cancel));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    const std::unique_ptr<QMenu> menu(
        child<QLineEdit>(*form, "Text1")->createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text().section(QLatin1Char('\t'), 0, 0)); // less the shortcut
    QVERIFY2(texts.contains(QStringLiteral("&Отменить действие")), qPrintable(texts.join('|')));
}

void TestForm1::versionComesFromTheBuild()
{
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral(VELMORA_VERSION));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Velmora"));
}

namespace {

// The stock fixture as default.ide in a folder of its own under dir.
QString stockFileInFolder(const QTemporaryDir &dir, const char *folder)
{
    QDir().mkpath(dir.filePath(QLatin1String(folder)));
    return stockFileIn(dir.filePath(QLatin1String(folder)));
}

// The stock fixture with the limousine in traffic already, the bus's line
// damaged, and no rancher at all.
QByteArray partlyPatched()
{
    QByteArray text = expectedAfterAdd(stockFixture(), selectionOf({0}));
    text.replace("\n161,", "\n161,,");
    text.remove(text.indexOf("\n220,") + 1, stockLine(stockFixture(), vehicleEntry(7)).size() + 2);
    return text;
}

} // namespace

void TestForm1::startsWithWhatTheFileHolds()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), partlyPatched());
    form = std::make_unique<Form1>(StartPaths{path, {}});
    QVERIFY(settle());

    QCOMPARE(child<QLineEdit>(*form, "Text1")->text(), path);
    QVERIFY(box(*form, 0)->isChecked());
    QVERIFY(!box(*form, 0)->isEnabled());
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
    QTest::mouseClick(box(*form, 2), Qt::LeftButton);
    shown = pressAdd();
    QVERIFY(shown);
    QCOMPARE(shown->icon, QMessageBox::Critical);
    QCOMPARE(readBytes(path), expectedAfterAdd(partlyPatched(), selectionOf({5})));
}

// The greyed boxes of one file mean nothing for the next: they are freed,
// and the next Add writes only what the player ticked for the new file.
void TestForm1::changeOfFileFreesTheBoxes()
{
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
    QTRY_VERIFY(box(*form, 0)->isEnabled());
    for (int i = 0; i < 8; ++i)
        QVERIFY(!box(*form, i)->isChecked() && box(*form, i)->isEnabled());

    QTest::mouseClick(box(*form, 2), Qt::LeftButton);
    const std::optional<ShownBox> shown = pressAdd();
    QVERIFY(shown);
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n Bus"));
    QCOMPARE(readBytes(second), expectedAfterAdd(stockFixture(), selectionOf({2})));
    QCOMPARE(readBytes(first), expectedAfterAdd(stockFixture(), selectionOf({0, 1})));

    // Pressed before the pause is over, the Add still sees the file it patches.
    text1->setText(first);
    QVERIFY(box(*form, 2)->isChecked());
    const std::optional<ShownBox> back = pressAdd();
    QVERIFY(back);
    QCOMPARE(back->text, QStringLiteral("В игру успешно добавлены :\nStretch Patriot"));
    QCOMPARE(readBytes(first), expectedAfterAdd(stockFixture(), selectionOf({0, 1})));
}

// Each key the player types must not read the file; the look comes once
// the typing pauses.
void TestForm1::looksOnlyOnceTypingPauses()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), partlyPatched());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->clear();
    QTest::keyClicks(text1, path);
    QVERIFY(box(*form, 0)->isEnabled()); // not looked at yet
    QTRY_VERIFY_WITH_TIMEOUT(!box(*form, 0)->isEnabled(), 2000);
    QVERIFY(box(*form, 0)->isChecked());
}

void TestForm1::browseFallsBackOnTheGamesFolder()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Game/data"));
    QVERIFY(QDir().mkpath(data));
    stockFileIn(data);
    form = std::make_unique<Form1>(StartPaths{defaultDefinitionsPath(), data});
    auto dialog = std::make_unique<ScriptedDialog>(QString());
    ScriptedDialog *script = dialog.get();
    form->setCommonDialog(std::move(dialog));
    QTest::mouseClick(child<QPushButton>(*form, "Command1"), Qt::LeftButton);
    QCOMPARE(script->fallbackFolder, data);

    const std::unique_ptr<QFileDialog> shown =
        CommonDialog::createDialog(form.get(), defaultDefinitionsPath(), data);
    QCOMPARE(QFileInfo(shown->directory().absolutePath()).canonicalFilePath(),
             QFileInfo(data).canonicalFilePath());
}

void TestForm1::restoreMenuFollowsTheFile()
{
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

    text1->setText(second);
    QTRY_VERIFY(!restore->isEnabled());
    text1->setText(first);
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
    const QByteArray patched = readBytes(path);

    MessageBoxCatcher catcher(answerYes);
    form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
    QVERIFY(settle());

    QVERIFY(!catcher.all.isEmpty());
    QCOMPARE(catcher.all.first().buttons, 2); // "Да" and "Нет"
    QCOMPARE(catcher.all.first().icon, QMessageBox::Question);
    if (!answerYes) {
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
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".velmora.bak")));
}

// A drive that died mid-write may leave no default.ide, only Velmora's
// backup beside it: the path box says so, and the restore puts it back.
void TestForm1::goneFileIsBroughtBack()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(path);
    QTest::mouseClick(box(*form, 0), Qt::LeftButton);
    QVERIFY(pressAdd());
    QVERIFY(QFile::remove(path));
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
    QCOMPARE(catcher.all.size(), 2);
    QCOMPARE(catcher.all.first().text,
             QStringLiteral("Вернуть файл default.ide из копии default.ide.velmora.bak, "
                            "сделанной Velmora до первого изменения?"));
    QCOMPARE(catcher.all.last().text,
             QStringLiteral("Файл default.ide возвращён из копии default.ide.velmora.bak: он "
                            "такой, каким был до первого изменения Velmora."));
    QCOMPARE(catcher.all.last().icon, QMessageBox::Information);
    QCOMPARE(readBytes(path), stockFixture());
    QCOMPARE(text1->toolTip(), QString());
    QVERIFY(box(*form, 0)->isEnabled() && !box(*form, 0)->isChecked());
}

// A player who once edited the file under Program Files with an old program
// has Windows' copy of it, which is what the game reads: that copy is
// patched, and the real file is left alone.
void TestForm1::windowsCopyIsPatched()
{
#ifndef Q_OS_WIN
    QSKIP("VirtualStore is Windows'");
#else
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString programFiles = environment.value(QStringLiteral("ProgramFiles"));
    const QString localAppData = environment.value(QStringLiteral("LOCALAPPDATA"));
    if (programFiles.isEmpty() || localAppData.isEmpty())
        QSKIP("this system names no Program Files or local application data folder");
    const QString game =
        QStringLiteral("Velmora test game %1").arg(QCoreApplication::applicationPid());
    const QString real =
        QDir::fromNativeSeparators(programFiles) + '/' + game + "/data/default.ide";
    const QString copy = QDir::fromNativeSeparators(localAppData) + "/VirtualStore/" +
                         QDir::fromNativeSeparators(programFiles).mid(3) + '/' + game +
                         "/data/default.ide";
    const auto cleanUp = qScopeGuard([&] {
        QDir(QFileInfo(real).absolutePath() + "/..").removeRecursively();
        QDir(QFileInfo(copy).absolutePath() + "/..").removeRecursively();
    });
    QVERIFY(QDir().mkpath(QFileInfo(real).absolutePath()));
    QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
    if (!writeBytes(real, stockFixture()))
        QSKIP("Program Files is not writable here, as on Windows without an administrator");
    QVERIFY(writeBytes(copy, stockFixture()));

    form = std::make_unique<Form1>(StartPaths{QDir::toNativeSeparators(real), {}});
    form->show();
    QVERIFY(settle());
    QTest::mouseClick(box(*form, 2), Qt::LeftButton);
    const std::optional<ShownBox> shown = pressAdd();

    QVERIFY(shown);
    QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n Bus\n") +
                              virtualStoreLine(QDir::toNativeSeparators(copy)));
    QCOMPARE(readBytes(copy), expectedAfterAdd(stockFixture(), selectionOf({2})));
    QCOMPARE(readBytes(real), stockFixture());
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

// At start the search for the game runs off the window's thread: a quick
// one fills the box before the window shows; a slow one fills it when it
// ends, but never over what the player typed meanwhile.
void TestForm1::startFillsTheBoxOnce_data()
{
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
    form = std::make_unique<Form1>([path, searchMilliseconds] {
        QThread::msleep(static_cast<unsigned long>(searchMilliseconds));
        return StartPaths{path, {}};
    });
    auto *text1 = child<QLineEdit>(*form, "Text1");
    QElapsedTimer waited;
    waited.start();
    const bool found = form->waitUntilIdle(std::chrono::milliseconds(200));
    QVERIFY(waited.elapsed() < 1000);
    QCOMPARE(found, searchMilliseconds == 0);
    if (found) {
        QCOMPARE(text1->text(), path);
        QVERIFY(!box(*form, 0)->isEnabled()); // the file's boxes, before the window shows
        return;
    }
    form->show();
    QCOMPARE(text1->text(), QString());
    QCOMPARE(text1->placeholderText(), QStringLiteral("Идёт поиск игры…"));
    if (!typed.isEmpty()) {
        text1->setFocus();
        QTest::keyClicks(text1, typed);
    }
    QVERIFY(settle());
    QCOMPARE(text1->text(), typed.isEmpty() ? path : typed);
    QCOMPARE(text1->placeholderText(), QString());
    QCOMPARE(box(*form, 0)->isEnabled(), !typed.isEmpty());
}

void TestForm1::noGameIsSaid_data()
{
    QTest::addColumn<bool>("bySearch");
    QTest::newRow("given at start") << false;
    QTest::newRow("from the search") << true;
}

// With no game anywhere the path box says what to do, to the eye and to a
// screen reader, until it names a file.
void TestForm1::noGameIsSaid()
{
    QFETCH(bool, bySearch);

    const StartPaths none{defaultDefinitionsPath(), {}, false};
    form =
        bySearch ? std::make_unique<Form1>([none] { return none; }) : std::make_unique<Form1>(none);
    QVERIFY(settle());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    const QString hint = QStringLiteral("Игра не найдена: укажите путь к файлу default.ide в папке "
                                        "data игры или нажмите «Обзор».");
    QCOMPARE(text1->text(), defaultDefinitionsPath());
    QCOMPARE(text1->toolTip(), hint);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(text1);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Description), hint);

    // A path that names nothing yet keeps it; a file ends it.
    QTemporaryDir dir;
    text1->setText(dir.filePath(QStringLiteral("nothing/default.ide")));
    QVERIFY(settle());
    QCOMPARE(text1->toolTip(), hint);
    text1->setText(stockFileIn(dir.path()));
    QVERIFY(settle());
    QCOMPARE(text1->toolTip(), QString());
    QCOMPARE(face->text(QAccessible::Description), QString());
}

// A path has no spaces to wrap at: the report's longest line must still be
// shown whole on the screen, and copied from the box as it is.
void TestForm1::longReportLinesShowWhole()
{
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

// The game reads the file once, when it starts: a player who changes it
// while the game runs is told so at the end of the report.
void TestForm1::reportSaysTheGameRuns()
{
    QFETCH(bool, restoring);
    QFETCH(bool, gameRuns);

    QTemporaryDir dir;
    const QString path = stockFileInFolder(dir, "game");
    if (restoring)
        QVERIFY(addVehicles(path, selectionOf({2})).succeeded());
    std::optional<OtherAdd> game;
    if (gameRuns) {
        // A small program of ours under the game's name.
        const QString program = dir.filePath(QStringLiteral("gta-vc.exe"));
        QVERIFY(QFile::copy(addChildProgram(), program));
        game.emplace(stockFileInFolder(dir, "other"), selectionOf({0}), program);
        QVERIFY(game->paused);
    } else if (gameIsRunning()) {
        QSKIP("a program named gta-vc.exe runs on this machine");
    }
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(path);
    QVERIFY(settle());

    std::optional<ShownBox> shown;
    if (restoring) {
        MessageBoxCatcher catcher(true);
        form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
        QVERIFY(settle());
        QCOMPARE(catcher.all.size(), 2);
        shown = catcher.all.last();
    } else {
        QTest::mouseClick(box(*form, 2), Qt::LeftButton);
        shown = pressAdd();
    }
    QVERIFY(shown);
    QCOMPARE(shown->icon, QMessageBox::Information);
    const QString tail = QStringLiteral("\n\n") + gameRunningLine();
    if (!restoring)
        QCOMPARE(shown->text, QStringLiteral("В игру успешно добавлены :\n Bus") +
                                  (gameRuns ? tail : QString()));
    QVERIFY2(shown->text.startsWith(restoring ? QStringLiteral("Восстановлены исходные строки")
                                              : QStringLiteral("В игру успешно добавлены")),
             qPrintable(shown->text));
    QCOMPARE(shown->text.endsWith(tail), gameRuns);
    QCOMPARE(readBytes(path),
             restoring ? stockFixture() : expectedAfterAdd(stockFixture(), selectionOf({2})));
}

void TestForm1::answersWhileAnotherHoldsTheLock_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::newRow("Add") << false;
    QTest::newRow("restore") << true;
}

// Another Velmora holds the file's lock: the Add or restore waits for it
// off the window's thread, and then does its work on what the other wrote.
void TestForm1::answersWhileAnotherHoldsTheLock()
{
    QFETCH(bool, restoring);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    if (restoring)
        QVERIFY(addVehicles(path, selectionOf({6})).succeeded());
    auto *text1 = child<QLineEdit>(*form, "Text1");
    text1->setText(path);
    QVERIFY(settle());
    OtherAdd other(path, selectionOf({0}));
    QVERIFY(other.paused);

    MessageBoxCatcher catcher(true);
    Heartbeat heartbeat;
    if (restoring) {
        form->findChild<QAction *>(QStringLiteral("restore"))->trigger();
    } else {
        QTest::mouseClick(box(*form, 2), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*form, "Command2"), Qt::LeftButton);
    }
    QTest::qWait(1500);
    QVERIFY(form->busy());
    QVERIFY(!child<QPushButton>(*form, "Command2")->isEnabled());
    QVERIFY(!form->findChild<QAction *>(QStringLiteral("restore"))->isEnabled());
    QCOMPARE(form->cursor().shape(), Qt::BusyCursor);
    // It takes typing meanwhile.
    text1->setFocus();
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
    QCOMPARE(readBytes(path),
             restoring ? stockFixture() : expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
}

// The window closed during a write goes once the write is over, and the
// file holds what it wrote.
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
    QTest::qWait(300);

    form->close();
    QTest::qWait(300);
    QVERIFY(form->isVisible());
    QVERIFY(other.release());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 30000);
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
}

void TestForm1::answersOnASlowDrive_data()
{
    QTest::addColumn<QString>("doing");
    QTest::newRow("looking") << "look";
    QTest::newRow("adding") << "add";
    QTest::newRow("starting") << "start";
}

// Every call to the drive takes 0.4 s: the window still answers within a
// second while it looks at the file, adds to it or looks for the game at
// start, and then shows the right result.
void TestForm1::answersOnASlowDrive()
{
    QFETCH(QString, doing);

    // The game as Steam installs it, in a home folder on the slow drive.
    const QString game = QStringLiteral(".steam/steam/steamapps/common/Grand Theft Auto Vice City");
    QTemporaryDir source;
    QVERIFY(QDir().mkpath(source.filePath(game + QStringLiteral("/data"))));
    const QString original =
        stockFileIn(source.filePath(game + QStringLiteral("/data")), partlyPatched());
    SlowDrive drive(source.path());
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    const QString slowFile = drive.path() + '/' + game + QStringLiteral("/data/default.ide");

    MessageBoxCatcher catcher;
    std::optional<Heartbeat> heartbeat;
    QElapsedTimer took;
    auto *text1 = child<QLineEdit>(*form, "Text1");
    if (doing == QLatin1String("start")) {
        FinderInputs inputs;
        inputs.system = FinderInputs::System::Linux;
        inputs.home = drive.path();
        took.start();
        form = std::make_unique<Form1>(
            [inputs] { return startPaths(inputs, QStringLiteral("/nowhere/default.ide")); });
        text1 = child<QLineEdit>(*form, "Text1");
        QVERIFY(!form->waitUntilIdle(std::chrono::milliseconds(200)));
        form->show();
        QVERIFY2(took.elapsed() < 1000, "the window waited for the search");
        heartbeat.emplace();
    } else {
        if (doing == QLatin1String("add")) {
            text1->setText(slowFile);
            QVERIFY(settle());
            QTest::mouseClick(box(*form, 5), Qt::LeftButton);
        }
        heartbeat.emplace();
        took.start();
        if (doing == QLatin1String("look"))
            text1->setText(slowFile);
        else
            QTest::mouseClick(child<QPushButton>(*form, "Command2"), Qt::LeftButton);
    }
    QTRY_COMPARE(form->cursor().shape(), Qt::BusyCursor);
    QVERIFY(form->busy());
    if (doing == QLatin1String("add")) {
        QVERIFY(!child<QPushButton>(*form, "Command2")->isEnabled());
        QTest::keyClick(text1, Qt::Key_End);
        QTest::keyClicks(text1, QStringLiteral("x"));
        QCOMPARE(text1->text(), slowFile + QLatin1Char('x'));
        QTest::keyClick(text1, Qt::Key_Backspace);
    }

    QVERIFY(settle());
    QVERIFY2(took.elapsed() > 1000, "the drive was not slow: nothing was measured");
    QVERIFY2(heartbeat->longestGap() < 1000,
             qPrintable(QStringLiteral("no answer for %1 ms").arg(heartbeat->longestGap())));
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    // The file's own boxes: the limousine in traffic already.
    QVERIFY(box(*form, 0)->isChecked() && !box(*form, 0)->isEnabled());
    if (doing == QLatin1String("start"))
        QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(text1->text())), slowFile);
    if (doing == QLatin1String("add")) {
        QVERIFY(catcher.shown);
        QCOMPARE(catcher.shown->text,
                 QStringLiteral("В игру успешно добавлены :\nStretch Fbi Car"));
        QCOMPARE(readBytes(original), expectedAfterAdd(partlyPatched(), selectionOf({5})));
        QVERIFY(!box(*form, 5)->isEnabled());
    }
}

// A look that ends after the player has named another file is never
// shown over the newer one.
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
    GreyWatch limousine(box(*form, 0));
    text1->setText(newer);
    QVERIFY(settle());
    QVERIFY(!limousine.greyed);
    QVERIFY(box(*form, 0)->isEnabled() && !box(*form, 0)->isChecked());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
