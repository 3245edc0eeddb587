// Deletes a broker object through its own class, on a status of its own merged into the caller's,
// so that it also runs after the caller's work failed.
#pragma once

#include "platform/ulm/tObject.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

inline void deleteByClass(nQVULM100::tObject* object, tStatus2& status) noexcept
{
    if (object == nullptr) return;
    runAlways(status, [&](tStatus2& own) {
        withBrokerCode(own, [&](i32& code) { object->getClass(code).deleteInstance(object, code); });
    });
}

}  // namespace nQVKOR100
