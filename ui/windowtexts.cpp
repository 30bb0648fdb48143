/*
 * Builds the window's wording: fixed sentences come back as they stand, while the two tails carry
 * their own leading line feeds and are empty when their flag is false, so either can be appended
 * without a check.
 */
#include "windowtexts.h"

#include "addmessages.h"

#include <QDir>

namespace velmora {

QString title()
{
    return QStringLiteral("Velmora");
}

QString tipFor(BoxHint hint)
{
    switch (hint) {
    case BoxHint::InTraffic:
        return QStringLiteral("Эта машина уже ездит по городу");
    case BoxHint::NoLine:
        return QStringLiteral("В файле нет строки этой машины");
    case BoxHint::CannotPatch:
        return QStringLiteral("Строка этой машины в файле отличается от стандартной: "
                              "её нельзя изменить");
    case BoxHint::None:
        break;
    }
    // BoxHint::None lands here and gives a null string. The switch has no default, so a compiler
    // can warn about a new hint left without a case.
    return {};
}

QString noGameHint()
{
    return QStringLiteral("Игра не найдена: укажите путь к файлу default.ide в папке data игры "
                          "или нажмите «Обзор».");
}

QString searchingHint()
{
    return QStringLiteral("Идёт поиск игры…");
}

QString elevationFailed()
{
    return QStringLiteral("Ошибка! Не удалось запустить Velmora от имени администратора.");
}

QString copyLine(bool copy, const QString &file)
{
    // With copy true, C:/game/default.ide is passed on as C:\game\default.ide on Windows; with
    // copy false, file is ignored.
    return copy ? QLatin1Char('\n') + virtualStoreLine(QDir::toNativeSeparators(file)) : QString();
}

// A game started during the Add counts.
QString gameRunningTail(bool gameRuns)
{
    // Two line feeds leave one blank line before the sentence.
    return gameRuns ? QStringLiteral("\n\n") + gameRunningLine() : QString();
}

} // namespace velmora
