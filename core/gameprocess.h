#pragma once

namespace velmora {

// Whether the game runs now: on Windows a process of gta-vc.exe; on Linux a
// process whose name or command line names gta-vc.exe (under Wine or
// Proton). Looked up by name only; nothing is touched.
bool gameIsRunning();

} // namespace velmora
