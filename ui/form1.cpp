#include "form1.h"

#include "addmessages.h"
#include "application.h"
#include "background.h"
#include "commondialog.h"
#include "definitionspath.h"
#include "gameprocess.h"
#include "infoboxes.h"
#include "messagebox.h"
#include "vehicletexts.h"
#include "windowsrights.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// The layout is given in twips; 15 twips are one pixel at 96 dpi, and Qt's
// device-independent pixels carry that to other densities.
constexpr int TwipsPerPixel = 15;

struct Twips {
    int left, top, width, height;
};

QRect fromTwips(Twips t)
{
    return QRect(t.left / TwipsPerPixel, t.top / TwipsPerPixel, t.width / TwipsPerPixel,
                 t.height / TwipsPerPixel);
}

constexpr Twips ClientArea{0, 0, 7485, 7395};
constexpr Twips Image1Box{225, 300, 7095, 2295};
constexpr Twips Text1Box{225, 3120, 5655, 375};
constexpr Twips Command1Box{5985, 3120, 1335, 375};
constexpr Twips Command2Box{2880, 6840, 1815, 375};

struct CheckBoxPlace {
    std::size_t index; // vehicle entry
    Twips box;
    int tabIndex;
};

// Top to bottom as they stand on screen.
constexpr std::array<CheckBoxPlace, VehicleCount> CheckBoxPlaces{{
    {3, {360, 3840, 3855, 315}, 6},
    {2, {360, 4200, 2655, 315}, 5},
    {1, {360, 4560, 2655, 315}, 4},
    {0, {360, 4920, 2655, 315}, 2},
    {4, {360, 5280, 3375, 315}, 7},
    {5, {360, 5640, 3375, 315}, 8},
    {6, {360, 6000, 3375, 315}, 9},
    {7, {360, 6360, 3375, 315}, 10},
}};

constexpr int TypingPauseMilliseconds = 300;
constexpr int BusyCursorDelayMilliseconds = 100;

constexpr int Text1TabIndex = 0;
constexpr int Command1TabIndex = 1;
constexpr int Command2TabIndex = 3;

// Classic Windows' colour for inactive caption text.
constexpr QRgb InactiveCaptionText = qRgb(212, 208, 200);
constexpr QRgb ClassicGrayText = qRgb(128, 128, 128);

QFont arial(qreal pointSize, bool bold)
{
    // Liberation Sans and Arimo share Arial's metrics and carry Cyrillic.
    QFont font;
    font.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// Names a control and puts it at its place in the layout.
template <typename Control> Control *place(Control *control, const QString &name, Twips box)
{
    control->setObjectName(name);
    control->setGeometry(fromTwips(box));
    return control;
}

template <typename Control>
Control *place(Control *control, const QString &name, Twips box, const QFont &font)
{
    control->setFont(font);
    return place(control, name, box);
}

QString title()
{
    return QStringLiteral("Velmora");
}

// The banner drawn for this density: the @2x picture wherever one screen pixel
// is smaller than a layout pixel, so that it is scaled down, never up.
QPixmap banner(qreal devicePixelRatio)
{
    if (devicePixelRatio <= 1.0)
        return QPixmap(QStringLiteral(":/velmora/banner.png"));
    QPixmap sharp(QStringLiteral(":/velmora/banner@2x.png"));
    sharp.setDevicePixelRatio(2.0);
    return sharp;
}

// Why a box's vehicle cannot be added, or that it needs no adding.
QString tipFor(BoxHint hint)
{
    switch (hint) {
    case BoxHint::InTraffic:
        return QStringLiteral("Эта машина уже ездит по городу");
    case BoxHint::NoLine:
        return QStringLiteral("В файле нет строки этой машины");
    case BoxHint::CannotPatch:
        return QStringLiteral("Строка этой машины в файле отличается от стандартной: "
                              "её нельзя изменить");
    case BoxHint::None:
        break;
    }
    return {};
}

QString noGameHint()
{
    return QStringLiteral("Игра не найдена: укажите путь к файлу default.ide в папке data игры "
                          "или нажмите «Обзор».");
}

// The file that Add, restore and the boxes work on: the path box's, or
// Windows' copy of it, which the game reads instead.
QString fileToPatch(const QString &text, const QProcessEnvironment &environment)
{
    return fileTheGameReads(definitionsPath(text), environment);
}

// Off the window's thread: every step may wait on a slow drive.
Look lookAt(const QString &text, const QProcessEnvironment &environment)
{
    const QString path = fileToPatch(text, environment);
    Look look{text, hasBackup(path)};
    if (look.backup && namesNothing(path))
        look.missing = QFileInfo(path).absoluteFilePath();
    if (const std::optional<QByteArray> content = readWholeFile(path)) {
        look.states = lineStates(*content);
        look.file = QFileInfo(path).canonicalFilePath();
    }
    return look;
}

struct AddDone {
    QString file;
    bool copy = false; // Windows' copy of the box's file
    AddOutcome outcome;
    bool backup = false;
    bool gameRuns = false;
};

struct RestoreDone {
    QString file;
    bool copy = false;
    RestoreOutcome outcome;
    bool gameRuns = false;
    Look look; // the file as the restore left it
};

// The report's tail where the game runs, looked up once the write is over:
// a game started during the Add counts.
QString gameRunningTail(bool gameRuns)
{
    return gameRuns ? QStringLiteral("\n\n") + gameRunningLine() : QString();
}

// The local file of a drop that carries one, else nothing.
QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    const QUrl url = mime->urls().constFirst();
    return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : QString();
}

} // namespace

