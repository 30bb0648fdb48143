#include "application.h"
#include "form1.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

using namespace velmora;

// The whole screen, as a kiosk compositor (cage, Steam Deck's Game Mode) gives it: 1280x800
// offscreen (tests/CMakeLists.txt).
class TestWholeScreen : public QObject {
    Q_OBJECT

private slots:
    void centredOnTheWholeScreen_data();
    void centredOnTheWholeScreen();
};

void TestWholeScreen::centredOnTheWholeScreen_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximized") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

// Its fixed layout in the middle at its own size; a normal window again, its fixed size.
void TestWholeScreen::centredOnTheWholeScreen()
{
    QFETCH(Qt::WindowState, state);

    Form1 form(StartPaths{defaultDefinitionsPath(), {}}, [] { return false; });
    centreOnWholeScreen(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize fixed = form.size();
    QWidget *client = form.centralWidget();
    const QSize clientSize = client->size();

    form.setWindowState(state);
    const QScreen *screen = form.screen();
    const QRect whole =
        state == Qt::WindowFullScreen ? screen->geometry() : screen->availableGeometry();
    QTRY_COMPARE(form.frameGeometry().size(), whole.size());
    QTRY_COMPARE(client->size(), clientSize);
    const QPoint centre = QRect(client->mapTo(&form, QPoint(0, 0)), clientSize).center();
    const QPoint middle = form.rect().center();
    // The menu bar stays above, so the client sits lower by half of it.
    QVERIFY2(qAbs(centre.x() - middle.x()) <= 1 &&
                 qAbs(centre.y() - middle.y()) <= (fixed.height() - clientSize.height()) / 2 + 1,
             qPrintable(QStringLiteral("client centred at %1,%2 in %3x%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(form.width())
                            .arg(form.height())));

    form.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(form.size(), fixed);
    QCOMPARE(client->pos(), client->mapTo(&form, QPoint(0, 0)));
    QCOMPARE(form.minimumSize(), fixed);
    QCOMPARE(form.maximumSize(), fixed);
}

QTEST_MAIN(TestWholeScreen)
#include "tst_wholescreen.moc"
