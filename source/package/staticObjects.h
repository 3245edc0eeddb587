// Steps of the static-initialiser table. A row of the table is a run of steps: each step builds one
// piece of the static state (registers classes, opens a lock, constructs a static object) and has a
// destroyer that takes it down. A row builds its steps in order and pushes one destroyer that takes
// them down in reverse order.
#pragma once

#include "package/staticInitializers.h"
#include "platform/ulm/tObject.h"

namespace nQVKOR100 {

// Registers the classes in order; withdraws them in reverse order.
template <class... T> struct tClasses {
    static void build() noexcept { (nQVULM100::tRegistration<T>::registerClass(), ...); }
    static void destroy() noexcept
    {
        tExitFunction withdraw[] = {nQVULM100::tRegistration<T>::unregisterClass...};
        for (u64 i = sizeof...(T); i-- > 0;) withdraw[i]();
    }
};

// Builds a static object in its storage, and destroys it.
template <auto& object> struct tStaticStep {
    static void build() noexcept { object.construct(); }
    static void destroy() noexcept { object.destroy(); }
};

template <class... Steps> void destroyRow() noexcept
{
    tExitFunction destroyers[] = {Steps::destroy...};
    for (u64 i = sizeof...(Steps); i-- > 0;) destroyers[i]();
}

// One initialiser of the table. When its destroyer cannot be pushed, it takes its steps down at
// once and the load fails.
template <class... Steps> void row() noexcept
{
    (Steps::build(), ...);
    if (atexit(destroyRow<Steps...>) == 0) return;
    destroyRow<Steps...>();
    initializerLostItsDestroyer();
}

}  // namespace nQVKOR100
