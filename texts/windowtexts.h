#pragma once

#include "gamedata/patcher.h"

#include <QString>
#include <optional>

namespace velmora {

// The window's own texts, beside the reports' (addmessages.h) and Help and
// About (infoboxes.h).

// The title of the window and of its boxes.
QString title();

// Why a vehicle with this line cannot be added, or that it needs no adding;
// nothing for a line an Add can change, or where no file is shown.
QString tipFor(std::optional<LineState> line);

// The path box's tooltip where no game was found.
QString noGameHint();

// The path box's tooltip where it names the game's own file because Mod
// Loader does not run on the game's exe.
QString modLoaderNotRunningHint();

// The path box's tooltip where it names something in the Definitive Edition.
QString definitiveEditionHint();

// What the empty path box says while the start's search lasts.
QString searchingHint();

// Where Velmora could not start again with an administrator's rights.
QString elevationFailed();

// The lines a report ends with: Windows' copy of the file, where that was
// written, and the running game, looked up once the write was over.
QString copyLine(bool copy, const QString &file);
QString gameRunningTail(bool gameRuns);

} // namespace velmora
