/*
 * Builds one fixed text, Russian first and English after a line break, without tr(), so it needs
 * no translator loaded.
 */
#include "starttexts.h"

namespace velmora {

QString noDisplayText()
{
    return QStringLiteral(
        "Velmora не может запуститься: нет экрана (ни X11, ни Wayland). Запустите её на рабочем "
        "столе; без экрана работает velmora-cli.\n"
        "Velmora cannot start: there is no display (neither X11 nor Wayland). Start it on a "
        "desktop; velmora-cli works without one.");
}

} // namespace velmora
