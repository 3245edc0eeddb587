// The seven registries of device objects: one static tPrimitivePool for each kind. The static
// initialisers build them at load and destroy them at unload; in between they exist.
#pragma once

#include "registry/tPrimitivePool.h"

namespace nQVKOR100 {

class tModuleStatus;
class iImmediateModePrimitive;
class iFIFOPrimitive;
class iTimingPrimitive;
class tSwitchState;
class iRelayCount;
class iReadHWRelayState;

// The registry of a kind; T is one of the seven kinds above.
template <class T> tPrimitivePool<T>& registryOf() noexcept;

inline tPrimitivePool<tModuleStatus>& moduleStatusRegistry() noexcept { return registryOf<tModuleStatus>(); }
inline tPrimitivePool<iImmediateModePrimitive>& immediateModePrimitiveRegistry() noexcept
{
    return registryOf<iImmediateModePrimitive>();
}
inline tPrimitivePool<iFIFOPrimitive>& fifoPrimitiveRegistry() noexcept { return registryOf<iFIFOPrimitive>(); }
inline tPrimitivePool<iTimingPrimitive>& timingPrimitiveRegistry() noexcept { return registryOf<iTimingPrimitive>(); }
inline tPrimitivePool<tSwitchState>& switchStateRegistry() noexcept { return registryOf<tSwitchState>(); }
inline tPrimitivePool<iRelayCount>& relayCountRegistry() noexcept { return registryOf<iRelayCount>(); }
inline tPrimitivePool<iReadHWRelayState>& readHWRelayStateRegistry() noexcept
{
    return registryOf<iReadHWRelayState>();
}

// A step of the static-initialiser table: builds the registry of a kind, and destroys it.
template <class T> struct tRegistryStep {
    static void build() noexcept;
    static void destroy() noexcept;
    static bool isBuilt() noexcept;
};

}  // namespace nQVKOR100
