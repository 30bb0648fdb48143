#pragma once

#include "addoperation.h"

namespace velmora::platform {

struct SystemError {
    WriteFailure kind = WriteFailure::Other;
    QString text; // the system's own words for it; empty when there was none
};

// The error that the last failed file call left behind (errno, or
// GetLastError on Windows). Call it straight after the failure.
SystemError lastError();

// Gives the not yet committed file behind handle the owner and group of
// target, where the process may (root on Linux); elsewhere it does nothing.
void keepOwner(int handle, const QString &target);

} // namespace velmora::platform
