/*
 * Builds the fixed Russian titles and bodies that Form1's help and about handlers pass to
 * showMessage; nothing is stored, so each call makes its strings afresh.
 */
#include "infoboxes.h"

#include <QStringList>

namespace velmora {

QString helpTitle()
{
    return QStringLiteral("Помощь");
}

QString helpText()
{
    // Each entry is one line of the box: six entries joined give five line breaks and none at the
    // end.
    return QStringList{
        QStringLiteral("Нужно указать путь к файлу default.ide, "),
        QStringLiteral("который находиться в папке data."),
        QStringLiteral("Затем нужно выбрать машины которые вы хотите добавить"),
        QStringLiteral("и нажать кнопку 'Добавить'."),
        QStringLiteral("НЕ РЕКОМЕНДУЕТСЯ НЕСКОЛЬКО РАЗ  ДОБАВЛЯТЬ ОДНИ И ТЕ ЖЕ МАШИНЫ"),
        QStringLiteral("Т.К. МОГУТ ВОЗНИКНУТЬ ОШИБКИ!!!"),
    }
        .join(QLatin1Char('\n'));
}

QString aboutTitle()
{
    return QStringLiteral("О программе");
}

QString aboutText()
{
    // The 8 is typed by hand, not taken from VehicleCount, so a change to the vehicle table must
    // be repeated here.
    return QStringList{
        QStringLiteral("Velmora - мод для GTA:Vice City"),
        QStringLiteral("Добавляет на улицы города 8 машин"),
        QStringLiteral("Made by the Velmora team (velmora.team@example.org)"),
    }
        .join(QLatin1Char('\n'));
}

} // namespace velmora
