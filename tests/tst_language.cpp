/*
 * Checks how a language is turned into its code and back, which language a start takes from the
 * settings, and which texts are shown after one or more installs. Settings are sent to a temporary
 * folder before the first test and emptied before each data row, so a row finds just what it
 * stored itself. Each test reads its rows from the table function named after it with _data.
 */
#include "controltexts.h"
#include "language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

Q_DECLARE_METATYPE(Language)
Q_DECLARE_METATYPE(std::optional<Language>)

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void codes_data();
    void codes();
    void russianUnlessEnglishWasChosen_data();
    void russianUnlessEnglishWasChosen();
    void onlyTheChosenCatalogue_data();
    void onlyTheChosenCatalogue();

private:
    QTemporaryDir settingsFolder;
};

// Settings in a folder of the test's own: the player's are never touched.
void TestLanguage::initTestCase()
{
    // A failed check here stops the whole run, so no test clears or writes settings before they
    // are redirected.
    QVERIFY(settingsFolder.isValid());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // This has to come before the first QSettings object, as setPath leaves existing ones where
    // they are.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
}

// QtTest calls this before each data row. russianUnlessEnglishWasChosen ends with a language
// saved, which the next "nothing chosen" row would otherwise read.
void TestLanguage::init()
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"),
              QStringLiteral("Velmora"))
        .clear();
}

void TestLanguage::codes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<Language>>("language");

    QTest::newRow("ru") << "ru" << std::optional(Language::Russian);
    QTest::newRow("en") << "en" << std::optional(Language::English);
    QTest::newRow("a locale's name is not a code") << "ru_RU" << std::optional<Language>();
    QTest::newRow("nor another case") << "EN" << std::optional<Language>();
    QTest::newRow("a language Velmora lacks") << "de" << std::optional<Language>();
    QTest::newRow("nothing") << "" << std::optional<Language>();
}

void TestLanguage::codes()
{
    QFETCH(QString, code);
    QFETCH(std::optional<Language>, language);
    // A code that names no language gives an empty optional, so the way back is checked just for
    // "ru" and "en".
    QCOMPARE(languageFromCode(code), language);
    if (language)
        QCOMPARE(languageCode(*language), code);
}

void TestLanguage::russianUnlessEnglishWasChosen_data()
{
    QTest::addColumn<QString>("stored"); // as the settings hold it; empty: nothing stored
    QTest::addColumn<QString>("systemLocale");
    QTest::addColumn<Language>("language");

    QTest::newRow("nothing chosen, an English system") << ""
                                                       << "en_US" << Language::Russian;
    QTest::newRow("nothing chosen, a German system") << ""
                                                     << "de_DE" << Language::Russian;
    QTest::newRow("English chosen, a Russian system") << "en"
                                                      << "ru_RU" << Language::English;
    QTest::newRow("Russian chosen, an English system") << "ru"
                                                       << "en_US" << Language::Russian;
    QTest::newRow("a value no Velmora wrote") << "fr"
                                              << "en_US" << Language::Russian;
}

void TestLanguage::russianUnlessEnglishWasChosen()
{
    QFETCH(QString, stored);
    QFETCH(QString, systemLocale);
    QFETCH(Language, language);

    const QLocale before;
    // The row's locale stands in for the system's: with "en_US" and nothing stored, a choice that
    // followed the system would be English, where Russian is expected.
    QLocale::setDefault(QLocale(systemLocale));
    if (!stored.isEmpty()) {
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                  QStringLiteral("Velmora"))
            .setValue(QStringLiteral("language"), stored);
    }
    const Language read = savedLanguage();
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the row's locale to later tests.
    QLocale::setDefault(before);
    QCOMPARE(read, language);

    // Kept: a choice saved is the one read at the next start.
    const Language other = language == Language::Russian ? Language::English : Language::Russian;
    // The opposite goes first, so that both saves have to change what is read: the "fr" row saves
    // English, then Russian.
    saveLanguage(other);
    QCOMPARE(savedLanguage(), other);
    saveLanguage(language);
    QCOMPARE(savedLanguage(), language);
}

void TestLanguage::onlyTheChosenCatalogue_data()
{
    QTest::addColumn<QList<Language>>("installs"); // in turn; the last counts
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("qts");

    const QString russian = QStringLiteral("Добавить");
    const QString english = QStringLiteral("Add");
    QTest::newRow("Russian") << QList{Language::Russian} << russian << QStringLiteral("Отмена");
    QTest::newRow("English") << QList{Language::English} << english << QStringLiteral("Cancel");
    QTest::newRow("English, then Russian")
        << QList{Language::English, Language::Russian} << russian << QStringLiteral("Отмена");
    QTest::newRow("Russian, then English")
        << QList{Language::Russian, Language::English} << english << QStringLiteral("Cancel");
    QTest::newRow("English twice")
        << QList{Language::English, Language::English} << english << QStringLiteral("Cancel");
}

// Ours and Qt's follow the language installed last, nothing of the one before staying;
// ours in Russian is the source itself.
void TestLanguage::onlyTheChosenCatalogue()
{
    QFETCH(QList<Language>, installs);
    QFETCH(QString, ours);
    QFETCH(QString, qts);

    for (Language language : installs)
        QVERIFY(installLanguage(*QCoreApplication::instance(), language));
    QCOMPARE(shownLanguage(), installs.constLast());
    QCOMPARE(addButton(), ours);
    // The English rows expect the source text itself, so a Russian catalogue left from an earlier
    // install would show up here as "Отмена".
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qts);
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
