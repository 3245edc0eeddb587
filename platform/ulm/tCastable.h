// Class-id casts for plain classes that are built directly rather than created by name (the FIFO
// primitives): a class answers its own id and those of its bases, and null for any other. The ids
// are those of the broker, so a plain class and a broker class never share one.
//
//     class iFoo : public tCastableClass<iFoo, iCastable> { ... };
//     class tFoo : public tCastableClass<tFoo, iFoo> { ... };
//     tFoo* foo = castableCast<tFoo>(someFoo);
#pragma once

#include "platform/ulm/tObject.h"

namespace nQVULM100 {

// The root of a castable hierarchy: the two virtual casts and nothing else.
class iCastable {
public:
    static void* ___ORRINCast(iCastable*, tClassID) noexcept { return nullptr; }

    virtual ~iCastable() = default;
    virtual const void* ___ORRINDynamicCast(tClassID id) const noexcept = 0;
    virtual void* ___ORRINDynamicCast(tClassID id) noexcept = 0;
};

// The casts of a plain class: the same chain as a broker class's.
template <class Self, class... Bases> using tCastableClass = tCastChain<Self, Bases...>;

template <class T> T* castableCast(iCastable* object) noexcept
{
    return object == nullptr ? nullptr : static_cast<T*>(object->___ORRINDynamicCast(T::classID()));
}
template <class T> const T* castableCast(const iCastable* object) noexcept
{
    return object == nullptr ? nullptr : static_cast<const T*>(object->___ORRINDynamicCast(T::classID()));
}

}  // namespace nQVULM100
