// The device framework's runtime facade: what a primitive supervisor is handed at initialize. The
// driver's registries keep it as the token of the supervisor that borrowed an entry; the supervisor
// asks it for the task's software-action stream.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tObject.h"

namespace nQVFENRA100 {

class iRuntimeFacade {
public:
    virtual ~iRuntimeFacade() = default;
    // The registry entry that the supervisor borrowed is being removed: the supervisor stops and gives
    // back what it holds before this returns.
    virtual void primitiveRemoved(nQVTESK100::tStatus2& status) noexcept = 0;
    // The task's software-action stream, when it has one of the class asked for; the caller casts it.
    virtual nQVULM100::tObject* getSoftwareActionStream(nQVULM100::tClassID, nQVTESK100::tStatus2&) noexcept
    {
        return nullptr;
    }
};

}  // namespace nQVFENRA100
