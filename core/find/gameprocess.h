#pragma once

#include <QList>
#include <QString>

namespace velmora {

// A process whose own program is gta-vc.exe (under Wine or Proton, its first argument), not
// one that merely names it; an exited one, even unreaped, does not run. Nothing is touched.
bool gameIsRunning();

// The ids of those processes, this process never among them.
QList<qint64> gameProcessIds();

// Whether a program's name or path names the game: its last path component,
// with either separator, is gta-vc.exe in any case.
bool namesGame(QStringView text);

} // namespace velmora
