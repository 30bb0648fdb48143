#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

namespace velmora {

// The languages Velmora speaks: Russian, the texts' own, and English.
enum class Language { Russian, English };

// The language chosen in the window last, kept for the next start;
// Russian where none was chosen, whatever the system's language.
Language savedLanguage();
void saveLanguage(Language language);

// Makes app speak the language: its catalogue loaded, once. Russian needs
// none. Whether the language's texts are in place.
bool installLanguage(QCoreApplication &app, Language language);

// "ru" and "en", and back; nothing for any other code.
QString languageCode(Language language);
std::optional<Language> languageFromCode(const QString &code);

} // namespace velmora
