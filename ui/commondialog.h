#pragma once

#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

namespace velmora {

// The open-file dialog of the Browse button. Tests replace showOpen() to stand
// in for the user.
class CommonDialog {
public:
    virtual ~CommonDialog();

    static QString dialogTitle();
    static QString filter();

    // The dialog as Browse shows it, for showOpen() and for inspection.
    static std::unique_ptr<QFileDialog> createDialog(QWidget *parent);

    // Shows the dialog modally. Returns the chosen file's full path, or an
    // empty string when the user cancelled.
    virtual QString showOpen(QWidget *parent);
};

} // namespace velmora
