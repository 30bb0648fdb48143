/*
 * Builds the command line's messages: the help text, usage errors, hints about a backup copy and
 * the lines of a status report. Each function looks its Russian source text up through one shared
 * translation context, fills in the caller's values and returns the finished string, keeping no
 * state. The lookup happens at the call, so installLanguage has to run first, and a string already
 * returned keeps its old language after a switch. Only the help text ends in a line break; the
 * others leave it to the caller.
 */
#include "clitexts.h"

#include <QCoreApplication>

namespace velmora {

// The translation's context of this file's texts.
struct CliTexts {
    // Gives the struct a static tr() whose context is the struct's name. Translations are stored
    // under that name, so renaming it leaves these texts in Russian until the catalogues follow.
    Q_DECLARE_TR_FUNCTIONS(CliTexts)
};

QString cliUsage(const QString &vehicles)
{
    // The adjacent literals join into one source text, which is also the translation's key:
    // changing even a space here loses the English version until the catalogue is updated. A
    // percent sign followed by a digit would be taken for another placeholder by arg().
    return CliTexts::tr(
               "Velmora из командной строки: добавляет особые машины в уличное движение "
               "GTA: Vice City.\n"
               "\n"
               "Использование:\n"
               "  velmora-cli status [ПУТЬ] [--json]\n"
               "  velmora-cli add МАШИНА... [--path ПУТЬ] [--json]\n"
               "  velmora-cli restore [ПУТЬ] [--trust-copy] [--json]\n"
               "  velmora-cli --help | --version\n"
               "\n"
               "status   что файл игры говорит о каждой машине\n"
               "add      добавляет машины в уличное движение\n"
               "restore  отменяет изменения Velmora по копии файла\n"
               "\n"
               "ПУТЬ: файл default.ide, его папка data или папка игры. Без пути: игра, "
               "найденная на этом компьютере, и файл, который она читает.\n"
               "МАШИНА: %1 (в любом регистре) или all.\n"
               "\n"
               "Параметры:\n"
               "  --json          ответ одним объектом JSON\n"
               "  --trust-copy    restore: вернуть файл из копии, о которой нет записи\n"
               "  --lang ru|en    язык ответа (без него: язык, выбранный в окне Velmora)\n"
               "  --help          эта справка\n"
               "  --version       версия Velmora\n"
               "\n"
               "Коды выхода:\n"
               "  0  готово, или делать нечего\n"
               "  1  отказ или ошибка, файл не изменён\n"
               "  2  ошибка в командной строке: неизвестная машина, команда или параметр\n"
               "  3  ошибка, после которой файл уже не такой, каким был (что в нём, говорит "
               "сообщение)\n")
        .arg(vehicles);
}

QString unknownCommand(const QString &command)
{
    return CliTexts::tr("Неизвестная команда: %1").arg(command);
}

QString unknownVehicle(const QString &vehicle, const QString &vehicles)
{
    // Both values go in with one arg() call, which does not rescan what it inserts. A typed name
    // of "%2" is thus shown as typed; two chained calls would put the vehicle list in its place.
    return CliTexts::tr("Неизвестная машина: %1. Машины: %2 или all.").arg(vehicle, vehicles);
}

QString unknownOption(const QString &option)
{
    return CliTexts::tr("Неизвестный параметр: %1").arg(option);
}

QString unknownLanguage(const QString &code)
{
    // The codes are written into the text, as they are in the help, and match what
    // languageFromCode accepts; a new language has to be added in all three.
    return CliTexts::tr("Неизвестный язык: %1. Языки: ru, en.").arg(code);
}

QString valueMissing(const QString &option)
{
    return CliTexts::tr("После %1 нужно значение.").arg(option);
}

QString extraArgument(const QString &argument)
{
    return CliTexts::tr("Лишний аргумент: %1").arg(argument);
}

QString noCommand()
{
    return CliTexts::tr("Не указана команда: status, add или restore.");
}

QString noVehicle()
{
    return CliTexts::tr("Не указаны машины: их имена или all.");
}

QString seeHelp()
{
    return CliTexts::tr("Справка: velmora-cli --help");
}

QString cliNoGame()
{
    return CliTexts::tr("Ошибка! Игра не найдена: укажите путь к файлу default.ide, к папке data "
                        "или к папке игры.");
}

QString cliMissingFile(const QString &file, bool unvouched)
{
    // Each case is a whole sentence of its own, so a translation can order its words freely. They
    // differ in the command they offer: a copy without a record needs --trust-copy.
    if (unvouched)
        return CliTexts::tr("Файла %1 нет, но рядом лежит его копия без записи о ней: "
                            "velmora-cli restore --trust-copy вернёт его из неё.")
            .arg(file);
    return CliTexts::tr("Файла %1 нет, но рядом лежит его копия, сделанная Velmora: "
                        "velmora-cli restore вернёт его.")
        .arg(file);
}

QString cliTrustCopyLine(const QString &copy)
{
    return CliTexts::tr("Если копия %1 та, что нужна, velmora-cli restore --trust-copy вернёт файл "
                        "из неё.")
        .arg(copy);
}

QString cliUndecodablePath(const QString &path)
{
    return CliTexts::tr("Ошибка! Имя %1 не в кодировке UTF-8, а Velmora открывает файлы только с "
                        "такими именами: переименуйте папку или файл.")
        .arg(path);
}

QString outputFailed(const QString &reason)
{
    return CliTexts::tr("velmora-cli: не удалось вывести ответ: %1").arg(reason);
}

QString statusFileLine(const QString &file)
{
    return CliTexts::tr("Файл: %1").arg(file);
}

QString inTrafficLine(const QString &vehicle)
{
    return CliTexts::tr("%1: уже ездит по городу").arg(vehicle);
}

QString canAddLine(const QString &vehicle)
{
    return CliTexts::tr("%1: можно добавить").arg(vehicle);
}

QString noLineLine(const QString &vehicle)
{
    return CliTexts::tr("%1: в файле нет строки этой машины").arg(vehicle);
}

QString cannotPatchLine(const QString &vehicle)
{
    return CliTexts::tr("%1: строка в файле отличается от стандартной, её нельзя изменить")
        .arg(vehicle);
}

QString otherGameLine(const QString &vehicle)
{
    return CliTexts::tr("%1: этот файл не от GTA: Vice City").arg(vehicle);
}

QString statusModLoaderLine(const QString &files, bool unsure)
{
    // The parentheses make arg() apply to whichever text is chosen. Without them it would bind to
    // the second alone, and the unsure line would show a bare %1.
    return (unsure ? CliTexts::tr("Mod Loader: игра может брать строки машин из %1.")
                   : CliTexts::tr("Mod Loader: игра берёт строки машин из %1."))
        .arg(files);
}

} // namespace velmora
