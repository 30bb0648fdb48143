<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru_RU">
<context>
    <name>AddMessages</name>
    <message>
        <source>файл только для чтения</source>
        <translation>the file is read-only</translation>
    </message>
    <message>
        <source>нет прав на запись</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation>the drive is read-only</translation>
    </message>
    <message>
        <source>файл изменён другой программой</source>
        <translation>another program changed the file</translation>
    </message>
    <message>
        <source>файл занят другой программой</source>
        <translation>another program is using the file</translation>
    </message>
    <message>
        <source>файл удалён или перемещён другой программой</source>
        <translation>another program deleted or moved the file</translation>
    </message>
    <message>
        <source>слишком длинный путь к файлу</source>
        <translation>the path to the file is too long</translation>
    </message>
    <message>
        <source>на месте копии лежит не файл</source>
        <translation>something other than a file stands where the backup goes</translation>
    </message>
    <message>
        <source>диск отключён или не отвечает</source>
        <translation>the drive is disconnected or not responding</translation>
    </message>
    <message>
        <source>ошибка чтения или записи на диске</source>
        <translation>a read or write error on the drive</translation>
    </message>
    <message>
        <source>слишком много открытых файлов</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>диск не даёт заблокировать файл от других копий Velmora</source>
        <translation>the drive cannot lock the file against other copies of Velmora</translation>
    </message>
    <message>
        <source>системная ошибка %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>Ошибка! Не удалось записать файл: %1.
</source>
        <translation>Error! Could not write the file: %1.
</translation>
    </message>
    <message>
        <source>Файла %1 больше нет.
Исходный файл сохранён в копии %2: «Файл» &gt; «Восстановить исходный файл» вернёт его.</source>
        <translation>%1 is gone.
The original file is kept in the backup %2: &quot;File&quot; &gt; &quot;Restore original file&quot; brings it back.</translation>
    </message>
    <message>
        <source>Неизвестно, что теперь в файле %1: подключите диск снова и проверьте файл в Velmora.
Если файла %1 нет, «Файл» &gt; «Восстановить исходный файл» вернёт исходный из копии %2.</source>
        <translation>It is not known what %1 holds now: reconnect the drive and check the file in Velmora.
If %1 is gone, &quot;File&quot; &gt; &quot;Restore original file&quot; brings the original back from the backup %2.</translation>
    </message>
    <message>
        <source>Файл не изменён.</source>
        <translation>The file is unchanged.</translation>
    </message>
    <message>
        <source>
Файл записан целиком, но после записи диск дал сбой: %1.</source>
        <translation>
The file was written in full, but the drive failed after the write: %1.</translation>
    </message>
    <message>
        <source>

Mod Loader: в игре эти машины могут взяться из %1.</source>
        <translation>

Mod Loader: the game may take these vehicles from %1.</translation>
    </message>
    <message>
        <source>

Mod Loader: в игре эти машины возьмутся из %1.</source>
        <translation>

Mod Loader: the game will take these vehicles from %1.</translation>
    </message>
    <message>
        <source>Ошибка! Файл не найден! </source>
        <translation>Error! File not found!</translation>
    </message>
    <message>
        <source>Ошибка! Файл не читается.
Файл не изменён.</source>
        <translation>Error! The file cannot be read.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Файл пуст.
Файл не изменён.</source>
        <translation>Error! The file is empty.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Копия файла не найдена или не читается.
Файл не изменён.</source>
        <translation>Error! The backup of the file is missing or cannot be read.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Копия файла пуста.
Файл не изменён.</source>
        <translation>Error! The backup of the file is empty.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! В копии файла нет строк машин.
