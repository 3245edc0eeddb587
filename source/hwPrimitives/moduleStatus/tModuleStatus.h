// The module status that every architecture derives from: the interface of iModuleStatus with the
// architecture's busy test. The module-status registry holds objects of this class.
#pragma once

#include "interfaces/iModuleStatus.h"
#include "platform/ulm/tCastable.h"

namespace nQVKOR100 {

class tModuleStatus : public nQVULM100::tCastableClass<tModuleStatus, nQVULM100::iCastable>,
                      public virtual iModuleStatus {
public:
    // Non-zero while the module is still busy with the last command.
    virtual u32 isBusy(nQVTESK100::tStatus2& status) noexcept = 0;

    // Checks that the expected module is in its place, then answers the busy test.
    u32 refreshAndTestBusy(nQVTESK100::tStatus2& status) noexcept
    {
        checkModule(status);
        return isBusy(status);
    }
};

}  // namespace nQVKOR100
