<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>AddMessages</name>
    <message numerus="yes">
        <source>В классе %1 уже %n машин, а игра держит не больше %2.</source>
        <translation>
            <numerusform>В классе %1 уже %n машина, а игра держит не больше %2.</numerusform>
            <numerusform>В классе %1 уже %n машины, а игра держит не больше %2.</numerusform>
            <numerusform>В классе %1 уже %n машин, а игра держит не больше %2.</numerusform>
        </translation>
    </message>
</context>
</TS>
