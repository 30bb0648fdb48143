#include "form1.h"

#include "addmessages.h"
#include "application.h"
#include "commondialog.h"
#include "definitionspath.h"
#include "infoboxes.h"
#include "messagebox.h"
#include "windowsrights.h"
#include "windowtexts.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>

namespace velmora {

namespace {

constexpr int BusyCursorDelayMilliseconds = 100;

// The local file of a drop that carries one, else nothing.
QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    const QUrl url = mime->urls().constFirst();
    return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : QString();
}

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
    setUp({});
    // An empty box would say nothing while the search lasts.
    controls.Text1->setPlaceholderText(searchingHint());
    work.search(std::move(search));
}

Form1::~Form1() = default;

void Form1::setUp(const StartPaths &paths)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(title());
    setWindowIcon(velmoraIcon());
    // A fixed single border: closable, but no minimise, maximise or resize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    controls.setUp(this);

    controls.Text1->setText(paths.definitionsFile);
    work.setText(paths.definitionsFile);
    browseFolder = paths.browseFolder;
    setNoGameHint(!paths.gameFound);
    busyCursorDelay.setSingleShot(true);
    busyCursorDelay.setInterval(BusyCursorDelayMilliseconds);
    connect(&busyCursorDelay, &QTimer::timeout, this, [this] { setCursor(Qt::BusyCursor); });
    // A file dropped from a file manager gives its path, not its URL.
    controls.Text1->installEventFilter(this);
    connect(controls.Text1, &QLineEdit::textChanged, &work, &FileWork::setText);
    connect(controls.Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(controls.Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(controls.help, &QAction::triggered, this, &Form1::help_Click);
    connect(controls.about, &QAction::triggered, this, &Form1::about_Click);
    connect(controls.restore, &QAction::triggered, this, &Form1::restore_Click);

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
    if (!busy())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    connect(this, &Form1::idle, &loop, &QEventLoop::quit);
    loop.exec();
    return !busy();
}

void Form1::setCommonDialog(std::unique_ptr<CommonDialog> dialog)
{
    CommonDialog1 = std::move(dialog);
}

void Form1::tickBoxes(Selection ticks)
{
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        if (ticks.test(i) && controls.Check3[i]->isEnabled())
            controls.Check3[i]->setChecked(true);
    }
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched != controls.Text1 ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QMainWindow::eventFilter(watched, event);
    // Drag events are all drop events.
    auto *drop = static_cast<QDropEvent *>(event);
    const QString file = droppedFile(drop->mimeData());
    if (file.isEmpty())
        return false; // dropped text: the box's own handling
    if (type == QEvent::Drop)
        showPath(file);
    drop->acceptProposedAction();
    return true;
}

// A path the player chose (Browse, a drop): shown, and looked at now.
void Form1::showPath(const QString &path)
{
    controls.Text1->setText(path);
    work.lookNow();
}

void Form1::Command2_Click()
{
    focusAfterWrite = controls.Command2;
    work.add([this] {
        Selection selected;
        const Boxes now = controls.boxes();
        for (std::size_t i = 0; i < VehicleCount; ++i)
            selected.set(i, now[i].ticked);
        return selected;
    });
}

void Form1::addDone(const AddDone &done)
{
    const AddOutcome &outcome = done.outcome;
    if (!outcome.succeeded()) {
        if (outcome.write.failure == WriteFailure::NoPermission && canStartElevated())
            offerElevation(outcome, done.selected, done.text);
        else
            showMessage(this, messageFor(outcome), title(), QMessageBox::Critical);
        return;
    }
    noteAdded(reportSlots, done.selected, outcome);
    const QString report = messageFor(outcome, reportSlots) + copyLine(done.copy, done.file) +
                           gameRunningTail(done.gameRuns);
    showMessage(this, report, title(), QMessageBox::Information);
    // What was added is in traffic; a box the player changed meanwhile
    // keeps the change.
    Boxes added{};
    for (std::size_t i = 0; i < VehicleCount; ++i)
        added[i].ticked = done.selected.test(i);
    added = boxesAfterAdd(added);
    Boxes after = controls.boxes();
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        if (done.selected.test(i))
            after[i] = added[i];
    }
    controls.showBoxes(after);
    backupThere = done.backup;
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A write in progress ends first, and then the window.
    if (!work.mayClose())
        return event->ignore();
    QMainWindow::closeEvent(event);
}

// Under Program Files an unelevated Velmora is refused: offer to start
// again with an administrator's rights, with the same path and ticks.
void Form1::offerElevation(const AddOutcome &outcome, Selection selected, const QString &path)
{
    const QString question = messageFor(outcome) + QStringLiteral("\n\n") + elevationQuestion();
    if (!askQuestion(this, question, title(), QMessageBox::Critical))
        return;
    switch (startElevated(path, selected)) {
    case ElevatedLaunch::Started:
        close();
        break;
    case ElevatedLaunch::Refused: // the player said no to Windows: stay
        break;
    case ElevatedLaunch::Failed:
        showMessage(this, elevationFailed(), title(), QMessageBox::Critical);
        break;
    }
}

void Form1::restore_Click()
{
    if (work.writes())
        return;
    QWidget *focused = focusWidget();
    if (!askQuestion(this, restoreQuestion(), title(), QMessageBox::Question))
        return;
    focusAfterWrite = focused;
    work.restore();
}

void Form1::restoreDone(const RestoreDone &done)
{
    const RestoreOutcome &outcome = done.outcome;
    QString report = messageFor(outcome);
    if (outcome.status == RestoreOutcome::Status::Restored)
        report += copyLine(done.copy, done.file) + gameRunningTail(done.gameRuns);
    showMessage(this, report, title(),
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

// The boxes follow the file: a vehicle it has in traffic already is ticked
// and greyed, as after an Add. A change to another file (or to none) frees
// what was greyed for the old one, and the report starts afresh.
void Form1::showLook(const Look &look)
{
    backupThere = look.backup;
    controls.showBoxes(boxesForFile(controls.boxes(), look.states, look.file == shownFile));
    if (look.file != shownFile) {
        reportSlots = {};
        shownFile = look.file;
    }
    if (look.states)
        setNoGameHint(false);
    showBusy();
}

void Form1::searchDone(const StartPaths &paths)
{
    controls.Text1->setPlaceholderText({});
    browseFolder = paths.browseFolder;
    // What the player typed meanwhile is theirs.
    if (controls.Text1->text().isEmpty())
        controls.Text1->setText(paths.definitionsFile);
    setNoGameHint(!paths.gameFound);
    work.lookNow();
}

void Form1::setNoGameHint(bool shown)
{
    const QString hint = shown ? noGameHint() : QString();
    controls.Text1->setToolTip(hint);
    controls.Text1->setAccessibleDescription(hint);
}

// Add and restore wait for the write that runs; the rest of the window
// answers as ever.
void Form1::showBusy()
{
    const FileWork::State state = work.state();
    controls.Command2->setEnabled(!work.writes());
    controls.restore->setEnabled(backupThere && state == FileWork::State::Idle);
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
