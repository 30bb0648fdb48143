#include "language.h"

#include "find/registry.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTranslator>
#include <memory>

namespace velmora {

namespace {

const QString LanguageKey = QStringLiteral("language");

// The default format, so that tests can point it at a folder of their own (setDefaultFormat,
// setPath); the program keeps the native one, the registry on Windows.
std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope,
                                       QStringLiteral("Velmora"), QStringLiteral("Velmora"));
}

// The translators the last installLanguage put in; the application owns
// them, and they go with it.
QList<QPointer<QTranslator>> &installed()
{
    static QList<QPointer<QTranslator>> translators;
    return translators;
}

Language &shown()
{
    static Language language = Language::Russian;
    return language;
}

} // namespace

Language savedLanguage()
{
    // QSettings creates its key in the registry even to read it: a start
    // leaves no trace until the player chooses a language.
    const RegistryReader registry = systemRegistry();
    const QString code =
        registry && QSettings::defaultFormat() == QSettings::NativeFormat
            ? registry(QStringLiteral("HKEY_CURRENT_USER\\Software\\Velmora\\Velmora"), LanguageKey)
            : settings()->value(LanguageKey).toString();
    return languageFromCode(code).value_or(Language::Russian);
}

void saveLanguage(Language language)
{
    settings()->setValue(LanguageKey, languageCode(language));
}

bool installLanguage(QCoreApplication &app, Language language)
{
    for (QTranslator *translator : std::as_const(installed())) {
        if (translator) {
            app.removeTranslator(translator);
            delete translator;
        }
    }
    installed().clear();

    // Uncompressed, so QTranslator reads each in place; Russian needs our plural forms besides
    // Qt's texts, as the source has one form.
    const QStringList catalogues =
        language == Language::Russian
            ? QStringList{QStringLiteral(":/velmora/translations/qtbase_ru.qm"),
                          QStringLiteral(":/velmora/translations/velmora_ru.qm")}
            : QStringList{QStringLiteral(":/velmora/translations/velmora_en.qm")};
    for (const QString &catalogue : catalogues) {
        auto *translator = new QTranslator(&app);
        if (!translator->load(catalogue) || !app.installTranslator(translator)) {
            delete translator;
            shown() = Language::Russian; // the texts' own, whatever Qt's are
            return false;
        }
        installed() << translator;
    }
    shown() = language;
    return true;
}

Language shownLanguage()
{
    return shown();
}

QString languageCode(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("ru");
}

std::optional<Language> languageFromCode(const QString &code)
{
    if (code == QLatin1String("ru"))
        return Language::Russian;
    if (code == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

QString languageName(Language language)
{
    return language == Language::English ? QStringLiteral("English") : QStringLiteral("Русский");
}

QString languageMenuTitle()
{
    return QStringLiteral("Язык / Language");
}

} // namespace velmora
