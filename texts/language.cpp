#include "language.h"

#include <QFile>
#include <QSettings>
#include <QTranslator>

namespace velmora {

namespace {

// Named here, not taken from the application, so that the window and the
// command line read one setting.
QSettings settings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Velmora"), QStringLiteral("Velmora"));
}

const QString LanguageKey = QStringLiteral("language");

} // namespace

Language savedLanguage()
{
    return languageFromCode(settings().value(LanguageKey).toString()).value_or(Language::Russian);
}

void saveLanguage(Language language)
{
    settings().setValue(LanguageKey, languageCode(language));
}

bool installLanguage(QCoreApplication &app, Language language)
{
    if (language == Language::Russian)
        return true;
    const QString catalogue =
        QStringLiteral(":/velmora/translations/velmora_%1.qm").arg(languageCode(language));
    if (!QFile::exists(catalogue))
        return false;
    auto *translator = new QTranslator(&app);
    if (!translator->load(catalogue)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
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

} // namespace velmora
