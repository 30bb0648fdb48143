#include "application.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>

namespace velmora {

QIcon velmoraIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 256})
        icon.addFile(QStringLiteral(":/velmora/icons/velmora-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool setUpApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setWindowIcon(velmoraIcon());

    // The program speaks Russian whatever the system's language, and so must
    // the file dialog and the text box's menu that Qt provides.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/velmora/translations/qtbase_ru.qm"))) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

} // namespace velmora
