#pragma once

#include "addmessages.h"
#include "boxrule.h"
#include "gamefinder.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace velmora {

class CommonDialog;

// The program's only window. It owns what lives as long as the window does:
// the current path, the report's slots and the boxes' hints. Its handlers
// turn control events into the core's look, Add and restore, the file dialog
// and the info boxes, and every text the player reads is made here.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // Starts with paths.pathBox in the path box; Browse falls back on
    // paths.browseFolder where the box names no file.
    explicit Form1(const StartPaths &paths, QWidget *parent = nullptr);
    ~Form1() override;

    // Stands in for the open-file dialog, for tests.
    void setCommonDialog(std::unique_ptr<CommonDialog> dialog);

    // Ticks the boxes a copy of Velmora passed on when it started this one
    // with an administrator's rights.
    void tickBoxes(Selection ticks);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void Command2_Click();
    void Command1_Click();
    void Text1_Change(const QString &text);
    void help_Click();
    void about_Click();
    void restore_Click();
    void showFileState();

private:
    void createControls();
    void createMenu();
    void setTabOrderByIndex();
    void centreOnScreen();
    // The file that Add, restore and the boxes work on: the path box's,
    // or Windows' copy of it, which the game reads instead.
    QString fileToPatch() const;
    Boxes boxes() const;
    void showBoxes(const Boxes &boxes);
    void offerElevation(const AddOutcome &outcome, Selection selected);

    QLabel *Image1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    std::array<QCheckBox *, VehicleCount> Check3{};
    std::array<BoxHint, VehicleCount> hints{};
    QMenu *fileMenu = nullptr;
    QAction *restore = nullptr;
    QMenu *vopros = nullptr;
    QAction *help = nullptr;
    QAction *about = nullptr;
    std::unique_ptr<CommonDialog> CommonDialog1;

    QString currentPath;
    ReportSlots reportSlots;
    QString browseFolder;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The file whose vehicles the boxes show, links resolved; empty for none.
    QString shownFile;
    // Looks at the file once typing pauses, never at every key.
    QTimer typingPause;
};

} // namespace velmora