Файл не изменён.</source>
        <translation>Error! The backup of the file has no vehicle lines.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Файл %1 возвращён из копии %2: он такой, каким был до первого изменения Velmora.</source>
        <translation>%1 was brought back from the backup %2: it is as it was before Velmora first changed it.</translation>
    </message>
    <message>
        <source>Восстановлены исходные строки машин: %1</source>
        <translation>Original vehicle lines restored: %1</translation>
    </message>
    <message>
        <source>Возвращён только класс (другие изменения сохранены): %1</source>
        <translation>Only the class restored (other changes kept): %1</translation>
    </message>
    <message>
        <source>Класс машин изменён другой программой (оставлены как есть): %1</source>
        <translation>Class changed by another program (left as they are): %1</translation>
    </message>
    <message>
        <source>В копии нет строк машин (оставлены как есть): %1</source>
        <translation>No lines in the backup (left as they are): %1</translation>
    </message>
    <message>
        <source>В копии строки машин обрезаны или повреждены (оставлены как есть): %1</source>
        <translation>Lines cut short or damaged in the backup (left as they are): %1</translation>
    </message>
    <message>
        <source>В файле нет строк машин (не восстановлены): %1</source>
        <translation>No lines in the file (not restored): %1</translation>
    </message>
    <message>
        <source>В файле строки машин повреждены (оставлены как есть): %1</source>
        <translation>Lines damaged in the file (left as they are): %1</translation>
    </message>
    <message>
        <source>Строки машин стали бы длиннее, чем читает игра (оставлены как есть): %1</source>
        <translation>Lines would grow longer than the game reads (left as they are): %1</translation>
    </message>
    <message>
        <source>Изменений Velmora в строках машин не осталось.
Файл не изменён.</source>
        <translation>No changes by Velmora are left in the vehicle lines.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Строки машин уже совпадают с копией.
Файл не изменён.</source>
        <translation>The vehicle lines already match the backup.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Строки машин не восстановлены.</source>
        <translation>Error! The vehicle lines were not restored.</translation>
    </message>
    <message>
        <source>Вернуть файл %1 из копии %2, сделанной Velmora до первого изменения?</source>
        <translation>Bring %1 back from the backup %2 that Velmora made before its first change?</translation>
    </message>
    <message>
        <source>Отменить изменения Velmora в строках восьми машин по копии файла?
Изменения других программ и остальные строки файла сохранятся.</source>
        <translation>Undo Velmora&apos;s changes to the eight vehicles&apos; lines, from the backup of the file?
Other programs&apos; changes and the file&apos;s other lines are kept.</translation>
    </message>
    <message>
        <source>Файла %1 нет, но рядом лежит его копия %2, сделанная Velmora: «Файл» &gt; «Восстановить исходный файл» вернёт его.</source>
        <translation>%1 is missing, but Velmora&apos;s backup of it, %2, lies beside it: &quot;File&quot; &gt; &quot;Restore original file&quot; brings it back.</translation>
    </message>
    <message>
        <source>Запустить Velmora от имени администратора?</source>
        <translation>Run Velmora as administrator?</translation>
    </message>
    <message>
        <source>Изменена копия файла, которую читает игра: %1</source>
        <translation>Changed the copy of the file that the game reads: %1</translation>
    </message>
    <message>
        <source>Mod Loader: игра читает этот файл вместо data\default.ide.</source>
        <translation>Mod Loader: the game reads this file instead of data\default.ide.</translation>
    </message>
    <message>
        <source>Игра запущена: изменения вступят в силу после её перезапуска.</source>
        <translation>The game is running: the changes take effect once it is restarted.</translation>
    </message>
    <message>
        <source>В игру успешно добавлены :
%1</source>
        <translation>Added to the game:
%1</translation>
    </message>
    <message>
        <source>Ошибка! В файле нет строки машины %1.
Файл не изменён.</source>
        <translation>Error! The file has no line for %1.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Строка машины %1 в файле отличается от стандартной.
Файл не изменён.</source>
        <translation>Error! The file&apos;s line for %1 differs from the stock one.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Не удалось сохранить копию файла: %1.
Файл не изменён.</source>
        <translation>Error! Could not save the backup of the file: %1.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Это GTA: Vice City – Definitive Edition: машины в ней хранятся не в файле default.ide, и Velmora её не меняет.</source>
        <translation>Error! This is GTA: Vice City – The Definitive Edition: it keeps its vehicles elsewhere than in a default.ide file, and Velmora does not change it.</translation>
    </message>
    <message>
        <source>

Игра возьмёт эти машины из %1: там их строки читаются позже.</source>
        <translation>

The game will take these vehicles from %1: their lines there are read later.</translation>
    </message>
    <message>
        <source>В классе %1 уже %2 машин, а игра держит не больше %3.</source>
        <translation>Class %1 already has %2 vehicles, and the game keeps no more than %3.</translation>
    </message>
    <message>
        <source>Ошибка! Это файл default.ide другой игры, не GTA: Vice City.
