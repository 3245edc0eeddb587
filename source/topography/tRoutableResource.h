// What the trigger-line routable resources share: the routing library sets attributes by number,
// one by one or as a list, and the resource turns them into bits of the module's routing registers
// and into the trigger words of the architecture's FIFO primitive. A route register slot holds at
// most one route code at a time, and only the attribute that set a code clears it. None of the
// resources owns its storages, its FIFO primitive or the mask field: the driver does.
#pragma once

#include "platform/garn/routableResource.h"
#include "platform/tolm/hwStorage.h"
#include "status/raisers.h"

namespace nQVKOR100 {

using nQVTOLM100::iHWStorage;

class tRoutableResource : public nQVGARN210::iRoutableResource {
public:
    explicit tRoutableResource(const tGUID* driverGUID) noexcept : driverGUID_(driverGUID) { }

    // Applies each pair in order, until the first error.
    void setRoutingAttributes(
        const nQVVEK100::tVector<nQVGARN210::tSettingPair>& settings, tStatus2& status) noexcept override;

protected:
    const tGUID& driverGUID() const noexcept { return driverGUID_ != nullptr ? *driverGUID_ : kNullGUID; }
    // Value 1 routes the code into the slot (a slot that holds another code is -200203, and nothing
    // changes); any other value clears the slot when it holds the code.
    void routeTriggerLine(u32& current, u32 value, iHWStorage* storage, u32 position, u32 width, u32 code,
        tStatus2& status) const noexcept;
    static void setBits(iHWStorage* storage, u32 position, u32 width, u32 value, tStatus2& status) noexcept
    {
        if (storage != nullptr) storage->set32(position, width, value, status);
    }
    static void flushStorage(iHWStorage* storage, tStatus2& status) noexcept
    {
        if (storage != nullptr) storage->flush(status);
    }

private:
    const tGUID* driverGUID_;
};

}  // namespace nQVKOR100
