#include "commondialog.h"

#include "controltexts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace velmora {

CommonDialog::~CommonDialog() = default;

QString CommonDialog::dialogTitle()
{
    return openDialogTitle();
}

QString CommonDialog::filter()
{
    return openDialogFilter();
}

// Qt's dialog keeps its size in logical pixels whatever the scale: at 200 %
// on a small screen its bottom row would lie below the screen's edge.
void CommonDialog::fitScreen(QWidget &dialog)
{
    const QWidget *owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Its frame as the platform gives it to a window made now; where a window
    // manager adds the frame later (X11), a title bar's room.
    dialog.winId();
    const QMargins frame =
        dialog.windowHandle() ? dialog.windowHandle()->frameMargins() : QMargins();
    QSize chrome(frame.left() + frame.right(), frame.top() + frame.bottom());
    if (chrome.isNull())
        chrome.setHeight(dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    dialog.resize(dialog.sizeHint().boundedTo(screen->availableGeometry().size() - chrome));
}

std::unique_ptr<QFileDialog> CommonDialog::createDialog(QWidget *parent, const QString &currentPath,
                                                        const QString &fallbackFolder)
{
    auto dialog = std::make_unique<QFileDialog>(parent, dialogTitle());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(filter());
    dialog->setOption(QFileDialog::HideNameFilterDetails);
#ifndef Q_OS_WIN
    // The game's file is often spelt Default.ide: Qt's own dialog matches the filter in any case,
    // as Windows' does; a desktop's native dialog may not.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
#endif

    const QFileInfo current(currentPath);
    if (!currentPath.isEmpty() && current.absoluteDir().exists() &&
        (current.isFile() || fallbackFolder.isEmpty())) {
        dialog->setDirectory(current.absoluteDir());
        if (current.isFile())
            dialog->selectFile(current.fileName());
    } else if (!fallbackFolder.isEmpty() && QFileInfo(fallbackFolder).isDir()) {
        dialog->setDirectory(fallbackFolder);
    } else {
        dialog->setDirectory(QDir::home());
    }
    fitScreen(*dialog);
    return dialog;
}

QString CommonDialog::showOpen(QWidget *parent, const QString &currentPath,
                               const QString &fallbackFolder)
{
    const std::unique_ptr<QFileDialog> dialog = createDialog(parent, currentPath, fallbackFolder);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    // Qt returns forward slashes; on Windows they become backslashes.
    return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
}

} // namespace velmora