Файл не изменён.</source>
        <translation>Error! This default.ide is another game&apos;s, not GTA: Vice City&apos;s.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! В игре не больше %1 машин одного класса, а в классе %2 их стало бы %3.
Снимите флажки у машин этого класса: %4.</source>
        <translation>Error! The game keeps no more than %1 vehicles of one class, and class %2 would have %3.
Untick the vehicles of this class: %4.</translation>
    </message>
    <message>
        <source>%1
Файл не изменён.</source>
        <translation>%1
The file is unchanged.</translation>
    </message>
    <message>
        <source>копия на диске не совпала с файлом</source>
        <translation>the copy on the disk does not match the file</translation>
    </message>
    <message>
        <source>%1 — это папка, а не файл</source>
        <translation>%1 is a folder, not a file</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>ссылка указывает сама на себя</source>
        <translation>the link points to itself</translation>
    </message>
    <message>
        <source>файл слишком большой для файла игры (%1 МБ)</source>
        <translation>the file is too large to be a game file (%1 MB)</translation>
    </message>
    <message>
        <source>файл в кодировке %1, а игра читает только однобайтовый текст</source>
        <translation>the file is in %1, and the game reads single-byte text only</translation>
    </message>
    <message>
        <source>на месте файла блокировки .velmora-lock лежит папка: удалите её</source>
        <translation>a folder lies where the lock file .velmora-lock goes: remove it</translation>
    </message>
    <message>
        <source>Файл %1 повреждён: проверьте диск (chkdsk в Windows, fsck в Linux) и верните файл из копии %2: «Файл» &gt; «Восстановить исходный файл».</source>
        <translation>%1 is damaged: check the disk (chkdsk on Windows, fsck on Linux) and bring the file back from the backup %2: &quot;File&quot; &gt; &quot;Restore original file&quot;.</translation>
    </message>
    <message>
        <source>Ошибка! Копия файла повреждена: она не такая, какой Velmora её сохранила.
Файл не изменён.</source>
        <translation>Error! The backup is damaged: it is not as Velmora saved it.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Не удалось вернуть файл: %1.
Копия цела: скопируйте %2 из папки %3 под именем %4, когда диск это позволит.</source>
        <translation>Error! The file could not be brought back: %1.
The backup is whole: copy %2 from the folder %3 as %4 once the disk allows it.</translation>
    </message>
    <message>
        <source>Файла %1 больше нет, а целой копии %2 рядом с ним нет.</source>
        <translation>%1 is gone, and there is no whole backup %2 beside it.</translation>
    </message>
    <message>
        <source>Файл %1 повреждён: проверьте диск (chkdsk в Windows, fsck в Linux). Целой копии %2 рядом с ним нет.</source>
        <translation>%1 is damaged: check the disk (chkdsk on Windows, fsck on Linux). There is no whole backup %2 beside it.</translation>
    </message>
    <message>
        <source>Неизвестно, что теперь в файле %1: подключите диск снова и проверьте файл в Velmora.
Целой копии %2 на диске нет.</source>
        <translation>It is not known what %1 holds now: connect the disk again and check the file in Velmora.
There is no whole backup %2 on the disk.</translation>
    </message>
    <message>
        <source>Ошибка! Запись о копии %1 повреждена, поэтому Velmora не может проверить копию.
Файл не изменён.</source>
        <translation>Error! The backup&apos;s record %1 is damaged, so Velmora cannot check the backup.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Не удалось прочитать копию %1: %2.
Файл не изменён.</source>
        <translation>Error! Could not read the backup %1: %2.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка! Копию %1 нельзя проверить: о ней нет записи.
Файл не изменён.</source>
        <translation>Error! The backup %1 cannot be checked: there is no record of it.
