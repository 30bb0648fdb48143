// No registry outside Windows.
#include "find/registry.h"

namespace velmora {

RegistryReader systemRegistry()
{
    return {};
}

} // namespace velmora
