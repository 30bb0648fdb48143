#pragma once

#include "language.h"

#include <QFont>
#include <QIcon>

class QApplication;
class QMainWindow;

namespace velmora {

// Name, version, icon, and its texts and Qt's own in language, whatever window it shows; whether
// the language's catalogue was loaded.
bool setUpApplication(QApplication &app, Language language = Language::Russian);

// Neither X11's nor Wayland's display named, and no other platform asked for (QT_QPA_PLATFORM,
// -platform); always false on Windows.
bool noDisplay(int argc, char **argv);

// Where the window manager gives the whole screen (a kiosk compositor such as cage, the Steam
// Deck's Game Mode), the fixed layout shows in its middle rather than in a corner.
void centreOnWholeScreen(QMainWindow &window);

// Arial as the window's layout gives it, or a font with its metrics and
// Cyrillic where Arial is not installed.
QFont arial(qreal pointSize, bool bold);

// The window's icon, from its pictures of 16 to 64 pixels.
QIcon velmoraIcon();

} // namespace velmora
