#pragma once

#include "gamedata/vehicletable.h"

#include <QString>

namespace velmora {

// The check box caption of a vehicle: a Russian name, then the game's own.
QString captionOf(const VehicleEntry &entry);

// How the success report names a vehicle, with the separator in front that
// puts it in its place there.
QString reportLabelOf(const VehicleEntry &entry);

// The report's name without that separator, as messages name the vehicle.
QString vehicleName(const VehicleEntry &entry);

} // namespace velmora