The file is unchanged.</translation>
    </message>
    <message>
        <source>Файл %1 повреждён, и Velmora вернула его из копии %2: он такой, каким был до первого изменения Velmora.</source>
        <translation>%1 was damaged, and Velmora brought it back from the backup %2: it is as it was before Velmora first changed it.</translation>
    </message>
    <message>
        <source>Копию %1 нельзя проверить: о ней нет записи. Вернуть файл из неё?</source>
        <translation>The backup %1 cannot be checked: there is no record of it. Bring the file back from it?</translation>
    </message>
    <message>
        <source>файл или папка заняты системой: например, к ним подключён диск</source>
        <translation>the system is using the file or folder: a drive may be mounted there</translation>
    </message>
    <message>
        <source>файл занят: это программа, которая сейчас запущена</source>
        <translation>the file is in use: it is a program that is running now</translation>
    </message>
    <message>
        <source>в пути к файлу есть знаки, которых диск не допускает</source>
        <translation>the path to the file has characters the drive does not allow</translation>
    </message>
    <message>
        <source>другая программа только что создала файл с тем же именем</source>
        <translation>another program has just made a file of the same name</translation>
    </message>
    <message>
        <source>системе не хватает памяти</source>
        <translation>the system is out of memory</translation>
    </message>
    <message>
        <source>диск не поддерживает нужное действие</source>
        <translation>the drive does not support what was needed</translation>
    </message>
    <message>
        <source>системная ошибка %1: %2</source>
        <translation>system error %1: %2</translation>
    </message>
    <message>
        <source>

Velmora прочла не все файлы IDE игры: больше 16 МБ. Она остановилась на %1, и машины в нём и после него не посчитаны.</source>
        <translation>

Velmora did not read all of the game&apos;s IDE files: over 16 MB. It stopped at %1, and the vehicles in it and after it are not counted.</translation>
    </message>
</context>
<context>
    <name>CliTexts</name>
    <message>
        <source>Неизвестная команда: %1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>Неизвестная машина: %1. Машины: %2 или all.</source>
        <translation>Unknown vehicle: %1. Vehicles: %2 or all.</translation>
    </message>
    <message>
        <source>Неизвестный параметр: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>Неизвестный язык: %1. Языки: ru, en.</source>
        <translation>Unknown language: %1. Languages: ru, en.</translation>
    </message>
    <message>
        <source>После %1 нужно значение.</source>
        <translation>%1 needs a value.</translation>
    </message>
    <message>
        <source>Лишний аргумент: %1</source>
        <translation>Unexpected argument: %1</translation>
    </message>
    <message>
        <source>Не указана команда: status, add или restore.</source>
        <translation>No command given: status, add or restore.</translation>
    </message>
    <message>
        <source>Не указаны машины: их имена или all.</source>
        <translation>No vehicles given: their names, or all.</translation>
    </message>
    <message>
        <source>Справка: velmora-cli --help</source>
        <translation>Help: velmora-cli --help</translation>
    </message>
    <message>
        <source>Ошибка! Игра не найдена: укажите путь к файлу default.ide, к папке data или к папке игры.</source>
        <translation>Error! Game not found: give the path to default.ide, to its data folder or to the game&apos;s folder.</translation>
    </message>
    <message>
        <source>Файла %1 нет, но рядом лежит его копия, сделанная Velmora: velmora-cli restore вернёт его.</source>
        <translation>%1 is gone, but Velmora&apos;s backup of it lies beside it: velmora-cli restore brings it back.</translation>
    </message>
    <message>
        <source>Файл: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>%1: уже ездит по городу</source>
        <translation>%1: already in the city&apos;s traffic</translation>
    </message>
    <message>
        <source>%1: можно добавить</source>
        <translation>%1: can be added</translation>
    </message>
    <message>
        <source>%1: в файле нет строки этой машины</source>
        <translation>%1: the file has no line for this vehicle</translation>
    </message>
    <message>
        <source>%1: строка в файле отличается от стандартной, её нельзя изменить</source>
        <translation>%1: its line in the file differs from the stock one, it cannot be changed</translation>
    </message>
    <message>
        <source>Mod Loader: игра может брать строки машин из %1.</source>
        <translation>Mod Loader: the game may take the vehicles&apos; lines from %1.</translation>
    </message>
    <message>
        <source>Mod Loader: игра берёт строки машин из %1.</source>
        <translation>Mod Loader: the game takes the vehicles&apos; lines from %1.</translation>
    </message>
    <message>
        <source>%1: этот файл не от GTA: Vice City</source>
        <translation>%1: this file is not GTA: Vice City&apos;s</translation>
    </message>
    <message>
        <source>Velmora из командной строки: добавляет особые машины в уличное движение GTA: Vice City.

