#include "form1controls.h"

#include "application.h"
#include "controltexts.h"
#include "vehicletexts.h"
#include "windowtexts.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

// The layout is given in twips; 15 twips are one pixel at 96 dpi, and Qt's
// device-independent pixels carry that to other densities.
constexpr int TwipsPerPixel = 15;

struct Twips {
    int left, top, width, height;
};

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

constexpr int Text1TabIndex = 0;
constexpr int Command1TabIndex = 1;
constexpr int Command2TabIndex = 3;

// Classic Windows' colour for inactive caption text.
constexpr QRgb InactiveCaptionText = qRgb(212, 208, 200);
constexpr QRgb ClassicGrayText = qRgb(128, 128, 128);

int pixels(int twips, qreal scale)
{
    return int(std::lround(twips * scale / TwipsPerPixel));
}

// Edges rounded, not sizes: controls that meet in twips meet on screen.
QRect fromTwips(Twips t, qreal scale)
{
    const int left = pixels(t.left, scale);
    const int top = pixels(t.top, scale);
    return QRect(left, top, pixels(t.left + t.width, scale) - left,
                 pixels(t.top + t.height, scale) - top);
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

// Names a control and puts it at its place in the layout, in its font.
class Placer {
public:
    explicit Placer(qreal scale) : scale(scale) {}

    template <typename Control> Control *place(Control *control, const QString &name, Twips box)
    {
        control->setObjectName(name);
        control->setGeometry(fromTwips(box, scale));
        return control;
    }
    template <typename Control>
    Control *place(Control *control, const QString &name, Twips box, qreal pointSize, bool bold)
    {
        control->setFont(arial(pointSize * scale, bold));
        return place(control, name, box);
    }

private:
    qreal scale;
};

} // namespace

FileDrop::FileDrop(QLineEdit *box, std::function<void(const QString &)> dropped)
    : QObject(box), dropped(std::move(dropped))
{
    box->installEventFilter(this);
}

bool FileDrop::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Drag events are all drop events.
    auto *drop = static_cast<QDropEvent *>(event);
    const QMimeData *mime = drop->mimeData();
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty() ||
        !mime->urls().constFirst().isLocalFile())
        return false;
    if (type == QEvent::Drop)
        dropped(QDir::toNativeSeparators(mime->urls().constFirst().toLocalFile()));
    drop->acceptProposedAction();
    return true;
}

QSize clientSize()
{
    return fromTwips(ClientArea, 1.0).size();
}

QMargins frameAllowance()
{
    return {8, 32, 8, 8};
}

qreal scaleToFit(QSize window, const QRect &workArea)
{
    const QSize room = workArea.marginsRemoved(frameAllowance()).size();
    if (window.isEmpty() || (window.width() <= room.width() && window.height() <= room.height()))
        return 1.0;
    const qreal scale =
        std::min(qreal(room.width()) / window.width(), qreal(room.height()) / window.height());
    // In whole percent, down, so that rounding never leaves it too large.
    return std::max(std::floor(scale * 100) / 100, 0.25);
}

