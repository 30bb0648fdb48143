#pragma once

#include "boxrule.h"
#include "gamedata/vehicletable.h"
#include "language.h"

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;

namespace velmora {

// As a form designer places them (twips, fonts, banner), at one scale: 1 unless the window would
// not fit the work area (a laptop at 150 %), rather than a title bar or Add off the screen.
struct Form1Controls {
    QLabel *Image1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    std::array<QCheckBox *, VehicleCount> Check3{};
    QMenu *fileMenu = nullptr;
    QAction *restore = nullptr;
    QMenu *vopros = nullptr;
    QAction *help = nullptr;
    QAction *about = nullptr;
    QMenu *language = nullptr;
    QAction *russian = nullptr;
    QAction *english = nullptr;

    // Each box's line as the last look found it, which its tooltip speaks of.
    std::array<std::optional<LineState>, VehicleCount> lines{};
    qreal scale = 1.0;

    // The window's name, title, icon and fixed border, and its controls.
    void setUp(QMainWindow *window);
    // Centred in the work area of the window's screen, its title bar on it.
    void placeOnScreen(QMainWindow *window) const;
    // Every caption, name and tooltip in the language installed now, that
    // language checked in the menu.
    void retranslate();
    // A path put in the box, shown from its start: the drive and the first
    // folders, not the file's name alone.
    void showPath(const QString &path);

    Boxes boxes() const;
    void showBoxes(const Boxes &boxes);
    // Ticks those of ticks whose boxes are not greyed.
    void tick(Selection ticks);
};

// A file dropped on the path box from a file manager gives its path, not
// its URL; dropped text is the box's own. Lives as long as the box.
class FileDrop : public QObject {
public:
    FileDrop(QLineEdit *box, std::function<void(const QString &)> dropped);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QString &)> dropped;
};

// The window's client area at scale 1, without the menu bar.
QSize clientSize();

// What the window system draws around a window, allowed for before it is
// shown and its frame is known: a title bar and thin borders.
QMargins frameAllowance();

// The largest scale at most 1 at which a window of this size, its frame
// allowed for, fits in the work area: 1 wherever it fits.
qreal scaleToFit(QSize window, const QRect &workArea);

} // namespace velmora
