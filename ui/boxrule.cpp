#include "operations/boxrule.h"

namespace velmora {

namespace {

BoxHint hintFor(LineState state)
{
    switch (state) {
    case LineState::InTraffic:
        return BoxHint::InTraffic;
    case LineState::Missing:
        return BoxHint::NoLine;
    case LineState::Unusable:
        return BoxHint::CannotPatch;
    case LineState::OtherGame:
        return BoxHint::OtherGame;
    case LineState::Stock:
    case LineState::Modded:
        break;
    }
    return BoxHint::None;
}

} // namespace

Boxes boxesForFile(const Boxes &now,
                   const std::optional<std::array<LineState, VehicleCount>> &states, bool sameFile)
{
    Boxes boxes = now;
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        BoxState &box = boxes[i];
        if (!sameFile && !box.enabled)
            box = {};
        if (!states) {
            box.hint = BoxHint::None;
            continue;
        }
        const LineState state = (*states)[i];
        const bool inTraffic = state == LineState::InTraffic;
        if (inTraffic || !box.enabled)
            box.ticked = inTraffic;
        box.enabled = !inTraffic;
        box.hint = hintFor(state);
    }
    return boxes;
}

Boxes boxesAfterAdd(const Boxes &now, Selection added)
{
    Boxes boxes = now;
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        if (added.test(i))
            boxes[i] = {true, false, BoxHint::InTraffic};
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
