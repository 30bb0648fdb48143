#pragma once

#include "operations/addoperation.h"

#include <QString>

class QWidget;

namespace velmora {

// Under Program Files an unelevated Velmora is refused: the refusal, and the
// offer to start again with an administrator's rights, with the same path
// and ticks. Whether a copy with those rights started, so that this one goes.
bool offerElevation(QWidget *parent, const AddOutcome &outcome, Selection selected,
                    const QString &path);

} // namespace velmora
