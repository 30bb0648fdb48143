#include "addmessages.h"

#include <QTest>

using namespace velmora;

Q_DECLARE_METATYPE(AddOutcome)

class TestAddMessages : public QObject {
    Q_OBJECT

private slots:
    void textOfEachOutcome_data();
    void textOfEachOutcome();
};

void TestAddMessages::textOfEachOutcome_data()
{
    using Status = AddOutcome::Status;
    QTest::addColumn<AddOutcome>("outcome");
    QTest::addColumn<QString>("text");

    const auto notWritten = [](WriteFailure failure, const QString &systemError = {}) {
        return AddOutcome{Status::NotWritten, {}, -1, {failure, systemError}};
    };
    const QString writeError =
        QStringLiteral("Ошибка! Не удалось записать файл: %1.\nФайл не изменён.");

    QTest::newRow("added") << AddOutcome{Status::Added,
                                         QStringLiteral("В игру успешно добавлены :\n Bus"),
                                         -1,
                                         {}}
                           << QStringLiteral("В игру успешно добавлены :\n Bus");
    QTest::newRow("not found, with its trailing space")
        << AddOutcome{Status::FileNotFound, {}, -1, {}}
        << QStringLiteral("Ошибка! Файл не найден! ");
    QTest::newRow("Stretch's line differs")
        << AddOutcome{Status::LineDiffers, {}, 0, {}}
        << QStringLiteral("Ошибка! Строка машины Stretch в файле отличается от стандартной.\n"
                          "Файл не изменён.");
    QTest::newRow("Ambulance's line differs, without its line feed")
        << AddOutcome{Status::LineDiffers, {}, 4, {}}
        << QStringLiteral("Ошибка! Строка машины Ambulance в файле отличается от стандартной.\n"
                          "Файл не изменён.");
    QTest::newRow("no permission") << notWritten(WriteFailure::NoPermission)
                                   << writeError.arg(QStringLiteral("нет прав на запись"));
    QTest::newRow("no space") << notWritten(WriteFailure::NoSpace)
                              << writeError.arg(QStringLiteral("на диске нет места"));
    QTest::newRow("read-only medium")
        << notWritten(WriteFailure::ReadOnlyMedium)
        << writeError.arg(QStringLiteral("диск доступен только для чтения"));
    QTest::newRow("changed meanwhile")
        << notWritten(WriteFailure::ChangedMeanwhile)
        << writeError.arg(QStringLiteral("файл изменён другой программой"));
    QTest::newRow("anything else: the system's text as it comes")
        << notWritten(WriteFailure::Other, QStringLiteral("Input/output error"))
        << writeError.arg(QStringLiteral("Input/output error"));
}

void TestAddMessages::textOfEachOutcome()
{
    QFETCH(AddOutcome, outcome);
    QFETCH(QString, text);
    QCOMPARE(messageFor(outcome), text);
}

QTEST_GUILESS_MAIN(TestAddMessages)
#include "tst_addmessages.moc"
