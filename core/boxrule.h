#pragma once

#include "patcher.h"

#include <array>
#include <optional>

namespace velmora {

// What a vehicle's check box says of the file beside its tick.
enum class BoxHint {
    None,
    InTraffic,   // the vehicle drives in the city already
    NoLine,      // the file has no line for it
    CannotPatch, // its line is not one Velmora can change
    OtherGame    // the file is another game's
};

struct BoxState {
    bool ticked = false;
    bool enabled = true;
    BoxHint hint = BoxHint::None;
    bool operator==(const BoxState &) const = default;
};

using Boxes = std::array<BoxState, VehicleCount>;

// The boxes once the window looks at a file: states are its vehicles' lines,
// or nothing where the path names no readable file; sameFile says whether it
// is the file the boxes showed before. A vehicle in traffic is ticked and
// greyed, as after an Add. A greyed tick was Velmora's, not the player's: it
// goes with the vehicle, and with the file when another one is shown. The
// player's own ticks stay.
Boxes boxesForFile(const Boxes &now,
                   const std::optional<std::array<LineState, VehicleCount>> &states, bool sameFile);

// The boxes after an Add reached the file: what was ticked is in traffic.
Boxes boxesAfterAdd(const Boxes &now);

} // namespace velmora
