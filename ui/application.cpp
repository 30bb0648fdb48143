#include "application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

namespace velmora {

QFont arial(qreal pointSize, bool bold)
{
    // Liberation Sans and Arimo share Arial's metrics and carry Cyrillic.
    QFont font;
    font.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    // Where none of them is (a Steam Deck, a bare Linux), a sans serif as well,
    // not the system's default serif.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QIcon velmoraIcon()
{
    // Each picture is one size, named for it; the build compiles in the
    // sizes a window shows (title bar, task bar, Alt+Tab).
    QIcon icon;
    const QDir pictures(QStringLiteral(":/velmora/icons"));
    for (const QString &name : pictures.entryList(QDir::Files)) {
        const int size = name.section(QLatin1Char('-'), -1).section(QLatin1Char('.'), 0, 0).toInt();
        icon.addFile(pictures.filePath(name), QSize(size, size));
    }
    return icon;
}

bool noDisplay(int argc, char **argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrncmp(argv[i], "-platform=", 10) == 0)
            return false;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return false;
#endif
}

namespace {

// A kiosk's maximize cannot change the layout's fixed size: while maximized or full screen the
// window takes the screen's, its layout in the middle.
class WholeScreenCentring : public QObject {
public:
    explicit WholeScreenCentring(QMainWindow &window) : QObject(&window), window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &window)
            return false;
        if (event->type() == QEvent::WindowStateChange)
            follow(window.windowState());
        else if (event->type() == QEvent::Resize && fixed.isValid())
            centre();
        return false;
    }

private:
    void follow(Qt::WindowStates state)
    {
        QLayout *layout = window.layout();
        if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            if (fixed.isValid())
                return;
            fixed = window.size();
            layout->setSizeConstraint(QLayout::SetMinimumSize);
            window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            fill(state);
        } else if (fixed.isValid()) {
            const QSize size = fixed;
            fixed = {};
            window.setContentsMargins({});
            window.setFixedSize(size);
            layout->setSizeConstraint(QLayout::SetFixedSize);
        }
    }

    // Less the frame (Wayland's is drawn by Qt), through the window's handle: a widget's resize
    // would end its maximized state.
    void fill(Qt::WindowStates state)
    {
        QWindow *handle = window.windowHandle();
        const QScreen *screen = window.screen();
        if (!fixed.isValid() || !handle || !screen)
            return;
        const QMargins frame = handle->frameMargins();
        const QSize whole = state & Qt::WindowFullScreen ? screen->geometry().size()
                                                         : screen->availableGeometry().size();
        handle->resize(whole - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    }

    void centre()
    {
        const QSize room = (window.size() - fixed).expandedTo({0, 0});
        window.setContentsMargins(room.width() / 2, room.height() / 2,
                                  room.width() - room.width() / 2,
                                  room.height() - room.height() / 2);
    }

    QMainWindow &window;
    QSize fixed; // the layout's size, while the window has the whole screen
};

} // namespace

void centreOnWholeScreen(QMainWindow &window)
{
    window.installEventFilter(new WholeScreenCentring(window));
}

bool setUpApplication(QApplication &app, Language language)
{
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setWindowIcon(velmoraIcon());
    return installLanguage(app, language);
}

} // namespace velmora