Использование:
  velmora-cli status [ПУТЬ] [--json]
  velmora-cli add МАШИНА... [--path ПУТЬ] [--json]
  velmora-cli restore [ПУТЬ] [--trust-copy] [--json]
  velmora-cli --help | --version

status   что файл игры говорит о каждой машине
add      добавляет машины в уличное движение
restore  отменяет изменения Velmora по копии файла

ПУТЬ: файл default.ide, его папка data или папка игры. Без пути: игра, найденная на этом компьютере, и файл, который она читает.
МАШИНА: %1 (в любом регистре) или all.

Параметры:
  --json          ответ одним объектом JSON
  --trust-copy    restore: вернуть файл из копии, о которой нет записи
  --lang ru|en    язык ответа (без него: язык, выбранный в окне Velmora)
  --help          эта справка
  --version       версия Velmora

Коды выхода:
  0  готово, или делать нечего
  1  отказ или ошибка, файл не изменён
  2  ошибка в командной строке: неизвестная машина, команда или параметр
  3  ошибка, после которой файл уже не такой, каким был (что в нём, говорит сообщение)
</source>
        <translation>Velmora from the command line: puts special vehicles into the street traffic of GTA: Vice City.

Usage:
  velmora-cli status [PATH] [--json]
  velmora-cli add VEHICLE... [--path PATH] [--json]
  velmora-cli restore [PATH] [--trust-copy] [--json]
  velmora-cli --help | --version

status   what the game&apos;s file says of each vehicle
add      puts the vehicles into the street traffic
restore  undoes Velmora&apos;s changes from the file&apos;s backup

PATH: the file default.ide, its data folder or the game&apos;s folder. Without a path: the game found on this computer, and the file it reads.
VEHICLE: %1 (in any case) or all.

Options:
  --json          the answer as one JSON object
  --trust-copy    restore: bring the file back from a backup that has no record
  --lang ru|en    the answer&apos;s language (without it: the one chosen in Velmora&apos;s window)
  --help          this help
  --version       Velmora&apos;s version

Exit codes:
  0  done, or nothing to do
  1  refused or failed, the file is unchanged
  2  a command line error: an unknown vehicle, command or option
  3  a failure after which the file is not as it was (the message says what it holds)
</translation>
    </message>
    <message>
        <source>Файла %1 нет, но рядом лежит его копия без записи о ней: velmora-cli restore --trust-copy вернёт его из неё.</source>
        <translation>%1 is gone, but its backup lies beside it, without a record of it: velmora-cli restore --trust-copy brings it back from it.</translation>
    </message>
    <message>
        <source>Если копия %1 та, что нужна, velmora-cli restore --trust-copy вернёт файл из неё.</source>
        <translation>If the backup %1 is the one you want, velmora-cli restore --trust-copy brings the file back from it.</translation>
    </message>
    <message>
        <source>Ошибка! Имя %1 не в кодировке UTF-8, а Velmora открывает файлы только с такими именами: переименуйте папку или файл.</source>
        <translation>Error! The name %1 is not in UTF-8, and Velmora can only open files whose names are: rename the folder or the file.</translation>
    </message>
    <message>
        <source>velmora-cli: не удалось вывести ответ: %1</source>
        <translation>velmora-cli: could not write the output: %1</translation>
    </message>
</context>
<context>
    <name>ControlTexts</name>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Восстановить исходный файл</source>
        <translation>Restore original file</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Обзор</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Путь к файлу default.ide</source>
        <translation>Path to default.ide</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Открыть </source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>InfoBoxes</name>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Нужно указать путь к файлу default.ide, 
который находиться в папке data.
Затем нужно выбрать машины которые вы хотите добавить
и нажать кнопку &apos;Добавить&apos;.
НЕ РЕКОМЕНДУЕТСЯ НЕСКОЛЬКО РАЗ  ДОБАВЛЯТЬ ОДНИ И ТЕ ЖЕ МАШИНЫ
Т.К. МОГУТ ВОЗНИКНУТЬ ОШИБКИ!!!</source>
        <translation>Give the path to the default.ide file,
