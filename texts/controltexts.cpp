#include "controltexts.h"

#include <QCoreApplication>

namespace velmora {

// The translation's context of this file's texts.
struct ControlTexts {
    Q_DECLARE_TR_FUNCTIONS(ControlTexts)
};

QString fileMenuTitle()
{
    return ControlTexts::tr("Файл");
}

QString restoreItem()
{
    return ControlTexts::tr("Восстановить исходный файл");
}

QString helpItem()
{
    return ControlTexts::tr("Помощь");
}

QString aboutItem()
{
    return ControlTexts::tr("О программе");
}

QString browseButton()
{
    return ControlTexts::tr("Обзор");
}

QString addButton()
{
    return ControlTexts::tr("Добавить");
}

QString pathBoxName()
{
    return ControlTexts::tr("Путь к файлу default.ide");
}

QString yesButton()
{
    return ControlTexts::tr("Да");
}

QString noButton()
{
    return ControlTexts::tr("Нет");
}

// The trailing space is as players have always seen it.
QString openDialogTitle()
{
    return ControlTexts::tr("Открыть ");
}

// The file's own name in every language, not translated: the part in
// brackets is the pattern the dialog matches.
QString openDialogFilter()
{
    return QStringLiteral("Default.ide (default.ide)");
}

} // namespace velmora
