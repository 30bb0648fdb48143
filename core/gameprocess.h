#pragma once

#include <QList>
#include <QString>

namespace velmora {

// Whether the game runs now: on Windows a process of gta-vc.exe; on Linux a
// process whose name or command line names gta-vc.exe (under Wine or
// Proton). Looked up by name only; nothing is touched.
bool gameIsRunning();

// The ids of those processes, this process never among them.
QList<qint64> gameProcessIds();

// Whether a process name or one argument names the game: its last path
// component, with either separator, is gta-vc.exe in any case.
bool namesGame(QStringView text);

} // namespace velmora
