#pragma once

#include "operations/addoperation.h"

#include <QString>

class QWidget;

namespace velmora {

// Under Program Files an unelevated Velmora is refused: offers a start with an administrator's
// rights, same path and ticks. Whether that copy started, so that this one goes.
bool offerElevation(QWidget *parent, const AddOutcome &outcome, Selection selected,
                    const QString &path);

} // namespace velmora
