/*
 * Works out the check boxes and the path box's hint from the arguments alone: each function
 * returns a new value and leaves what it was given unchanged, so the caller must store the result.
 */
#include "boxrule.h"

namespace velmora {

Boxes boxesForFile(const Boxes &now,
                   const std::optional<std::array<LineState, VehicleCount>> &states, bool sameFile)
{
    Boxes boxes = now;
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        BoxState &box = boxes[i];
        if (!sameFile && !box.enabled)
            box = {};
        if (!states) {
            // Only the line goes here; with the same file, a greyed box stays ticked and greyed.
            box.line.reset();
            continue;
        }
        const LineState state = (*states)[i];
        const bool inTraffic = state == LineState::InTraffic;
        // This must read enabled before it is renewed: a greyed, ticked box whose line is now
        // Stock loses its tick, while a free, ticked one keeps it.
        if (inTraffic || !box.enabled)
            box.ticked = inTraffic;
        box.enabled = !inTraffic;
        box.line = state;
    }
    return boxes;
}

Boxes boxesAfterAdd(const Boxes &now, Selection added)
{
    Boxes boxes = now;
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        if (added.test(i))
            boxes[i] = {true, false, LineState::InTraffic};
    }
    return boxes;
}

PathHint pathHintFor(const PathHintInputs &inputs)
{
    if (inputs.wayBack && inputs.boxStillNamesIt)
        return PathHint::WayBack;
    if (inputs.boxNamesDefinitiveEdition)
        return PathHint::DefinitiveEdition;
    if (inputs.noGame)
        return PathHint::NoGame;
    if (inputs.boxNamesModFile)
        return inputs.modLoaderNotRunning ? PathHint::ModLoaderNotRunning : PathHint::ModLoader;
    return PathHint::None;
}

} // namespace velmora
