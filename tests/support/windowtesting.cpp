/*
 * Plays the surroundings of the window under test: timers on its thread answer message boxes and
 * measure stalls, an event filter sees controls go grey, and child processes act as a slow drive
 * and a second Add. The timers fire only while that thread handles events, a modal box's own loop
 * included, so these helpers must exist before the step they watch. The process helpers start
 * their child in the constructor, leave the result in a public field for the test to check, and
 * end the child in the destructor.
 */
#include "windowtesting.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

namespace velmora::testing {

MessageBoxCatcher::MessageBoxCatcher(bool answerYes, bool copy) : answerYes(answerYes), copy(copy)
{
    connect(&timer, &QTimer::timeout, this, [this] { poll(); });
    timer.start(10);
}

void MessageBoxCatcher::poll()
{
    auto *box = qobject_cast<MessageBox *>(QApplication::activeModalWidget());
    // A box stays up for a while after its answer, so the one already handled is passed over. The
    // QPointer clears itself when that box is destroyed, so a later box at the same address is not
    // mistaken for it.
    if (!box || !box->isVisible() || box == handled)
        return;
    handled = box;
    // As the player reads it, without the break points a long path may wrap at.
    const QLabel *label = box->textLabel();
    ShownBox seen{box->windowTitle(), label->text().remove(ZeroWidthSpace), box->icon(),
                  int(box->buttons().size())};
    seen.shownLines = label->height() / QFontMetrics(label->font()).lineSpacing();
    for (const QAbstractButton *button : box->buttons()) {
        seen.buttonTexts << button->text();
        if (const auto *push = qobject_cast<const QPushButton *>(button); push && push->isDefault())
            seen.defaultButton = push->text();
    }
    const QRect inBox(label->mapTo(box, QPoint()), label->size());
    // The text must lie inside the box, need no more height than it has at this width, hold no
    // unbreakable piece wider than the label, and the box with its frame must fit the screen's
    // free area.
    seen.whole = box->rect().contains(inBox) &&
                 label->heightForWidth(label->width()) <= label->height() &&
                 label->minimumSizeHint().width() <= label->width() &&
                 box->screen()->availableGeometry().contains(box->frameGeometry());
    // Before the answer, since the press closes the box.
    if (copy) {
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        seen.copied = QGuiApplication::clipboard()->text();
    }
    all << seen;
    if (!shown)
        shown = seen;
    // OK is tried first, so answerYes matters only for a box without it; a box with none of these
    // buttons is rejected rather than left to block the test.
    QAbstractButton *press = box->button(QDialogButtonBox::Ok);
    if (!press)
        press = box->button(answerYes ? QDialogButtonBox::Yes : QDialogButtonBox::No);
    if (press)
        QTest::mouseClick(press, Qt::LeftButton);
    else
        box->reject();
}

Heartbeat::Heartbeat()
{
    // A blocked thread delivers its beat late: beats at 40 ms and then 340 ms record a gap of 300.
    connect(&timer, &QTimer::timeout, this, [this] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    timer.start(20);
}

bool GreyWatch::eventFilter(QObject *watched, QEvent *event)
{
    // The event arrives after the state has changed, so isEnabled gives the new one. Enabling the
    // control again does not clear the note.
    if (event->type() == QEvent::EnabledChange && !static_cast<QWidget *>(watched)->isEnabled())
        greyed = true;
    return false;
}

SlowDrive::SlowDrive(const QString &source, double delaySeconds, const QString &fault)
{
#ifndef Q_OS_LINUX
    Q_UNUSED(source);
    Q_UNUSED(delaySeconds);
    Q_UNUSED(fault);
    why = QStringLiteral("the slow drive is a FUSE file system, Linux's");
#else
    const QString script = QStringLiteral(VELMORA_SLOWFS);
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        why = QStringLiteral("no /dev/fuse here");
    else if (QStandardPaths::findExecutable(QStringLiteral("fusermount")).isEmpty() &&
             QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty())
        why = QStringLiteral("no fusermount here (Debian's fuse3)");
    else if (!QFileInfo::exists(script))
        why = QStringLiteral("support/slowfs.py is not where the build put it");
    // Returns with fs never started, so the destructor finds nothing to end.
    if (!why.isEmpty())
        return;
    // Written before the script starts, which is handed this file's path.
    setDelay(delaySeconds);
    // Debian's Python, which python3-fusepy goes with.
    QStringList arguments{script, source, mountPoint.path(),
                          control.filePath(QStringLiteral("delay"))};
    if (!fault.isEmpty())
        arguments << fault;
    fs.start(QStringLiteral("/usr/bin/python3"), arguments);
    // Stops waiting early if the script exits, hence the second look at the mount to tell success
    // from that.
    if (!QTest::qWaitFor([this] { return mounted() || fs.state() == QProcess::NotRunning; },
                         10000) ||
        !mounted())
        why = QStringLiteral("slowfs.py did not mount (python3-fusepy missing?): ") +
              QString::fromLocal8Bit(fs.readAllStandardError());
#endif
}

SlowDrive::~SlowDrive()
{
    // The mount must go before the members are destroyed: mountPoint deletes its folder's
    // contents, and through a live mount that would reach the mirrored files. The lazy unmount
    // works even while something holds the drive open.
    if (mounted())
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint.path()});
    if (fs.state() != QProcess::NotRunning && !fs.waitForFinished(5000))
        fs.kill();
    fs.waitForFinished();
}

void SlowDrive::setDelay(double seconds)
{
    writeBytes(control.filePath(QStringLiteral("delay")), QByteArray::number(seconds));
}

void SlowDrive::killDriver()
{
    // Ends only the process; the entry in the mount table stays, so the destructor still detaches
    // it.
    fs.kill();
    fs.waitForFinished();
}

bool SlowDrive::mounted() const
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    // The spaces on both sides match the whole mount point field, so a longer path that starts the
    // same does not count.
    const QByteArray point = ' ' + QFile::encodeName(mountPoint.path()) + ' ';
    return mounts.readAll().contains(point);
}

OtherAdd::OtherAdd(const QString &path, Selection selected, const QString &program)
{
    child.start(program.isEmpty() ? addChildProgram() : program,
                addChildArguments(path, selected, {QStringLiteral("--pause-before-replace")}));
    // True only if the child started and its first line, within 30 seconds, is the word itself;
    // any other output leaves it false.
    paused = child.waitForStarted() && child.waitForReadyRead(30000) &&
             child.readLine().trimmed() == "paused";
}

OtherAdd::~OtherAdd()
{
    // Lets the child finish its Add first and kills it only if that fails or takes over 30
    // seconds.
    if (child.state() != QProcess::NotRunning && !release())
        child.kill();
    child.waitForFinished();
}

bool OtherAdd::release()
{
    child.write("\n");
    return child.waitForFinished(30000) && child.exitCode() == 0;
}

namespace {

QtMessageHandler testHandler = nullptr;

void withoutOffscreenSizeHints(QtMsgType type, const QMessageLogContext &context,
                               const QString &message)
{
    if (type == QtWarningMsg &&
        message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    testHandler(type, context, message);
}

} // namespace

void filterOffscreenSizeHints()
{
    // To be called once: a second call would get this filter back as the previous handler, and it
    // would then forward to itself without end.
    testHandler = qInstallMessageHandler(withoutOffscreenSizeHints);
}

} // namespace velmora::testing
