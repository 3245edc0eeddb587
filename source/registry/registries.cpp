#include "registry/registries.h"

#include "lib/utils/tStaticObject.h"

namespace nQVKOR100 {
namespace {

template <class T> tStaticObject<tPrimitivePool<T>> gRegistry;

}  // namespace

template <class T> tPrimitivePool<T>& registryOf() noexcept { return gRegistry<T>.get(); }

template <class T> void tRegistryStep<T>::build() noexcept { gRegistry<T>.construct(); }
template <class T> void tRegistryStep<T>::destroy() noexcept { gRegistry<T>.destroy(); }
template <class T> bool tRegistryStep<T>::isBuilt() noexcept { return gRegistry<T>.isBuilt(); }

#define QV_REGISTRY(T)                                                                                                 \
    template tPrimitivePool<T>& registryOf<T>() noexcept;                                                              \
    template struct tRegistryStep<T>;
QV_REGISTRY(tModuleStatus)
QV_REGISTRY(iImmediateModePrimitive)
QV_REGISTRY(iFIFOPrimitive)
QV_REGISTRY(iTimingPrimitive)
QV_REGISTRY(tSwitchState)
QV_REGISTRY(iRelayCount)
QV_REGISTRY(iReadHWRelayState)
#undef QV_REGISTRY

}  // namespace nQVKOR100