void Form1Controls::setUp(QMainWindow *window)
{
    window->setObjectName(QStringLiteral("Form1"));
    window->setWindowTitle(title());
    // Its icon is the application's (setUpApplication), read once for every
    // window and box.
    // A fixed single border: closable, but no minimise, maximise or resize.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);

    QMenuBar *menuBar = window->menuBar();
    fileMenu = menuBar->addMenu(QString());
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    restore = fileMenu->addAction(QString());
    restore->setObjectName(QStringLiteral("restore"));
    restore->setEnabled(false);

    vopros = menuBar->addMenu(QStringLiteral("?"));
    vopros->setObjectName(QStringLiteral("vopros"));
    help = vopros->addAction(QString());
    help->setObjectName(QStringLiteral("help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    about = vopros->addAction(QString());
    about->setObjectName(QStringLiteral("about"));
    about->setShortcut(QKeySequence(Qt::Key_F2));
    // Each language by its own name, under a title in both: whichever the
    // window speaks, the player finds the other.
    language = vopros->addMenu(languageMenuTitle());
    language->setObjectName(QStringLiteral("language"));
    auto *languages = new QActionGroup(language);
    russian = language->addAction(languageName(Language::Russian));
    russian->setObjectName(QStringLiteral("russian"));
    english = language->addAction(languageName(Language::English));
    english->setObjectName(QStringLiteral("english"));
    for (QAction *action : {russian, english}) {
        action->setCheckable(true);
        languages->addAction(action);
    }

    // The menu bar as it is, and the layout, against the work area.
    if (const QScreen *screen = window->screen()) {
        const QSize layout = clientSize() + QSize(0, menuBar->sizeHint().height());
        scale = scaleToFit(layout, screen->availableGeometry());
    }
    if (scale != 1.0) {
        QFont font = menuBar->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        menuBar->setFont(font);
    }

    auto *client = new QWidget(window);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(fromTwips(ClientArea, scale).size());
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(InactiveCaptionText));
    // The style's pale disabled text all but vanishes on this background; an
    // applied vehicle's box must stay readable.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(ClassicGrayText));
    client->setPalette(palette);
    window->setCentralWidget(client);

    Placer at(scale);
    Image1 = at.place(new QLabel(client), QStringLiteral("Image1"), Image1Box);
    Image1->setPixmap(banner(window->devicePixelRatioF() * scale));
    Image1->setScaledContents(true);
    Image1->setAccessibleName(title());

    Text1 = at.place(new QLineEdit(client), QStringLiteral("Text1"), Text1Box, 11.25, false);
    Command1 = at.place(new QPushButton(client), QStringLiteral("Command1"), Command1Box, 12, true);
    for (const CheckBoxPlace &p : CheckBoxPlaces) {
        Check3[p.index] = at.place(new QCheckBox(client), QStringLiteral("Check3_%1").arg(p.index),
                                   p.box, 9.75, true);
    }
    Command2 =
        at.place(new QPushButton(client), QStringLiteral("Command2"), Command2Box, 9.75, true);
    retranslate();
    // As on Windows, Enter presses the focused button, not only Space.
    for (QPushButton *button : {Command1, Command2})
        button->setAutoDefault(true);

    std::vector<std::pair<int, QWidget *>> order{
        {Text1TabIndex, Text1}, {Command1TabIndex, Command1}, {Command2TabIndex, Command2}};
    for (const CheckBoxPlace &place : CheckBoxPlaces)
        order.emplace_back(place.tabIndex, Check3[place.index]);
    std::sort(order.begin(), order.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1].second, order[i].second);
}

void Form1Controls::placeOnScreen(QMainWindow *window) const
{
    window->adjustSize();
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect workArea = screen->availableGeometry();
    QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), workArea);
    placed.moveTop(std::max(placed.top(), workArea.top() + frameAllowance().top()));
    window->setGeometry(placed);
}

void Form1Controls::retranslate()
{
    fileMenu->setTitle(fileMenuTitle());
    restore->setText(restoreItem());
    help->setText(helpItem());
    about->setText(aboutItem());
    (shownLanguage() == Language::English ? english : russian)->setChecked(true);

    Text1->setAccessibleName(pathBoxName());
    Command1->setText(browseButton());
    Command2->setText(addButton());
    for (const CheckBoxPlace &p : CheckBoxPlaces) {
        QCheckBox *box = Check3[p.index];
        box->setText(captionOf(vehicleEntry(p.index)));
        // A font wider than Arial's would cut a caption short: the box grows to it within the
        // window, and is its own width again for a shorter one.
        const int given = fromTwips(p.box, scale).width();
        const QWidget *client = box->parentWidget();
        box->resize(std::max(given, std::min(box->sizeHint().width(), client->width() - box->x())),
                    box->height());
    }
    for (std::size_t i = 0; i < VehicleCount; ++i)
        Check3[i]->setToolTip(tipFor(lines[i]));
}

void Form1Controls::showPath(const QString &path)
{
    Text1->setText(path);
    Text1->setCursorPosition(0);
}

Boxes Form1Controls::boxes() const
{
    Boxes boxes;
    for (std::size_t i = 0; i < VehicleCount; ++i)
        boxes[i] = {Check3[i]->isChecked(), Check3[i]->isEnabled(), lines[i]};
    return boxes;
}

void Form1Controls::showBoxes(const Boxes &boxes)
{
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        Check3[i]->setChecked(boxes[i].ticked);
        Check3[i]->setEnabled(boxes[i].enabled);
        Check3[i]->setToolTip(tipFor(boxes[i].line));
        lines[i] = boxes[i].line;
    }
}

void Form1Controls::tick(Selection ticks)
{
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        if (ticks.test(i) && Check3[i]->isEnabled())
            Check3[i]->setChecked(true);
    }
}

} // namespace velmora
