#pragma once

#include "addoperation.h"

#include <QString>

namespace velmora {

// The text of the box that ends an Add: the success report or the error.
QString messageFor(const AddOutcome &outcome);

} // namespace velmora
