// Form1 on the screen its environment gives, in the language named ("en", "saved FOLDER",
// else Russian), printing "name value" lines for the small-screen and caption tests.
#include "application.h"
#include "form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTextStream>

// Shows the window, handles the waiting events once and reads off the sizes, then ends without
// ever entering the event loop.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // "saved FOLDER": the language in FOLDER's settings, as a start reads it.
    const QStringList arguments = QCoreApplication::arguments();
    const bool saved = arguments.value(1) == QLatin1String("saved");
    // Has to come before savedLanguage below: the default format and path count only for QSettings
    // objects made afterwards.
    if (saved) {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, arguments.value(2));
    }
    // A language code that is not recognised falls back to Russian.
    velmora::setUpApplication(
        app,
        saved ? velmora::savedLanguage()
              : velmora::languageFromCode(arguments.value(1)).value_or(velmora::Language::Russian));
    velmora::Form1 form(velmora::StartPaths{velmora::defaultDefinitionsPath(), {}},
                        [] { return false; });
    form.show();
    // Lets the pending show and layout events run, so the sizes read below are those of the window
    // as laid out.
    QCoreApplication::processEvents();
    const auto rect = [](const QRect &r) {
        return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QTextStream out(stdout);
    // The work area, frame and window are in screen coordinates, the rest relative to their parent
    // widget. The frame includes the title bar and borders, the window does not. Controls are
    // found by object name, so renaming one in the form breaks this.
    out << "workArea " << rect(form.screen()->availableGeometry()) << '\n'
        << "frame " << rect(form.frameGeometry()) << '\n'
        << "window " << rect(form.geometry()) << '\n'
        << "client " << rect(form.centralWidget()->geometry()) << '\n'
        << "banner " << rect(form.findChild<QLabel *>(QStringLiteral("Image1"))->geometry()) << '\n'
        << "add " << rect(form.findChild<QPushButton *>(QStringLiteral("Command2"))->geometry())
        << '\n'
        << "pathFont " << form.findChild<QLineEdit *>(QStringLiteral("Text1"))->font().pointSizeF()
        << '\n'
        << "menuFont " << form.menuBar()->font().pointSizeF() << ' '
        << QApplication::font(form.menuBar()).pointSizeF() << '\n';
    // Captions the window cuts short, and the font they got.
    int clipped = 0;
    const QList<QCheckBox *> boxes = form.findChildren<QCheckBox *>();
    for (const QCheckBox *box : boxes)
        clipped += box->sizeHint().width() > box->width() ? 1 : 0;
    // A button's caption within the room its frame leaves.
    int cutButtons = 0;
    const QList<QPushButton *> buttons = form.findChildren<QPushButton *>();
    for (const QPushButton *button : buttons) {
        // A caption 90 pixels wide with a margin of 6 needs 96: a 95-pixel button counts as cut, a
        // 96-pixel one does not.
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        cutButtons += QFontMetrics(button->font()).horizontalAdvance(button->text()) + margin >
                              button->width()
                          ? 1
                          : 0;
    }
    // Each pair is the total, then how many are cut. QFontInfo names the font really used, not the
    // one asked for, and its spaces are dropped so the value stays one word.
    out << "captions " << boxes.size() << ' ' << clipped << '\n'
        << "buttons " << buttons.size() << ' ' << cutButtons << '\n'
        << "addCaption " << form.findChild<QPushButton *>(QStringLiteral("Command2"))->text()
        << '\n'
        << "captionFont " << QFontInfo(boxes.value(0)->font()).family().remove(QLatin1Char(' '))
        << '\n';
    return 0;
}
