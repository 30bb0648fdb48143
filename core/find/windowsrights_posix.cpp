// Elsewhere than Windows: no VirtualStore, and no asking for root.
#include "find/windowsrights.h"

namespace velmora {

QString fileTheGameReads(const QString &path, const QProcessEnvironment &)
{
    return path;
}

// Elsewhere a refusal is the system's last word: Velmora does not ask for root.
bool canStartElevated()
{
    return false;
}

ElevatedLaunch startElevated(const QString &, Selection)
{
    return ElevatedLaunch::Failed;
}

} // namespace velmora
