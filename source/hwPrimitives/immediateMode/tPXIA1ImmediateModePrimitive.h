// The immediate-mode primitive of PXIA1 modules: 16-bit words, each written once the module is
// ready for it; a word with bit 15 set makes the next one wait until the relays have settled.
#pragma once

#include "hwPrimitives/immediateMode/tImmediateModePrimitive.h"
#include "hwPrimitives/moduleStatus/tPXIA1ModuleStatus.h"

namespace nQVKOR100 {

class tPXIA1ImmediateModePrimitive final : public tImmediateModePrimitive {
public:
    static constexpr u32 kSettleMark = 1u << 15;

    tPXIA1ImmediateModePrimitive(tPXIA1ModuleStatus& moduleStatus, iHWStorage& command) noexcept
        : tImmediateModePrimitive(moduleStatus), status_(moduleStatus), command_(command)
    {
    }

    void setCommands(const tCommandList& commands, tStatus2& status) noexcept override;
    void setWFSCommand(const tCommandList&, tStatus2&) noexcept override { }

private:
    tPXIA1ModuleStatus& status_;
    iHWStorage& command_;
    u32 settlePending_ = 0;
};

}  // namespace nQVKOR100
