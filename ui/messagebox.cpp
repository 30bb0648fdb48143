#include "messagebox.h"

namespace velmora {

void showMessage(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Plain text: a path or a label must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace velmora
