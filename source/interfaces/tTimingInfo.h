// The eight timing values of a device, in microseconds (the time base is 1000000 ticks a second).
// 0xFFFFFFFF means "not set": register fields keep their value and derived times skip it.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tObjectStream.h"
#include "platform/vek/memory.h"

#include <array>

namespace nQVKOR100 {

// Ticks per second of a device's time values.
enum tTimeBase : u32 {
    kMicrosecondTimeBase = 1000000,
};

class tTimingInfo : public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kNotSet = 0xFFFFFFFF;
    static constexpr tTimeBase kTimeBase = kMicrosecondTimeBase;

    tTimingInfo() noexcept = default;
    tTimingInfo(const tTimingInfo&) noexcept = default;
    tTimingInfo& operator=(const tTimingInfo&) noexcept = default;
    virtual ~tTimingInfo() = default;

    u32 getOpenSettlingTime() const noexcept { return fields_[kOpenSettling]; }
    u32 getCloseSettlingTime() const noexcept { return fields_[kCloseSettling]; }
    // The third value: 0 on most devices, a Tessel card's own settle time on a Tessel device.
    u32 getCardSettleTime() const noexcept { return fields_[kReserved]; }
    u32 getAdvCompleteDelay() const noexcept { return fields_[kAdvCompleteDelay]; }
    u32 getAdvCompletePulseWidth() const noexcept { return fields_[kAdvCompletePulseWidth]; }
    u32 getScanConDelay() const noexcept { return fields_[kScanDelay]; }
    u32 getMaxBusReleaseTime() const noexcept { return fields_[kMaxBusRelease]; }
    u32 isDigitalEdgeDigitalFilterEnabled(nQVTESK100::tStatus2&) const noexcept { return fields_[kDigitalFilter]; }

    void setOpenSettlingTime(u32 v, nQVTESK100::tStatus2& s) noexcept { set(kOpenSettling, v, s); }
    void setCloseSettlingTime(u32 v, nQVTESK100::tStatus2& s) noexcept { set(kCloseSettling, v, s); }
    void setCardSettleTime(u32 v, nQVTESK100::tStatus2& s) noexcept { set(kReserved, v, s); }
    void setAdvCompleteDelay(u32 v, nQVTESK100::tStatus2& s) noexcept { set(kAdvCompleteDelay, v, s); }
    void setAdvCompletePulseWidth(u32 v, nQVTESK100::tStatus2& s) noexcept { set(kAdvCompletePulseWidth, v, s); }
    void setScanConDelay(u32 v, nQVTESK100::tStatus2& s) noexcept { set(kScanDelay, v, s); }
    void setMaxBusReleaseTime(u32 v, nQVTESK100::tStatus2& s) noexcept { set(kMaxBusRelease, v, s); }
    void isDigitalEdgeDigitalFilterEnabled(u32 v, nQVTESK100::tStatus2& s) noexcept { set(kDigitalFilter, v, s); }

    // The smaller of the two settling times; an unset time never wins over a set one.
    u32 getMinSettlingTime() const noexcept
    {
        return getOpenSettlingTime() < getCloseSettlingTime() ? getOpenSettlingTime() : getCloseSettlingTime();
    }
    // The larger of the two set settling times.
    u32 getMaxSettlingTime() const noexcept
    {
        u32 open = getOpenSettlingTime();
        u32 close = getCloseSettlingTime();
        if (open == kNotSet) return close;
        if (close != kNotSet) return open > close ? open : close;
        return open;
    }
    tTimeBase getTimeBase() const noexcept { return kTimeBase; }

    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept
    {
        for (u32 field : fields_) writer.writeU32(field, status);
    }
    // A field takes only a value actually read: a failed read leaves it, and those after it, alone.
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept
    {
        for (u32& field : fields_) {
            u32 value = reader.readU32(status);
            if (status < 0) return;
            field = value;
        }
    }

    friend bool operator==(const tTimingInfo& a, const tTimingInfo& b) noexcept { return a.fields_ == b.fields_; }

private:
    enum tField : u32 {
        kOpenSettling,
        kCloseSettling,
        kReserved,
        kAdvCompleteDelay,
        kAdvCompletePulseWidth,
        kScanDelay,
        kMaxBusRelease,
        kDigitalFilter,
    };
    void set(tField field, u32 value, nQVTESK100::tStatus2& status) noexcept
    {
        if (status.isNotFatal()) fields_[field] = value;
    }

    std::array<u32, 8> fields_ = {kNotSet, kNotSet, 0, kNotSet, kNotSet, kNotSet, 0, kNotSet};
};

// A settling time to wait or to subtract: an unset one (0xFFFFFFFF) counts as none.
constexpr u32 settlingTimeOrZero(u32 time) noexcept { return time == tTimingInfo::kNotSet ? 0 : time; }

}  // namespace nQVKOR100
