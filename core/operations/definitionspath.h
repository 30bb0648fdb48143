#pragma once

#include <QString>

namespace velmora {

// The file that an Add reads and replaces, from the path box's text as people
// paste it: surrounding white space and line breaks trimmed, one pair of
// surrounding double quotes (Explorer's "Copy as path") removed, and a file:
// URL (from a file manager) turned into its local path. A folder that holds
// the file, the game's or its data folder, stands for the file.
QString definitionsPath(const QString &boxText);

} // namespace velmora
