#include "messagebox.h"

#include <QLabel>
#include <QPushButton>

namespace velmora {

namespace {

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
    // label at least as wide as its longest line is never wrapped.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, metrics.horizontalAdvance(line));
        label->setMinimumWidth(widest + metrics.averageCharWidth());
    }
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
