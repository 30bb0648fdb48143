/*
 * Supplies the window's texts, most of them through tr(), so a call answers in the language whose
 * translators are loaded at that moment, or with the Russian source where they have no match.
 * Nothing is kept between calls: after a language change a text must be asked for again. An empty
 * string means there is nothing to show or append.
 */
#include "windowtexts.h"

#include "addmessages.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

// The translation's context of this file's texts.
struct WindowTexts {
    Q_DECLARE_TR_FUNCTIONS(WindowTexts)
};

QString title()
{
    return QStringLiteral("Velmora");
}

QString tipFor(std::optional<LineState> line)
{
    if (!line)
        return {};
    switch (*line) {
    case LineState::InTraffic:
        return WindowTexts::tr("Эта машина уже ездит по городу");
    case LineState::Missing:
        return WindowTexts::tr("В файле нет строки этой машины");
    case LineState::Unusable:
        return WindowTexts::tr("Строка этой машины в файле отличается от стандартной: "
                               "её нельзя изменить");
    case LineState::OtherGame:
        return WindowTexts::tr("Этот файл не от GTA: Vice City");
    // Both share the empty answer below; with no default label, compilers can warn when LineState
    // gains a value.
    case LineState::Stock:
    case LineState::Modded:
        break;
    }
    return {};
}

QString noGameHint()
{
    return WindowTexts::tr("Игра не найдена: укажите путь к файлу default.ide в папке data игры "
                           "или нажмите «Обзор».");
}

QString modLoaderNotRunningHint()
{
    return WindowTexts::tr("Mod Loader не работает с этой версией игры (нужна версия 1.0): игра "
                           "читает этот файл.");
}

QString definitiveEditionHint()
{
    return WindowTexts::tr("Это GTA: Vice City – Definitive Edition: машины в ней хранятся не в "
                           "файле default.ide, и Velmora её не меняет.");
}

QString searchingHint()
{
    return WindowTexts::tr("Идёт поиск игры…");
}

QString elevationFailed()
{
    return WindowTexts::tr("Ошибка! Не удалось запустить Velmora от имени администратора.");
}

QString copyLine(bool copy, const QString &file)
{
    // The break comes with the line, so a report without a copy gains no empty line at its end.
    return copy ? QLatin1Char('\n') + virtualStoreLine(QDir::toNativeSeparators(file)) : QString();
}

// A game started during the Add counts.
QString gameRunningTail(bool gameRuns)
{
    // Two breaks leave an empty line between the report and this.
    return gameRuns ? QStringLiteral("\n\n") + gameRunningLine() : QString();
}

} // namespace velmora
