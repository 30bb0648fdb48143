#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QString>

class QLabel;
class QWidget;

namespace velmora {

// Every message's box. Not QMessageBox, whose width rule wraps the fixed texts and clips a long
// path: each line stands whole where the screen has room, else wraps after folder separators.
class MessageBox : public QDialog {
    Q_OBJECT

public:
    enum class Buttons { Ok, YesNo };

    MessageBox(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon,
               Buttons buttons);

    // The text as written, without the points where it may wrap.
    QString text() const { return written; }
    QMessageBox::Icon icon() const { return shownIcon; }
    QLabel *textLabel() const { return label; }
    QList<QAbstractButton *> buttons() const { return buttonBox->buttons(); }
    QPushButton *button(QDialogButtonBox::StandardButton which) const
    {
        return buttonBox->button(which);
    }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString written;
    QMessageBox::Icon shownIcon;
    QLabel *label = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};

void showMessage(QWidget *parent, const QString &text, const QString &title,
                 QMessageBox::Icon icon);

// The same box with Yes and No in place of OK; whether the answer was yes.
bool askQuestion(QWidget *parent, const QString &text, const QString &title,
                 QMessageBox::Icon icon);

} // namespace velmora
