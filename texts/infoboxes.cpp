#include "infoboxes.h"

#include <QCoreApplication>
#include <QStringList>

namespace velmora {

// The translation's context of this file's texts.
struct InfoBoxes {
    Q_DECLARE_TR_FUNCTIONS(InfoBoxes)
};

QString helpTitle()
{
    return InfoBoxes::tr("Помощь");
}

QString helpText()
{
    return QStringList{
        InfoBoxes::tr("Нужно указать путь к файлу default.ide, "),
        InfoBoxes::tr("который находиться в папке data."),
        InfoBoxes::tr("Затем нужно выбрать машины которые вы хотите добавить"),
        InfoBoxes::tr("и нажать кнопку 'Добавить'."),
        InfoBoxes::tr("НЕ РЕКОМЕНДУЕТСЯ НЕСКОЛЬКО РАЗ  ДОБАВЛЯТЬ ОДНИ И ТЕ ЖЕ МАШИНЫ"),
        InfoBoxes::tr("Т.К. МОГУТ ВОЗНИКНУТЬ ОШИБКИ!!!"),
    }
        .join(QLatin1Char('\n'));
}

QString aboutTitle()
{
    return InfoBoxes::tr("О программе");
}

QString aboutText()
{
    return QStringList{
        InfoBoxes::tr("Velmora - мод для GTA:Vice City"),
        InfoBoxes::tr("Добавляет на улицы города 8 машин"),
        InfoBoxes::tr("Made by the Velmora team (velmora.team@example.org)"),
    }
        .join(QLatin1Char('\n'));
}

} // namespace velmora
