// The clone of a broker class that copies itself: a new object made by the copy constructor, or
// null when it cannot be allocated; -50352 also when the copy could not allocate its contents (the
// copy is still returned).
#pragma once

#include "platform/ulm/tObject.h"
#include "platform/vek/tVector.h"
#include "status/codes.h"

namespace nQVKOR100 {

template <class Self> nQVULM100::iCloneable* cloneByCopy(const Self& self, i32& status) noexcept
{
    if (status < 0) return nullptr;
    auto* copy = new Self(self);
    if (copy == nullptr) {
        nQVULM100::setBrokerCode(status, kStatusOutOfMemory);
        return nullptr;
    }
    if (nQVVEK100::allocationFailed(*copy)) nQVULM100::setBrokerCode(status, kStatusOutOfMemory);
    return copy;
}

}  // namespace nQVKOR100
