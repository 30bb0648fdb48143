/*
 * Sets model tallies per traffic class against MostModelsOfAClass and names the classes past it.
 * Slot c of a tally must belong to GameClasses[c], since both functions pair them by index alone.
 */
#include "gamedata/trafficclasses.h"

namespace velmora {

namespace {

QByteArray bytesOf(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

QList<ClassCount> countsOf(const ClassTally &tally)
{
    QList<ClassCount> counts;
    for (std::size_t c = 0; c < GameClasses.size(); ++c)
        counts.append({bytesOf(GameClasses[c]), tally[c], {}});
    return counts;
}

ClassLimit classLimitOf(const ClassTally &before, const ClassTally &after, Selection changed)
{
    ClassLimit limit;
    for (std::size_t c = 0; c < GameClasses.size(); ++c) {
        // Exactly 25 still fits; 26 is the first count past the limit.
        if (after[c] <= MostModelsOfAClass)
            continue;
        // From 27 to 26 lands here, from 25 to 26 in grownPast.
        if (after[c] <= before[c]) {
            limit.alreadyPast.append({bytesOf(GameClasses[c]), after[c], {}});
            continue;
        }
        const QByteArray name = bytesOf(GameClasses[c]);
        Selection going;
        for (const VehicleEntry &entry : vehicleTable()) {
            const auto i = std::size_t(entry.index);
            going.set(i, changed.test(i) && entry.trafficClass == GameClasses[c]);
        }
        limit.grownPast.append({name, after[c], going});
    }
    return limit;
}

} // namespace velmora
