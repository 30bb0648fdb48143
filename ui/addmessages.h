#pragma once

#include "addoperation.h"

#include <QString>

namespace velmora {

// The text of the box that ends an Add: the success report or the error.
QString messageFor(const AddOutcome &outcome);

// The text of the box that ends a restore.
QString messageFor(const RestoreOutcome &outcome);

// What the restore box asks first.
QString restoreQuestion();

// What a refused Add asks on Windows, after its message, where Velmora can
// start again with an administrator's rights.
QString elevationQuestion();

// The line the report adds where Windows' copy of the file was patched.
QString virtualStoreLine(const QString &copy);

} // namespace velmora
