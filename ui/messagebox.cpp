#include "messagebox.h"

#include <QLabel>

namespace velmora {

void showMessage(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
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
    box.exec();
}

} // namespace velmora
