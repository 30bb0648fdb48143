<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru_RU">
<context>
    <name>AddMessages</name>
    <message>
        <source>файл только для чтения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>нет прав на запись</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл изменён другой программой</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл занят другой программой</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл удалён или перемещён другой программой</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>слишком длинный путь к файлу</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на месте копии лежит не файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>диск отключён или не отвечает</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка чтения или записи на диске</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>слишком много открытых файлов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>диск не даёт заблокировать файл от других копий Velmora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>системная ошибка %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Не удалось записать файл: %1.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файла %1 больше нет.
Исходный файл сохранён в копии %2: «Файл» &gt; «Восстановить исходный файл» вернёт его.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Неизвестно, что теперь в файле %1: подключите диск снова и проверьте файл в Velmora.
Если файла %1 нет, «Файл» &gt; «Восстановить исходный файл» вернёт исходный из копии %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Файл записан целиком, но после записи диск дал сбой: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Mod Loader: в игре эти машины могут взяться из %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Mod Loader: в игре эти машины возьмутся из %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Файл не найден! </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Файл не читается.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Файл пуст.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Копия файла не найдена или не читается.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Копия файла пуста.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! В копии файла нет строк машин.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл %1 возвращён из копии %2: он такой, каким был до первого изменения Velmora.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Восстановлены исходные строки машин: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Возвращён только класс (другие изменения сохранены): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Класс машин изменён другой программой (оставлены как есть): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В копии нет строк машин (оставлены как есть): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В копии строки машин обрезаны или повреждены (оставлены как есть): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В файле нет строк машин (не восстановлены): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В файле строки машин повреждены (оставлены как есть): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Строки машин стали бы длиннее, чем читает игра (оставлены как есть): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Изменений Velmora в строках машин не осталось.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Строки машин уже совпадают с копией.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Строки машин не восстановлены.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вернуть файл %1 из копии %2, сделанной Velmora до первого изменения?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отменить изменения Velmora в строках восьми машин по копии файла?
Изменения других программ и остальные строки файла сохранятся.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файла %1 нет, но рядом лежит его копия %2, сделанная Velmora: «Файл» &gt; «Восстановить исходный файл» вернёт его.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Запустить Velmora от имени администратора?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Изменена копия файла, которую читает игра: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mod Loader: игра читает этот файл вместо data\default.ide.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Игра запущена: изменения вступят в силу после её перезапуска.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В игру успешно добавлены :
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! В файле нет строки машины %1.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Строка машины %1 в файле отличается от стандартной.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В игре не больше %1 машин одного класса, а в классе %2 их стало бы %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! %1
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Не удалось сохранить копию файла: %1.
Файл не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ControlTexts</name>
    <message>
        <source>Файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Восстановить исходный файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>О программе</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обзор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Путь к файлу default.ide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Да</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InfoBoxes</name>
    <message>
        <source>Помощь</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нужно указать путь к файлу default.ide, 
который находиться в папке data.
Затем нужно выбрать машины которые вы хотите добавить
и нажать кнопку &apos;Добавить&apos;.
НЕ РЕКОМЕНДУЕТСЯ НЕСКОЛЬКО РАЗ  ДОБАВЛЯТЬ ОДНИ И ТЕ ЖЕ МАШИНЫ
Т.К. МОГУТ ВОЗНИКНУТЬ ОШИБКИ!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>О программе</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velmora - мод для GTA:Vice City
Добавляет на улицы города 8 машин
Made by the Velmora team (velmora.team@example.org)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VehicleTexts</name>
    <message>
        <source>Лимузин (Stretch)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stretch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Хаммер (Patriot)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patriot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Автобус (Bus)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фургон мороженого (Mr Whoope)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mr Whoopee</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скорая помощь (Ambulance)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ambulance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Машина ФБР (FBI car)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fbi Car</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Развозчик пиццы  (Pizza boy)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pizza boy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Джип ФБР (FBI rancher)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fbi Rancher</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WindowTexts</name>
    <message>
        <source>Эта машина уже ездит по городу</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В файле нет строки этой машины</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Строка этой машины в файле отличается от стандартной: её нельзя изменить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Игра не найдена: укажите путь к файлу default.ide в папке data игры или нажмите «Обзор».</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Идёт поиск игры…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка! Не удалось запустить Velmora от имени администратора.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
