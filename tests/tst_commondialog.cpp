/*
 * Opens the dialog on the primary screen and checks that its frame, button row and file type box
 * lie inside the available area, and that it takes Qt's own size only where that fits.
 */
#include "commondialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QScreen>
#include <QStyle>
#include <QTest>

using namespace velmora;

// On the screen and scale tests/CMakeLists.txt gives: 1280x800 at 200 %, offscreen and Xvfb.
class TestCommonDialog : public QObject {
    Q_OBJECT

private slots:
    void fitsTheScreen();
};

// Whole on the available area, its bottom row ("Типы файлов", "Отмена") too; Qt's size where
// that fits.
void TestCommonDialog::fitsTheScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const std::unique_ptr<QFileDialog> dialog = CommonDialog::createDialog(nullptr, QString());
    // Measured on a plain QFileDialog with the same title that is never shown, so the figure owes
    // nothing to createDialog.
    const QSize natural = QFileDialog(nullptr, CommonDialog::dialogTitle()).sizeHint();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    const auto shown = [&] {
        return QStringLiteral("%1,%2 %3x%4 on %5x%6 (Qt's own size %7x%8)")
            .arg(dialog->frameGeometry().x())
            .arg(dialog->frameGeometry().y())
            .arg(dialog->frameGeometry().width())
            .arg(dialog->frameGeometry().height())
            .arg(area.width())
            .arg(area.height())
            .arg(natural.width())
            .arg(natural.height());
    };
    QVERIFY2(area.contains(dialog->frameGeometry()), qPrintable(shown()));
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    // Both children are looked up among Qt's own widgets; a native dialog has none, and the check
    // below would then fail.
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(buttons && types);
    for (const QWidget *row : {static_cast<QWidget *>(buttons), static_cast<QWidget *>(types)}) {
        QVERIFY(row->isVisible());
        const QRect onScreen(row->mapToGlobal(QPoint(0, 0)), row->size());
        QVERIFY2(area.contains(onScreen), qPrintable(row->objectName() + ' ' + shown()));
    }
    // The size hint leaves out the title bar, so its height is added: on 400 available pixels a
    // 380 high hint under a 30 pixel bar needs 410 and has to shrink.
    const int titleBar = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    if (natural.height() + titleBar <= area.height() && natural.width() <= area.width())
        QCOMPARE(dialog->size(), natural);
    else
        QVERIFY2(dialog->height() < natural.height() || dialog->width() < natural.width(),
                 qPrintable(shown()));
}

QTEST_MAIN(TestCommonDialog)
#include "tst_commondialog.moc"
