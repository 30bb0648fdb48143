#pragma once

#include <QFont>
#include <QIcon>

class QApplication;

namespace velmora {

// What the application carries whatever window it shows: its name and
// version, its icon, and Qt's own texts in Russian. Returns whether the
// Russian translation was loaded.
bool setUpApplication(QApplication &app);

// Arial as the window's layout gives it, or a font with its metrics and
// Cyrillic where Arial is not installed.
QFont arial(qreal pointSize, bool bold);

// The window's icon, from its pictures of 16 to 64 pixels.
QIcon velmoraIcon();

} // namespace velmora
