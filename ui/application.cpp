#include "application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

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

bool setUpApplication(QApplication &app, Language language)
{
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setWindowIcon(velmoraIcon());
    return installLanguage(app, language);
}

} // namespace velmora
