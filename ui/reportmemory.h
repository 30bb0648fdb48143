#pragma once

#include "operations/addoperation.h"

namespace velmora {

// What the window's success report names over its life: every vehicle this
// window put in traffic that the file still holds, as its players have
// always read it; what another program added meanwhile is not claimed.
class ReportMemory {
public:
    // After an Add that reached the file: what its report names. known: the
    // vehicles the boxes showed in traffic already when it began, no news.
    AddedVehicles afterAdd(const AddOutcome &outcome, const AddedVehicles &did, Selection known)
    {
        Selection stillIn;
        for (std::size_t i = 0; i < VehicleCount; ++i)
            stillIn.set(i, outcome.states[i] == LineState::InTraffic);
        reported = (reported & stillIn) | did.added;
        return {reported, did.alreadyInTraffic & ~known & ~reported};
    }
    // Another file is shown: its report starts afresh.
    void forget() { reported.reset(); }

private:
    Selection reported;
};

} // namespace velmora
