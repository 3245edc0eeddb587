// The immediate-mode primitive of the K2X chassis modules (K21, K22, K23). These modules have no
// command register: their driver publishes the chassis library's digital port of the module as an
// immediate digital resource in the framework's resource pool, and this primitive reserves it for
// each list and hands it the list's word pairs (a mask of the relays to drive, then their levels).
//
// The module has no busy state and no settle marker of its own; the module status only confirms
// that the expected module still sits in its slot.
#pragma once

#include "hwPrimitives/immediateMode/tImmediateModePrimitive.h"
#include "hwPrimitives/moduleStatus/tChassisModuleStatus.h"
#include "platform/fenra/resourcePool.h"

namespace nQVKOR100 {

class tVOLXA1_K2XImmediateModePrimitive final : public tImmediateModePrimitive {
public:
    // The module status stays its registry entry's.
    tVOLXA1_K2XImmediateModePrimitive(tVOLXA1_K2XModuleStatus& moduleStatus, const tGUID& deviceGUID) noexcept;

    // -223100 for a list of odd length, before anything is written.
    void setCommands(const tCommandList& commands, tStatus2& status) noexcept override;
    void setWFSCommand(const tCommandList& commands, tStatus2& status) noexcept override;

private:
    // Hands the pairs to the reserved resource's primitive.
    void writePairs(nQVFENRA100::iResource& resource, const tCommandList& commands, tStatus2& status) noexcept;

    nQVFENRA100::tMaskedIdentifier mask_;
    nQVFENRA100::tGeneralIdentifier resource_;
};

}  // namespace nQVKOR100
