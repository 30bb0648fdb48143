#pragma once

#include "operations/addoperation.h"

namespace velmora {

// What the window's success report names over its life, as its players
// have always read it: every vehicle this window put in traffic, or showed
// greyed there when the Add began, that the file still holds. A vehicle the
// player ticked that another program put in traffic meanwhile is not
// claimed: the report says it was there already.
class ReportMemory {
public:
    // After an Add that reached the file: what its report names. known: the
    // vehicles whose boxes were greyed as in traffic when it began.
    AddedVehicles afterAdd(const AddOutcome &outcome, const AddedVehicles &did, Selection known)
    {
        Selection stillIn;
        for (std::size_t i = 0; i < VehicleCount; ++i)
            stillIn.set(i, outcome.states[i] == LineState::InTraffic);
        const Selection news = did.alreadyInTraffic & ~known & ~reported;
        reported = (reported & stillIn) | did.added | (did.alreadyInTraffic & known);
        return {reported, news};
    }
    // Another file is shown: its report starts afresh.
    void forget() { reported.reset(); }

private:
    Selection reported;
};

} // namespace velmora
