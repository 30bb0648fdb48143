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

// The default format, not the native one, so that the tests can point the
// settings at a folder of their own (QSettings::setDefaultFormat and
// setPath); the program itself keeps the native one (the registry on
// Windows).
std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope,
                                       QStringLiteral("Velmora"), QStringLiteral("Velmora"));
}

// The translator the last installLanguage put in; the application owns it,
// and it goes with it.
QPointer<QTranslator> &installed()
{
    static QPointer<QTranslator> translator;
    return translator;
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
    if (installed()) {
        app.removeTranslator(installed());
        delete installed();
    }

    // Each a resource, uncompressed: QTranslator reads it where it lies in
    // the executable rather than unpacking it into memory.
    const QString catalogue = language == Language::Russian
                                  ? QStringLiteral(":/velmora/translations/qtbase_ru.qm")
                                  : QStringLiteral(":/velmora/translations/velmora_en.qm");
    auto *translator = new QTranslator(&app);
    if (!translator->load(catalogue) || !app.installTranslator(translator)) {
        delete translator;
        shown() = Language::Russian; // the texts' own, whatever Qt's are
        return false;
    }
    installed() = translator;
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
