#pragma once

#include "addmessages.h"
#include "filework.h"
#include "find/gamefinder.h"
#include "form1controls.h"
#include "reportmemory.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

class CommonDialog;

// The program's only window: its controls and every text the player reads.
// The work on the game's file runs in a FileWork, off the window's thread.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // Starts with paths.definitionsFile in the box, Browse at paths.browseFolder where it
    // names no file; gameRuns says whether the game runs, for the reports.
    explicit Form1(const StartPaths &paths, GameLookup gameRuns, QWidget *parent = nullptr);
    // Starts with an empty path box and runs search; what it finds fills the
    // box unless the player has typed there meanwhile.
    explicit Form1(std::function<StartPaths()> search, GameLookup gameRuns,
                   QWidget *parent = nullptr);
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
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void Command2_Click();
    void Command1_Click();
    void Text1_Change(const QString &text);
    void help_Click();
    void about_Click();
    void restore_Click();
    void language_Click(Language language);

private:
    Form1(GameLookup gameRuns, QWidget *parent);
    void setUp(const StartPaths &paths);
    void showPath(const QString &path);
    void searchDone(const StartPaths &paths);
    void showLook(const Look &look);
    void addDone(const AddDone &done);
    void restoreDone(const RestoreDone &done);
    void showBusy();
    void showPathHint();
    void noteModLoader(const StartPaths &paths);

    FileWork work;
    Form1Controls controls;
    std::unique_ptr<CommonDialog> CommonDialog1;

    ReportMemory report;
    // The boxes greyed as in traffic when the Add began: known, not news.
    Selection knownInTraffic;
    QString browseFolder;
    // The path whose hint speaks of Mod Loader, as the start or the last look
    // found it: a mod's file the game reads, or its own where Mod Loader does not run.
    QString modLoaderBox;
    bool modLoaderNotRunning = false;
    // The box's text the last look found in the Definitive Edition.
    QString definitiveEditionText;
    // The file whose vehicles the boxes show, links resolved; empty for none.
    QString shownFile;
    // The path the last look found no file at, its backup beside it, and
    // the box's text that named it.
    QString missingFile;
    QString missingText;
    // The damaged file the last look found, whose backup brings it back
    // whole; whether that backup (or the gone file's) has no record.
    QString damagedFile;
    bool copyUnvouched = false;
    // No game was found at start, and the box has named no file since.
    bool noGame = false;
    bool searching = false; // the start's search for the game runs
    bool backupThere = false;
    // Where the focus goes back to once a write is over: the control that
    // had it, greyed meanwhile.
    QPointer<QWidget> focusAfterWrite;
    // A wait cursor only for what lasts: a quick look does not flicker it.
    QTimer busyCursorDelay;
};

} // namespace velmora
