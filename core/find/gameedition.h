#pragma once

#include <QByteArrayView>
#include <QString>

namespace velmora {

// Which gta-vc.exe the game has: Mod Loader runs only on 1.0, and says
// "This game is not supported" and loads nothing on the others.
enum class GameEdition {
    Unknown, // an exe no one listed, or none that could be read
    Version10,
    Version11,
    Steam,
    SteamDecrypted,
};

// By the entry point, as Mod Loader tells editions apart; bytes cut before it, or no PE header,
// are Unknown.
GameEdition editionFromHeader(QByteArrayView header);

// How many of an exe's first bytes editionFromHeader is given: far past
// where any linker puts the PE header.
constexpr qsizetype EditionHeaderLimit = 64 * 1024;

// The edition of the gta-vc.exe in gameFolder (its name in any case):
// Unknown where there is none or it cannot be read.
GameEdition gameEdition(const QString &gameFolder);

// Whether Mod Loader loads its mods on that edition. On an exe Velmora
// cannot tell, it keeps to what it would do on 1.0.
bool modLoaderRunsOn(GameEdition edition);

} // namespace velmora
