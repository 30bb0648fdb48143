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

    // In currentPath's folder with the file selected where they exist, else in fallbackFolder
    // (the game's data folder, where one was found), else home.
    static std::unique_ptr<QFileDialog> createDialog(QWidget *parent, const QString &currentPath,
                                                     const QString &fallbackFolder = {});

    // Sizes a dialog to fit its screen's available area, title bar included.
    static void fitScreen(QWidget &dialog);

    // Shows the dialog modally. Returns the chosen file's full path, or an
    // empty string when the user cancelled.
    virtual QString showOpen(QWidget *parent, const QString &currentPath,
                             const QString &fallbackFolder);
};

} // namespace velmora
