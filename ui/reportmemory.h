#pragma once

#include "operations/addoperation.h"

namespace velmora {

// As players have always read the report: every vehicle this window put in traffic, or showed
// greyed when the Add began, that the file still holds; not one another program put there since.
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
