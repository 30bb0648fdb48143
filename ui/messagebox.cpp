#include "messagebox.h"

#include "controltexts.h"

#include <QAccessible>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace velmora {

namespace {

constexpr QChar ZeroWidthSpace(0x200B);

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

QStyle::StandardPixmap pictureOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return QStyle::SP_MessageBoxInformation;
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    case QMessageBox::NoIcon:
        break;
    }
    return QStyle::SP_CustomBase;
}

} // namespace

MessageBox::MessageBox(QWidget *parent, const QString &text, const QString &title,
                       QMessageBox::Icon icon, Buttons buttons)
    : QDialog(parent), written(text), shownIcon(icon)
{
    setWindowTitle(title);
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const int gap = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    grid->setHorizontalSpacing(2 * qMax(gap, 6));

    int iconWidth = 0;
    if (icon != QMessageBox::NoIcon) {
        auto *picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("icon"));
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        picture->setPixmap(
            style()->standardIcon(pictureOf(icon), nullptr, this).pixmap(side, side));
        picture->setAlignment(Qt::AlignTop);
        grid->addWidget(picture, 0, 0, Qt::AlignTop);
        iconWidth = side + grid->horizontalSpacing();
    }

    label = new QLabel(this);
    label->setObjectName(QStringLiteral("text"));
    // Plain text: a path or a label must never be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    // As wide as the longest line, so that none of the fixed texts wraps,
    // up to most of the screen's width; a longer line wraps.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const QMargins margins = grid->contentsMargins();
    const int limit = screenWidth * 9 / 10 - iconWidth - margins.left() - margins.right();
    const QFontMetrics metrics(label->font());
    int widest = 0;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const int width = metrics.horizontalAdvance(line) + metrics.averageCharWidth();
        if (width > limit)
            line = breakableAtSeparators(line);
        widest = qMax(widest, qMin(width, limit));
    }
    label->setText(lines.join(QLatin1Char('\n')));
    label->setFixedWidth(widest);
    label->setMinimumHeight(label->heightForWidth(widest));
    grid->addWidget(label, 0, 1);

    buttonBox = new QDialogButtonBox(this);
    buttonBox->setCenterButtons(
        style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this));
    if (buttons == Buttons::YesNo) {
        buttonBox->addButton(QDialogButtonBox::Yes)->setText(yesButton());
        QPushButton *no = buttonBox->addButton(QDialogButtonBox::No);
        no->setText(noButton());
        no->setDefault(true);
        no->setFocus();
    } else {
        QPushButton *ok = buttonBox->addButton(QDialogButtonBox::Ok);
        ok->setDefault(true);
        ok->setFocus();
    }
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttonBox, 1, 0, 1, 2);
}

void MessageBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A screen reader reads the box out, as it does Windows' own.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// What the player copies from a box (Ctrl+C, as Windows' own boxes offer) is
// its title and text as written, without the break points.
void MessageBox::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Copy))
        return QDialog::keyPressEvent(event);
    const QString rule = QStringLiteral("---------------------------\n");
    QGuiApplication::clipboard()->setText(rule + windowTitle() + QLatin1Char('\n') + rule +
                                          written + QLatin1Char('\n') + rule);
}

void showMessage(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    MessageBox(parent, text, title, icon, MessageBox::Buttons::Ok).exec();
}

bool askQuestion(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    return MessageBox(parent, text, title, icon, MessageBox::Buttons::YesNo).exec() ==
           QDialog::Accepted;
}

} // namespace velmora
