// GUID generation of the platform layer.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tGUID.h"

namespace nQVVEK100 {

class tSSGUID {
public:
    // A new GUID, never the null one; the null GUID when the status holds an error.
    static nQVULM100::tGUID generateGUID(nQVTESK100::tStatus2& status) noexcept;
};

}  // namespace nQVVEK100