Form1::Form1(const StartPaths &paths, QWidget *parent)
    : QMainWindow(parent), CommonDialog1(std::make_unique<CommonDialog>())
{
    setUp(paths);
    showFileState();
}

Form1::Form1(std::function<StartPaths()> search, QWidget *parent)
    : QMainWindow(parent), CommonDialog1(std::make_unique<CommonDialog>())
{
    setUp({});
    // An empty box would say nothing while the search lasts.
    Text1->setPlaceholderText(QStringLiteral("Идёт поиск игры…"));
    searching = true;
    showBusy();
    searchWork = runInBackground(this, std::move(search),
                                 [this](const StartPaths &paths) { searchDone(paths); });
}

void Form1::setUp(const StartPaths &paths)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(title());
    setWindowIcon(velmoraIcon());
    // A fixed single border: closable, but no minimise, maximise or resize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    createControls();
    createMenu();
    setTabOrderByIndex();

    Text1->setText(paths.pathBox);
    currentPath = Text1->text();
    browseFolder = paths.browseFolder;
    setNoGameHint(!paths.gameFound);
    typingPause.setSingleShot(true);
    typingPause.setInterval(TypingPauseMilliseconds);
    connect(&typingPause, &QTimer::timeout, this, &Form1::showFileState);
    busyCursorDelay.setSingleShot(true);
    busyCursorDelay.setInterval(BusyCursorDelayMilliseconds);
    connect(&busyCursorDelay, &QTimer::timeout, this, [this] { setCursor(Qt::BusyCursor); });
    connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(help, &QAction::triggered, this, &Form1::help_Click);
    connect(about, &QAction::triggered, this, &Form1::about_Click);
    connect(restore, &QAction::triggered, this, &Form1::restore_Click);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    centreOnScreen();
    Text1->setFocus();
}

Form1::~Form1()
{
    for (QFuture<void> *running : {&writeWork, &lookWork, &searchWork})
        running->waitForFinished();
}

bool Form1::busy() const
{
    return searching || looking || lookAgain || addPending || writing || reporting ||
           typingPause.isActive();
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
        if (ticks.test(i) && Check3[i]->isEnabled())
            Check3[i]->setChecked(true);
    }
}

void Form1::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(fromTwips(ClientArea).size());
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(InactiveCaptionText));
    // The style's pale disabled text all but vanishes on this background; an
    // applied vehicle's box must stay readable.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(ClassicGrayText));
    client->setPalette(palette);
    setCentralWidget(client);

    Image1 = place(new QLabel(client), "Image1", Image1Box);
    Image1->setPixmap(banner(devicePixelRatioF()));
    Image1->setScaledContents(true);
    Image1->setAccessibleName(title());

    Text1 = place(new QLineEdit(client), "Text1", Text1Box, arial(11.25, false));
    Text1->setAccessibleName(QStringLiteral("Путь к файлу default.ide"));
    // A file dropped from a file manager gives its path, not its URL.
    Text1->installEventFilter(this);
    Command1 = place(new QPushButton(QStringLiteral("Обзор"), client), "Command1", Command1Box,
                     arial(12, true));
    for (const CheckBoxPlace &p : CheckBoxPlaces) {
        Check3[p.index] = place(new QCheckBox(captionOf(vehicleEntry(p.index)), client),
                                QStringLiteral("Check3_%1").arg(p.index), p.box, arial(9.75, true));
    }
    Command2 = place(new QPushButton(QStringLiteral("Добавить"), client), "Command2", Command2Box,
                     arial(9.75, true));
    // As on Windows, Enter presses the focused button, not only Space.
    for (QPushButton *button : {Command1, Command2})
        button->setAutoDefault(true);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched != Text1 ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QMainWindow::eventFilter(watched, event);
    // Drag events are all drop events.
    auto *drop = static_cast<QDropEvent *>(event);
    const QString file = droppedFile(drop->mimeData());
    if (file.isEmpty())
        return false; // dropped text: the box's own handling
    if (type == QEvent::Drop) {
        Text1->setText(file);
        showFileState();
    }
    drop->acceptProposedAction();
    return true;
}

