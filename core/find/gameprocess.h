#pragma once

#include <QList>
#include <QString>

namespace velmora {

// Whether the game runs now: a process whose own program is gta-vc.exe. On
// Linux that is its program, its name or, under Wine or Proton, its first
// argument; a process that only has the game among its other arguments is
// not the game. A game that has exited, even one whose parent never reaped
// it, does not run. Looked up by name only; nothing is touched.
bool gameIsRunning();

// The ids of those processes, this process never among them.
QList<qint64> gameProcessIds();

// Whether a program's name or path names the game: its last path component,
// with either separator, is gta-vc.exe in any case.
bool namesGame(QStringView text);

} // namespace velmora
