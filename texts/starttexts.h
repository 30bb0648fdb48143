#pragma once

#include <QString>

namespace velmora {

// Both languages at once, as it comes before any is chosen; on stderr, word for word as the
// Linux download's start script says it.
QString noDisplayText();

} // namespace velmora
