#pragma once

#include <QString>
#include <optional>

class QCoreApplication;

namespace velmora {

// The languages Velmora speaks. Russian is its own, the texts' source.
enum class Language { Russian, English };

// Kept in the settings (organization and application "Velmora"); Russian where none was chosen,
// whatever the system's language.
Language savedLanguage();
void saveLanguage(Language language);

// Drops an earlier call's translators and loads only what is missing: Qt's qtbase_ru and our
// plural forms for Russian, our velmora_en for English. Whether they loaded.
bool installLanguage(QCoreApplication &app, Language language);

// The language installLanguage last put in, as the window shows it checked;
// Russian before any.
Language shownLanguage();

// "ru" and "en", as the command line and the settings spell them.
QString languageCode(Language language);
std::optional<Language> languageFromCode(const QString &code);

// The language's name in itself, as the language menu lists it whatever
// language the window speaks: "Русский", "English".
QString languageName(Language language);

// The language menu's title, in both languages, so that a player who does
// not read the one shown still finds the other.
QString languageMenuTitle();

} // namespace velmora
