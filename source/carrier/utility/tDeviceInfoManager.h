// A carrier's registry of its Tessel devices: one copy of each device record, keyed by device id,
// and never two devices on one slot. Every record in it has at least one card and sits under its
// own device id. The carrier driver owns one; it takes no lock, as the carrier's requests and the
// carrier services that reach it are kept apart by their callers.
#pragma once

#include "carrier/utility/tDeviceInfo.h"

namespace nQVTESSEL100 {

class tDeviceInfoManager : public nQVVEK100::tKernelObject {
public:
    tDeviceInfoManager() noexcept = default;
    tDeviceInfoManager(const tDeviceInfoManager&) = delete;
    tDeviceInfoManager& operator=(const tDeviceInfoManager&) = delete;
    virtual ~tDeviceInfoManager() = default;

    // Registers a copy under the device id. A record without cards: -225400; one whose slot already
    // belongs to a device: -225422. Both leave the registry unchanged, and so does a failed copy.
    virtual void add(const tDeviceInfo& device, tStatus2& status) noexcept;
    // Removes the device and gives a copy of its cards; an empty map on any failure (-225402 for an
    // id that is not registered), and the device then stays.
    virtual tCardInfoMap remove(u32 deviceId, tStatus2& status) noexcept;
    // The stored record; null, with -225402, for an id that is not registered.
    virtual tDeviceInfo* get(u32 deviceId, tStatus2& status) noexcept;
    // Fills the map with the cards of every device.
    virtual void collectCards(tCardInfoMap& cards, tStatus2& status) const noexcept;
    virtual const tDeviceInfoMap& getDevices() const noexcept { return devices_; }

    bool isSlotInUse(u32 slot, tStatus2& status) const noexcept;

private:
    tDeviceInfoMap devices_;
};

}  // namespace nQVTESSEL100
