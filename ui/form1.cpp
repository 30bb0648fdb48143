#include "form1.h"

#include "addmessages.h"
#include "commondialog.h"
#include "elevation.h"
#include "find/windowsrights.h"
#include "infoboxes.h"
#include "messagebox.h"
#include "operations/definitionspath.h"
#include "windowtexts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

namespace velmora {

namespace {

constexpr int BusyCursorDelayMilliseconds = 100;

} // namespace

Form1::Form1(GameLookup gameRuns, QWidget *parent)
    : QMainWindow(parent), work(std::move(gameRuns)),
      CommonDialog1(std::make_unique<CommonDialog>())
{
}

Form1::Form1(const StartPaths &paths, GameLookup gameRuns, QWidget *parent)
    : Form1(std::move(gameRuns), parent)
{
    setUp(paths);
    work.lookNow();
}

Form1::Form1(std::function<StartPaths()> search, GameLookup gameRuns, QWidget *parent)
    : Form1(std::move(gameRuns), parent)
{
    // The search runs while the controls are built; its result comes as an
    // event, once they are.
    searching = true;
    work.search(std::move(search));
    setUp({});
    showBusy();
}

Form1::~Form1() = default;

void Form1::setUp(const StartPaths &paths)
{
    controls.setUp(this);

    controls.showPath(paths.definitionsFile);
    work.setText(paths.definitionsFile);
    browseFolder = paths.browseFolder;
    noteModLoader(paths);
    noGame = !paths.gameFound;
    showPathHint();
    busyCursorDelay.setSingleShot(true);
    busyCursorDelay.setInterval(BusyCursorDelayMilliseconds);
    connect(&busyCursorDelay, &QTimer::timeout, this, [this] { setCursor(Qt::BusyCursor); });
    new FileDrop(controls.Text1, [this](const QString &file) { showPath(file); });
    connect(controls.Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    connect(controls.Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(controls.Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(controls.help, &QAction::triggered, this, &Form1::help_Click);
    connect(controls.about, &QAction::triggered, this, &Form1::about_Click);
    connect(controls.restore, &QAction::triggered, this, &Form1::restore_Click);
    connect(controls.russian, &QAction::triggered, this,
            [this] { language_Click(Language::Russian); });
    connect(controls.english, &QAction::triggered, this,
            [this] { language_Click(Language::English); });

    connect(&work, &FileWork::searched, this, &Form1::searchDone);
    connect(&work, &FileWork::looked, this, &Form1::showLook);
    connect(&work, &FileWork::added, this, &Form1::addDone);
    connect(&work, &FileWork::restored, this, &Form1::restoreDone);
    connect(&work, &FileWork::stateChanged, this, &Form1::showBusy);
    connect(&work, &FileWork::closeNow, this, &QWidget::close);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    controls.placeOnScreen(this);
    controls.Text1->setFocus();
}

bool Form1::busy() const
{
    return work.busy();
}

bool Form1::waitUntilIdle(std::chrono::milliseconds timeout)
{
    // What the same round of events brings after idle was said (the window
    // activated, a change on the disk) may start another look.
    const QDeadlineTimer deadline(timeout);
    while (busy() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(int(std::max<qint64>(deadline.remainingTime(), 0)), &loop,
                           &QEventLoop::quit);
        connect(this, &Form1::idle, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !busy();
}

void Form1::setCommonDialog(std::unique_ptr<CommonDialog> dialog)
{
    CommonDialog1 = std::move(dialog);
}

void Form1::tickBoxes(Selection ticks)
{
    controls.tick(ticks);
}

// A path the player chose (Browse, a drop): shown, and looked at now.
void Form1::showPath(const QString &path)
{
    controls.showPath(path);
    work.lookNow();
}

void Form1::Command2_Click()
{
    focusAfterWrite = controls.Command2;
    work.add([this] {
        Selection selected;
        const Boxes now = controls.boxes();
        for (std::size_t i = 0; i < VehicleCount; ++i) {
            selected.set(i, now[i].ticked);
            knownInTraffic.set(i, now[i].line == LineState::InTraffic);
        }
        return selected;
    });
}

void Form1::addDone(const AddDone &done)
{
    const AddOutcome &outcome = done.outcome;
    if (!outcome.succeeded()) {
        if (outcome.write.failure != WriteFailure::NoPermission || !canStartElevated())
            showMessage(this, messageFor(outcome), title(), QMessageBox::Critical);
        else if (offerElevation(this, outcome, done.selected, done.text))
            close();
        // A failure that left the file other than it was: the boxes, the
        // restore item and the tooltip follow what is there now.
        if (outcome.write.file != FileAfter::Unchanged)
            work.lookNow();
        return;
    }
    const AddedVehicles named = report.afterAdd(outcome, done.vehicles, knownInTraffic);
    showMessage(this, addReport(done, named, ReportForm::Window), title(),
                QMessageBox::Information);
    controls.showBoxes(boxesAfterAdd(controls.boxes(), done.selected));
    backupThere = done.backup;
}

// Back from another program, which may have changed the file: the boxes,
// the tooltip and the restore item look at it again.
bool Form1::event(QEvent *event)
{
    // A look on its way is fresh enough.
    if (event->type() == QEvent::WindowActivate && work.state() == FileWork::State::Idle)
        work.lookAgain();
    return QMainWindow::event(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A write in progress ends first, and then the window.
    if (!work.mayClose())
        return event->ignore();
    QMainWindow::closeEvent(event);
}

// Every text the window shows changes at once (changeEvent), and the
// choice is kept for the next start.
void Form1::language_Click(Language language)
{
    saveLanguage(language);
    installLanguage(*qApp, language);
}

// Whatever installs a language tells every window so: what it shows follows.
void Form1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        controls.retranslate();
        showPathHint();
    }
    QMainWindow::changeEvent(event);
}

void Form1::restore_Click()
{
    if (work.writes())
        return;
    QWidget *focused = focusWidget();
    // The whole file back, gone or damaged: a copy nothing vouches for is
    // named as the risk it is.
    const QString whole = missingFile.isEmpty() ? damagedFile : missingFile;
    const bool unvouched = copyUnvouched && !whole.isEmpty();
    if (!askQuestion(this, unvouched ? unvouchedCopyQuestion(whole) : restoreQuestion(whole),
                     title(), QMessageBox::Question))
        return;
    focusAfterWrite = focused;
    work.restore(unvouched);
}

void Form1::restoreDone(const RestoreDone &done)
{
    const RestoreOutcome &outcome = done.outcome;
    showMessage(this, restoreReport(done), title(),
                outcome.succeeded() ? QMessageBox::Information : QMessageBox::Critical);
    if (done.look.text == work.text())
        showLook(done.look);
}

void Form1::Command1_Click()
{
    // A cancelled dialog leaves the path as it was.
    const QString chosen =
        CommonDialog1->showOpen(this, definitionsPath(work.text()), browseFolder);
    if (!chosen.isEmpty())
        showPath(chosen);
}

// A vehicle the file has in traffic already is ticked and greyed, as after an
// Add; another file (or none) frees what was greyed and starts the report afresh.
void Form1::showLook(const Look &look)
{
    backupThere = look.backup;
    controls.showBoxes(boxesForFile(controls.boxes(), look.states, look.file == shownFile));
    if (look.file != shownFile) {
        report.forget();
        shownFile = look.file;
    }
    if (look.states)
        noGame = false;
    missingFile = look.missing;
    missingText = look.text;
    damagedFile = look.damaged;
    copyUnvouched = look.unvouched;
    // Which file the path names and why, as the start's search tells it.
    modLoaderBox = look.modLoaderFile || look.modLoaderNotRunning ? look.text : QString();
    modLoaderNotRunning = look.modLoaderNotRunning;
    definitiveEditionText = look.definitiveEdition ? look.text : QString();
    showPathHint();
    showBusy();
}

void Form1::searchDone(const StartPaths &paths)
{
    searching = false;
    browseFolder = paths.browseFolder;
    noteModLoader(paths);
    // What the player typed meanwhile is theirs.
    if (controls.Text1->text().isEmpty())
        controls.showPath(paths.definitionsFile);
    noGame = !paths.gameFound;
    showPathHint();
    work.lookNow();
}

void Form1::Text1_Change(const QString &text)
{
    work.setText(text);
    showPathHint();
    // The restore item speaks of the file looked at last: greyed until the
    // one typed is.
    showBusy();
}

// What the start says of Mod Loader's files, for the path box's hint.
void Form1::noteModLoader(const StartPaths &paths)
{
    const bool told = paths.modLoaderFile || paths.modLoaderNotRunning;
    modLoaderBox = told ? paths.definitionsFile : QString();
    modLoaderNotRunning = paths.modLoaderNotRunning;
}

void Form1::showPathHint()
{
    const QString text = controls.Text1->text();
    QString hint;
    switch (pathHintFor({.wayBack = !missingFile.isEmpty(),
                         .boxStillNamesIt = text == missingText,
                         .boxNamesDefinitiveEdition =
                             !definitiveEditionText.isEmpty() && text == definitiveEditionText,
                         .noGame = noGame,
                         .boxNamesModFile = !modLoaderBox.isEmpty() && text == modLoaderBox,
                         .modLoaderNotRunning = modLoaderNotRunning})) {
    case PathHint::WayBack:
        hint = missingFileHint(missingFile);
        break;
    case PathHint::DefinitiveEdition:
        hint = definitiveEditionHint();
        break;
    case PathHint::NoGame:
        hint = noGameHint();
        break;
    case PathHint::ModLoader:
        hint = modLoaderBoxHint();
        break;
    case PathHint::ModLoaderNotRunning:
        hint = modLoaderNotRunningHint();
        break;
    case PathHint::None:
        break;
    }
    controls.Text1->setToolTip(hint);
    controls.Text1->setAccessibleDescription(hint);
    // An empty box says what it waits for: the start's search, or a path
    // where no game was found.
    controls.Text1->setPlaceholderText(searching                  ? searchingHint()
                                       : noGame && text.isEmpty() ? noGameHint()
                                                                  : QString());
}

// Add and restore wait for the write that runs; the rest of the window
// answers as ever.
void Form1::showBusy()
{
    const FileWork::State state = work.state();
    controls.Command2->setEnabled(!work.writes());
    controls.restore->setEnabled(backupThere && !work.busy());
    if (!work.writes() && focusAfterWrite) {
        focusAfterWrite->setFocus();
        focusAfterWrite = nullptr;
    }
    if (state != FileWork::State::Idle && state != FileWork::State::Reporting) {
        if (!busyCursorDelay.isActive() && cursor().shape() != Qt::BusyCursor)
            busyCursorDelay.start();
    } else {
        busyCursorDelay.stop();
        unsetCursor();
    }
    if (!busy())
        emit idle();
}

void Form1::help_Click()
{
    showMessage(this, helpText(), helpTitle(), QMessageBox::Information);
}

void Form1::about_Click()
{
    showMessage(this, aboutText(), aboutTitle(), QMessageBox::Information);
}

} // namespace velmora
