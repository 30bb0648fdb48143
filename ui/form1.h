#pragma once

#include "addmessages.h"
#include "boxrule.h"
#include "gamefinder.h"

#include <QFuture>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace velmora {

class CommonDialog;

// What a look at the path box's file found.
struct Look {
    QString text; // the box's text it looked for
    bool backup = false;
    std::optional<std::array<LineState, VehicleCount>> states; // none: no readable file
    QString file;                                              // links resolved; empty for none
    QString missing; // the path, where it names no file but its backup lies beside it
};

// The program's only window. It owns what lives as long as the window does:
// the current path, the report's slots and the boxes' hints. Its handlers
// turn control events into the core's look, Add and restore, the file dialog
// and the info boxes, and every text the player reads is made here.
// Whatever touches a file (the look, Add, restore, the search for the game)
// runs off the window's thread, so that the window answers meanwhile.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // Starts with paths.pathBox in the path box; Browse falls back on
    // paths.browseFolder where the box names no file.
    explicit Form1(const StartPaths &paths, QWidget *parent = nullptr);
    // Starts with an empty path box and runs search; what it finds fills the
    // box unless the player has typed there meanwhile.
    explicit Form1(std::function<StartPaths()> search, QWidget *parent = nullptr);
    ~Form1() override;

    // Whether anything is still to happen: a search, a look (or the typing
    // pause before one), an Add or a restore, its report included.
    bool busy() const;
    // Lets events run until the window is no longer busy, at most for
    // timeout; whether it is idle then.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

    // Stands in for the open-file dialog, for tests.
    void setCommonDialog(std::unique_ptr<CommonDialog> dialog);

    // Ticks the boxes a copy of Velmora passed on when it started this one
    // with an administrator's rights.
    void tickBoxes(Selection ticks);

signals:
    // The window became idle: everything it was doing has ended.
    void idle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void Command2_Click();
    void Command1_Click();
    void Text1_Change(const QString &text);
    void help_Click();
    void about_Click();
    void restore_Click();
    void showFileState();

private:
    void setUp(const StartPaths &paths);
    void createControls();
    void createMenu();
    void setTabOrderByIndex();
    void centreOnScreen();
    void startLook();
    void lookDone(const Look &look);
    void showLook(const Look &look);
    void startAdd();
    void searchDone(const StartPaths &paths);
    // The write is over; its report follows.
    void reportStarts();
    // Once the report is closed too: the look asked for meanwhile, or the
    // close.
    void writeDone();
    void showBusy();
    void setNoGameHint(bool shown);
    Boxes boxes() const;
    void showBoxes(const Boxes &boxes);
    void offerElevation(const AddOutcome &outcome, Selection selected, const QString &path);

    QLabel *Image1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    std::array<QCheckBox *, VehicleCount> Check3{};
    std::array<BoxHint, VehicleCount> hints{};
    QMenu *fileMenu = nullptr;
    QAction *restore = nullptr;
    QMenu *vopros = nullptr;
    QAction *help = nullptr;
    QAction *about = nullptr;
    std::unique_ptr<CommonDialog> CommonDialog1;

    QString currentPath;
    ReportSlots reportSlots;
    QString browseFolder;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The file whose vehicles the boxes show, links resolved; empty for none.
    QString shownFile;
    // The path the last look found no file at, its backup beside it.
    QString missingFile;
    // Looks at the file once typing pauses, never at every key.
    QTimer typingPause;
    // A wait cursor only for what lasts: a quick look does not flicker it.
    QTimer busyCursorDelay;

    bool searching = false;
    bool looking = false;
    bool lookAgain = false;  // the box changed during a look or a write
    bool addPending = false; // pressed while the boxes were not yet the file's
    bool writing = false;    // an Add or restore
    bool reporting = false;  // its report, until closed
    bool closeWhenDone = false;
    bool backupThere = false;
    // What runs for the window, which its end waits for: a write is never
    // left half done, nor a thread running while the program goes.
    QFuture<void> searchWork;
    QFuture<void> lookWork;
    QFuture<void> writeWork; // the last Add or restore
};

} // namespace velmora
