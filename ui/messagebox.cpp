#include "messagebox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

namespace velmora {

namespace {

constexpr QChar ZeroWidthSpace(0x200B);

// The widest a message box's text can be on its screen: Qt keeps the box
// itself within a limit of its own and clips a label wider than that.
int widestLabel(const QMessageBox &box)
{
    const QScreen *screen = box.screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // On a small screen Qt lets the box be as wide as the screen, its frame
    // then past the edges.
    const int boxLimit = screenWidth <= 1024 ? screenWidth * 9 / 10 : qMin(screenWidth - 480, 1000);
    int beside = 0;
    if (const QLayout *layout = box.layout()) {
        const QMargins margins = layout->contentsMargins();
        beside += margins.left() + margins.right() + 2 * qMax(layout->spacing(), 6);
    }
    if (const auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        beside += icon->sizeHint().width();
    return boxLimit - beside;
}

// A path has no spaces to wrap at: a line too wide to show whole may wrap
// after each folder's separator.
QString breakableAtSeparators(const QString &line)
{
    QString broken;
    for (const QChar c : line) {
        broken += c;
        if (c == QLatin1Char('\\') || c == QLatin1Char('/'))
            broken += ZeroWidthSpace;
    }
    return broken;
}

// What the player copies from a box (Ctrl+C, as Windows' own boxes offer) is
// its title and text as written, without the break points.
class PlainCopy : public QObject {
public:
    PlainCopy(const QString &title, const QString &text) : title(title), text(text) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
            return false;
        const QString rule = QStringLiteral("---------------------------\n");
        QGuiApplication::clipboard()->setText(rule + title + QLatin1Char('\n') + rule + text +
                                              QLatin1Char('\n') + rule);
        return true;
    }

private:
    QString title;
    QString text;
};

int showBox(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (buttons.testFlag(QMessageBox::Yes)) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
        box.setDefaultButton(QMessageBox::No);
    }
    // Plain text: a path or a label must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    // Each line of the fixed texts is meant to stand as one line, but Qt wraps
    // a box's text at 500 pixels, which splits the help text's warning. A
    // label at least as wide as its longest line is never wrapped, as long
    // as the screen has room; a longer line wraps.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        const QFontMetrics metrics(label->font());
        const int limit = widestLabel(box);
        int widest = 0;
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &line : lines) {
            const int width = metrics.horizontalAdvance(line) + metrics.averageCharWidth();
            if (width > limit)
                line = breakableAtSeparators(line);
            widest = qMax(widest, qMin(width, limit));
        }
        label->setText(lines.join(QLatin1Char('\n')));
        label->setMinimumWidth(widest);
    }
    PlainCopy plainCopy(title, text);
    box.installEventFilter(&plainCopy);
    return box.exec();
}

} // namespace

void showMessage(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    showBox(parent, text, title, icon, QMessageBox::Ok);
}

bool askQuestion(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    return showBox(parent, text, title, icon, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace velmora
