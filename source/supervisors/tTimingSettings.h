// The settings that the resource framework hands to a timing supervisor: the timing values to
// apply, and the GUID of the device whose timing primitive takes them. Streamed item by item after
// the framework's own part: the eight timing values, then the GUID.
#pragma once

#include "interfaces/tTimingInfo.h"
#include "platform/fenra/iPrimitiveSupervisor.h"
#include "platform/ulm/tGUID.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tTimingSettings final : public nQVULM100::tBrokerClass<tTimingSettings, nQVFENRA100::tPrimitiveSettings> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tTimingSettings";

    tTimingSettings() noexcept = default;
    tTimingSettings(const tTimingSettings&) noexcept = default;
    // Copies the framework's part, the timing values and the device GUID.
    tTimingSettings& operator=(const tTimingSettings&) noexcept = default;
    ~tTimingSettings() override = default;

    tTimingInfo& getTimingInfoRef(tStatus2&) noexcept { return timing_; }
    const tTimingInfo& getTimingInfoRef(tStatus2&) const noexcept { return timing_; }
    const nQVULM100::tGUID& getDeviceGUID(tStatus2&) const noexcept { return deviceGUID_; }
    void setDeviceGUID(const nQVULM100::tGUID& guid, tStatus2& status) noexcept
    {
        if (status.isNotFatal()) deviceGUID_ = guid;
    }

    // A copy, or null with -50352 when it cannot be allocated.
    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

private:
    tTimingInfo timing_;
    nQVULM100::tGUID deviceGUID_;
};

}  // namespace nQVKOR100
