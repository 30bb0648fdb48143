#pragma once

#include <QString>

namespace velmora {

// What a start that cannot show the window says, in both languages at once:
// it comes before any language is chosen, on stderr, word for word as the
// Linux download's start script says it.
QString noDisplayText();

} // namespace velmora
