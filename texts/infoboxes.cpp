#include "infoboxes.h"

#include <QCoreApplication>

namespace velmora {

// The translation's context of this file's texts.
struct InfoBoxes {
    Q_DECLARE_TR_FUNCTIONS(InfoBoxes)
};

QString helpTitle()
{
    return InfoBoxes::tr("Помощь");
}

// Whole, line breaks in it, so a translation breaks lines where its sentences need; "находиться"
// and the two spaces are as players have always seen them.
QString helpText()
{
    return InfoBoxes::tr("Нужно указать путь к файлу default.ide, \n"
                         "который находиться в папке data.\n"
                         "Затем нужно выбрать машины которые вы хотите добавить\n"
                         "и нажать кнопку 'Добавить'.\n"
                         "НЕ РЕКОМЕНДУЕТСЯ НЕСКОЛЬКО РАЗ  ДОБАВЛЯТЬ ОДНИ И ТЕ ЖЕ МАШИНЫ\n"
                         "Т.К. МОГУТ ВОЗНИКНУТЬ ОШИБКИ!!!");
}

QString aboutTitle()
{
    return InfoBoxes::tr("О программе");
}

QString aboutText()
{
    return InfoBoxes::tr("Velmora - мод для GTA:Vice City\n"
                         "Добавляет на улицы города 8 машин\n"
                         "Made by the Velmora team (velmora.team@example.org)");
}

} // namespace velmora
