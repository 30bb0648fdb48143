#pragma once

// The window tests' helpers: the player at boxes and dialogs, another Velmora, a slow
// drive, and watches on the window's thread and controls.

#include "commondialog.h"
#include "fixture.h"
#include "messagebox.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace velmora::testing {

constexpr QChar ZeroWidthSpace(0x200B);

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    int shownLines = 0; // as laid out on screen, wrapping included
    bool whole = false; // every line of it inside the box, and the box on the screen
    QString copied;     // what Ctrl+C put on the clipboard, where asked for
    QStringList buttonTexts;
    QString defaultButton; // the text of the one Enter presses
};

// Notes each modal message box and presses OK as the player would; a question gets the
// answer set here.
class MessageBoxCatcher : public QObject {
public:
    explicit MessageBoxCatcher(bool answerYes = false, bool copy = false);

    std::optional<ShownBox> shown; // the first
    QList<ShownBox> all;

private:
    void poll();

    bool answerYes;
    bool copy;
    QPointer<MessageBox> handled;
    QTimer timer;
};

// Stands in for the player at the open-file dialog.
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

// A control of the window by its name; the test ends where there is none.
template <typename T> T *child(const QWidget &form, const QString &name)
{
    T *widget = form.findChild<T *>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

inline QCheckBox *box(const QWidget &form, int index)
{
    return child<QCheckBox>(form, QStringLiteral("Check3_%1").arg(index));
}

// The longest gap between 20 ms beats on the window's thread: its slowest answer.
class Heartbeat : public QObject {
public:
    Heartbeat();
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
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A folder mirrored through slowfs.py (FUSE) whose every call takes the delay (0.4 s
// unless told), as a share or failing stick; why says what is lacking if it did not mount.
class SlowDrive {
public:
    explicit SlowDrive(const QString &source, double delaySeconds = 0.4, const QString &fault = {});
    ~SlowDrive();
    QString path() const { return mountPoint.path(); }
    // 0 for a drive as quick as the folder it mirrors.
    void setDelay(double seconds);
    // Every call fails from now on, as on a pulled stick, and nothing tells a watch so.
    void killDriver();

    QString why;

private:
    bool mounted() const;

    QTemporaryDir control;
    QTemporaryDir mountPoint;
    QProcess fs;
};

// Another Velmora's Add (addchild.cpp) holding the lock, or just running under the name,
// until released.
class OtherAdd {
public:
    explicit OtherAdd(const QString &path, Selection selected, const QString &program = {});
    ~OtherAdd();
    bool release();

    bool paused = false;

private:
    QProcess child;
};

// Qt's offscreen platform warns of every fixed-size window it shows:
// nothing of ours, and it would drown what is. Installed for the run.
void filterOffscreenSizeHints();

} // namespace velmora::testing
