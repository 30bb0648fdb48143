#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace velmora {

// The one modal box that every message of the program goes through: a text
// (lines split by line feeds), a title, an icon and a single OK button.
void showMessage(QWidget *parent, const QString &text, const QString &title,
                 QMessageBox::Icon icon);

// The same box with "Да" and "Нет" in place of OK; whether the answer was yes.
bool askQuestion(QWidget *parent, const QString &text, const QString &title,
                 QMessageBox::Icon icon);

} // namespace velmora