void Form1::createMenu()
{
    fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    restore = fileMenu->addAction(QStringLiteral("Восстановить исходный файл"));
    restore->setObjectName(QStringLiteral("restore"));
    restore->setEnabled(false);

    vopros = menuBar()->addMenu(QStringLiteral("?"));
    vopros->setObjectName(QStringLiteral("vopros"));

    help = vopros->addAction(QStringLiteral("Помощь"));
    help->setObjectName(QStringLiteral("help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));

    about = vopros->addAction(QStringLiteral("О программе"));
    about->setObjectName(QStringLiteral("about"));
    about->setShortcut(QKeySequence(Qt::Key_F2));
}

void Form1::setTabOrderByIndex()
{
    std::vector<std::pair<int, QWidget *>> order{
        {Text1TabIndex, Text1}, {Command1TabIndex, Command1}, {Command2TabIndex, Command2}};
    for (const CheckBoxPlace &place : CheckBoxPlaces)
        order.emplace_back(place.tabIndex, Check3[place.index]);
    std::sort(order.begin(), order.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1].second, order[i].second);
}

void Form1::centreOnScreen()
{
    adjustSize();
    if (const QScreen *screen = this->screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
}

void Form1::Command2_Click()
{
    if (writing || reporting || addPending)
        return;
    addPending = true;
    // Typed a moment ago, or still being looked at: the boxes must first show
    // the file this Add patches.
    if (typingPause.isActive())
        showFileState();
    else if (!looking)
        startAdd();
    showBusy();
}

void Form1::startAdd()
{
    addPending = false;
    writing = true;
    showBusy();
    const Boxes before = boxes();
    Selection selected;
    for (std::size_t i = 0; i < VehicleCount; ++i)
        selected.set(i, before[i].ticked);
    const QString text = currentPath;
    const auto work = [text, selected, environment = environment] {
        AddDone done;
        done.file = fileToPatch(text, environment);
        done.copy = done.file != definitionsPath(text);
        done.outcome = addVehicles(done.file, selected);
        done.backup = hasBackup(done.file);
        done.gameRuns = done.outcome.succeeded() && gameIsRunning();
        return done;
    };
    writeWork = runInBackground(this, work, [this, text, selected, before](const AddDone &done) {
        reportStarts();
        if (closeWhenDone)
            return writeDone();
        const AddOutcome &outcome = done.outcome;
        // A failure that left the file other than it was: the boxes, the
        // restore item and the tooltip follow what is there now.
        if (outcome.write.file != FileAfter::Unchanged)
            lookAgain = true;
        if (!outcome.succeeded()) {
            if (outcome.write.failure == WriteFailure::NoPermission && canStartElevated())
                offerElevation(outcome, selected, text);
            else
                showMessage(this, messageFor(outcome), title(), QMessageBox::Critical);
            return writeDone();
        }
        noteAdded(reportSlots, selected, outcome);
        QString report = messageFor(outcome, reportSlots);
        if (done.copy)
            report += QLatin1Char('\n') + virtualStoreLine(QDir::toNativeSeparators(done.file));
        showMessage(this, report + gameRunningTail(done.gameRuns), title(),
                    QMessageBox::Information);
        // What was added is in traffic; a box the player changed meanwhile
        // keeps the change.
        Boxes after = boxesAfterAdd(before);
        const Boxes now = boxes();
        for (std::size_t i = 0; i < VehicleCount; ++i) {
            if (!selected.test(i))
                after[i] = now[i];
        }
        showBoxes(after);
        backupThere = done.backup;
        writeDone();
    });
}

void Form1::reportStarts()
{
    writing = false;
    reporting = true;
    showBusy();
}

void Form1::writeDone()
{
    reporting = false;
    if (closeWhenDone) {
        showBusy();
        close();
        return;
    }
    if (lookAgain)
        startLook();
    showBusy();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A write in progress ends first, and then the window.
    if (writing || reporting) {
        closeWhenDone = true;
        event->ignore();
        return;
    }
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
        showMessage(this,
                    QStringLiteral("Ошибка! Не удалось запустить Velmora от имени администратора."),
                    title(), QMessageBox::Critical);
        break;
    }
}

void Form1::restore_Click()
{
    if (writing || reporting || addPending)
        return;
    if (!askQuestion(this, restoreQuestion(missingFile), title(), QMessageBox::Question))
        return;
    writing = true;
    showBusy();
    const QString text = currentPath;
    const auto work = [text, environment = environment] {
        RestoreDone done;
        done.file = fileToPatch(text, environment);
        done.copy = done.file != definitionsPath(text);
        done.outcome = restoreVehicles(done.file);
        done.gameRuns = done.outcome.status == RestoreOutcome::Status::Restored && gameIsRunning();
        done.look = lookAt(text, environment);
        return done;
    };
    writeWork = runInBackground(this, work, [this](const RestoreDone &done) {
        reportStarts();
        if (closeWhenDone)
            return writeDone();
        const RestoreOutcome &outcome = done.outcome;
        QString report = messageFor(outcome);
        if (outcome.status == RestoreOutcome::Status::Restored) {
            if (done.copy)
                report += QLatin1Char('\n') + virtualStoreLine(QDir::toNativeSeparators(done.file));
            report += gameRunningTail(done.gameRuns);
        }
        showMessage(this, report, title(),
                    outcome.succeeded() ? QMessageBox::Information : QMessageBox::Critical);
        if (done.look.text == currentPath)
            showLook(done.look);
        writeDone();
    });
}

void Form1::Command1_Click()
{
    // A cancelled dialog leaves the path as it was.
    const QString chosen =
        CommonDialog1->showOpen(this, definitionsPath(currentPath), browseFolder);
    if (!chosen.isEmpty()) {
        Text1->setText(chosen);
        showFileState();
    }
}

void Form1::Text1_Change(const QString &text)
{
    currentPath = text;
    typingPause.start();
}

// One look at a time; a look asked for meanwhile follows it.
void Form1::showFileState()
{
    typingPause.stop();
    if (looking || writing || reporting) {
        lookAgain = true;
        return showBusy();
    }
    startLook();
}

void Form1::startLook()
{
    looking = true;
    lookAgain = false;
    showBusy();
    lookWork = runInBackground(
        this, [text = currentPath, environment = environment] { return lookAt(text, environment); },
        [this](const Look &look) { lookDone(look); });
}

void Form1::lookDone(const Look &look)
{
    looking = false;
    // A look at what the box no longer says is dropped: the newer one follows.
    const bool current = look.text == currentPath;
    if (current)
        showLook(look);
    if (!writing && !reporting) {
        if (lookAgain || (!current && !typingPause.isActive()))
            return startLook();
        if (addPending && !typingPause.isActive())
            return startAdd();
    }
    showBusy();
}

// The boxes follow the file: a vehicle it has in traffic already is ticked
// and greyed, as after an Add. A change to another file (or to none) frees
// what was greyed for the old one, and the report starts afresh.
void Form1::showLook(const Look &look)
{
    backupThere = look.backup;
    showBoxes(boxesForFile(boxes(), look.states, look.file == shownFile));
    if (look.file != shownFile) {
        reportSlots = {};
        shownFile = look.file;
    }
    if (look.states)
        setNoGameHint(false);
    if (!look.missing.isEmpty() || !missingFile.isEmpty()) {
        const QString hint = look.missing.isEmpty() ? QString() : missingFileHint(look.missing);
        Text1->setToolTip(hint);
        Text1->setAccessibleDescription(hint);
    }
    missingFile = look.missing;
}

void Form1::searchDone(const StartPaths &paths)
{
    searching = false;
    Text1->setPlaceholderText({});
    browseFolder = paths.browseFolder;
    // What the player typed meanwhile is theirs.
    if (Text1->text().isEmpty())
        Text1->setText(paths.pathBox);
    setNoGameHint(!paths.gameFound);
    showFileState();
}

void Form1::setNoGameHint(bool shown)
{
    const QString hint = shown ? noGameHint() : QString();
    Text1->setToolTip(hint);
    Text1->setAccessibleDescription(hint);
}

// Add and restore wait for the write that runs; the rest of the window
// answers as ever.
void Form1::showBusy()
{
    const bool writes = writing || reporting || addPending;
    Command2->setEnabled(!writes);
    restore->setEnabled(backupThere && !writes && !looking);
    if (searching || looking || lookAgain || addPending || writing) {
        if (!busyCursorDelay.isActive() && cursor().shape() != Qt::BusyCursor)
            busyCursorDelay.start();
    } else {
        busyCursorDelay.stop();
        unsetCursor();
    }
    if (!busy())
        emit idle();
}

Boxes Form1::boxes() const
{
    Boxes boxes;
    for (std::size_t i = 0; i < VehicleCount; ++i)
        boxes[i] = {Check3[i]->isChecked(), Check3[i]->isEnabled(), hints[i]};
    return boxes;
}

void Form1::showBoxes(const Boxes &boxes)
{
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        Check3[i]->setChecked(boxes[i].ticked);
        Check3[i]->setEnabled(boxes[i].enabled);
        Check3[i]->setToolTip(tipFor(boxes[i].hint));
        hints[i] = boxes[i].hint;
    }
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