which is in the game&apos;s data folder.
Then tick the vehicles you want to add
and press &apos;Add&apos;.
DO NOT ADD THE SAME VEHICLES MORE THAN ONCE,
AS THAT MAY CAUSE ERRORS!!!</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Velmora - мод для GTA:Vice City
Добавляет на улицы города 8 машин
Made by the Velmora team (velmora.team@example.org)</source>
        <translation>Velmora - a mod for GTA: Vice City
Puts 8 vehicles into the city&apos;s street traffic
Made by the Velmora team (velmora.team@example.org)</translation>
    </message>
</context>
<context>
    <name>VehicleTexts</name>
    <message>
        <source>Лимузин (Stretch)</source>
        <translation>Stretch</translation>
    </message>
    <message>
        <source>Stretch</source>
        <translation>Stretch</translation>
    </message>
    <message>
        <source>Хаммер (Patriot)</source>
        <translation>Patriot</translation>
    </message>
    <message>
        <source>Patriot</source>
        <translation>Patriot</translation>
    </message>
    <message>
        <source>Автобус (Bus)</source>
        <translation>Bus</translation>
    </message>
    <message>
        <source>Bus</source>
        <translation>Bus</translation>
    </message>
    <message>
        <source>Фургон мороженого (Mr Whoope)</source>
        <translation>Mr. Whoopee</translation>
    </message>
    <message>
        <source>Mr Whoopee</source>
        <translation>Mr. Whoopee</translation>
    </message>
    <message>
        <source>Скорая помощь (Ambulance)</source>
        <translation>Ambulance</translation>
    </message>
    <message>
        <source>Ambulance</source>
        <translation>Ambulance</translation>
    </message>
    <message>
        <source>Машина ФБР (FBI car)</source>
        <translation>FBI Car</translation>
    </message>
    <message>
        <source>Fbi Car</source>
        <translation>FBI Car</translation>
    </message>
    <message>
        <source>Развозчик пиццы  (Pizza boy)</source>
        <translation>Pizza Boy</translation>
    </message>
    <message>
        <source>Pizza boy</source>
        <translation>Pizza Boy</translation>
    </message>
    <message>
        <source>Джип ФБР (FBI rancher)</source>
        <translation>FBI Rancher</translation>
    </message>
    <message>
        <source>Fbi Rancher</source>
        <translation>FBI Rancher</translation>
    </message>
</context>
<context>
    <name>WindowTexts</name>
    <message>
        <source>Эта машина уже ездит по городу</source>
        <translation>This vehicle is already in the city&apos;s traffic</translation>
    </message>
    <message>
        <source>В файле нет строки этой машины</source>
        <translation>The file has no line for this vehicle</translation>
    </message>
    <message>
        <source>Строка этой машины в файле отличается от стандартной: её нельзя изменить</source>
        <translation>This vehicle&apos;s line in the file differs from the stock one: it cannot be changed</translation>
    </message>
    <message>
        <source>Игра не найдена: укажите путь к файлу default.ide в папке data игры или нажмите «Обзор».</source>
        <translation>Game not found: give the path to default.ide in the game&apos;s data folder, or press &quot;Browse&quot;.</translation>
    </message>
    <message>
        <source>Идёт поиск игры…</source>
        <translation>Looking for the game…</translation>
    </message>
    <message>
        <source>Ошибка! Не удалось запустить Velmora от имени администратора.</source>
        <translation>Error! Could not run Velmora as administrator.</translation>
    </message>
    <message>
        <source>Mod Loader не работает с этой версией игры (нужна версия 1.0): игра читает этот файл.</source>
        <translation>Mod Loader does not work with this version of the game (it needs version 1.0): the game reads this file.</translation>
    </message>
    <message>
        <source>Это GTA: Vice City – Definitive Edition: машины в ней хранятся не в файле default.ide, и Velmora её не меняет.</source>
        <translation>This is GTA: Vice City – The Definitive Edition: it keeps its vehicles elsewhere than in a default.ide file, and Velmora does not change it.</translation>
    </message>
    <message>
        <source>Этот файл не от GTA: Vice City</source>
        <translation>This file is not GTA: Vice City&apos;s</translation>
    </message>
</context>
</TS>
