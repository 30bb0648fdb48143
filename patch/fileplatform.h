#pragma once

#include "addoperation.h"

namespace velmora::platform {

// The kind of the error that the last failed file call left behind (errno, or
// GetLastError on Windows). Call it straight after the failure.
WriteFailure lastErrorKind();

// Gives the not yet committed file behind handle the owner and group of
// target, where the process may (root on Linux); elsewhere it does nothing.
void keepOwner(int handle, const QString &target);

} // namespace velmora::platform
