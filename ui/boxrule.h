#pragma once

#include "gamedata/patcher.h"

#include <array>
#include <optional>

namespace velmora {

// A vehicle's check box: its tick, whether it is free, and the line the
// last look found for it (its tooltip); no line where no file is shown.
struct BoxState {
    bool ticked = false;
    bool enabled = true;
    std::optional<LineState> line;
    bool operator==(const BoxState &) const = default;
};

using Boxes = std::array<BoxState, VehicleCount>;

// A vehicle in traffic is ticked and greyed; that tick is Velmora's, so it goes with the vehicle
// and when another file is shown (!sameFile). The player's ticks stay. No states: no readable file.
Boxes boxesForFile(const Boxes &now,
                   const std::optional<std::array<LineState, VehicleCount>> &states, bool sameFile);

// The boxes after an Add of added reached the file: what it added is in
// traffic; a box the player changed while it ran keeps the change.
Boxes boxesAfterAdd(const Boxes &now, Selection added);

// The path box says one thing at a time.
enum class PathHint {
    None,
    WayBack,            // the named file is gone, and the copy beside it can bring it back
    DefinitiveEdition,  // the box names a file of the Definitive Edition
    NoGame,             // no game was found at start
    ModLoader,          // the box holds the mod's file that the game reads instead
    ModLoaderNotRunning // the box holds a mod's file, but Mod Loader does not run
};

// What the path box's hint depends on.
struct PathHintInputs {
    // The last look found the named file gone and judged the copy beside it
    // a way back; boxStillNamesIt: the box still says what that look was for.
    bool wayBack = false;
    bool boxStillNamesIt = false;
    // The last look found the box's text in the Definitive Edition, and the
    // box still says it.
    bool boxNamesDefinitiveEdition = false;
    // No game was found at start, and the box has named no file since.
    bool noGame = false;
    // The box holds the start's Mod Loader file.
    bool boxNamesModFile = false;
    // The start found that file's Mod Loader installed but not running.
    bool modLoaderNotRunning = false;
};

// Most pressing first: a gone file's way back, the Definitive Edition, no game found, then the
// Mod Loader tip, which speaks of the start's file, not of what is typed over it.
PathHint pathHintFor(const PathHintInputs &inputs);

} // namespace velmora
