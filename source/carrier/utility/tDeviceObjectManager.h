// The device-tree nodes of a carrier's Tessel devices. Each device that user mode defines becomes a
// child of the carrier's own node; its driver finds its carrier (u32 attribute 4) and its record
// (u32 attribute 10) there. The carrier driver owns one manager, binds it to the carrier's node,
// and calls it right after the device info manager when a device comes or goes.
//
// Nodes leave the tree only through removeDevice: the destructor forgets them and leaves the tree
// alone. The manager takes no lock; the carrier's requests that reach it are kept apart by their
// callers.
#pragma once

#include "carrier/utility/tDeviceInfo.h"
#include "platform/vek/deviceTree.h"

namespace nQVTESSEL100 {

// The u32 attributes of a device's node that the device's driver reads.
inline constexpr u32 kDeviceTypeAttribute = 2;
inline constexpr u32 kDeviceCarrierIdAttribute = 4;  // where the device's driver finds its carrier
inline constexpr u32 kDeviceIdAttribute = 10;  // where the device's driver finds its record

class tDeviceObjectManager : public nQVVEK100::tKernelObject {
public:
    tDeviceObjectManager() noexcept = default;
    tDeviceObjectManager(const tDeviceObjectManager&) = delete;
    tDeviceObjectManager& operator=(const tDeviceObjectManager&) = delete;
    virtual ~tDeviceObjectManager() = default;

    // Binds the manager to the carrier's node and reads the carrier's id, PXI bus, PXI slot and
    // product number from it. A manager that holds nodes: -225400.
    virtual void initialize(nQVVEK100::iDevice& carrier, tStatus2& status) noexcept;
    // Creates, describes and attaches the node of the device and records it under the device id.
    // A device id with a node already: -225422; a record without cards, GUID or name, or a manager
    // that has no carrier device: -225400. A
    // node that the tree refused, or that cannot be recorded, is taken out again and released.
    virtual void createDevice(const tDeviceInfo& device, tStatus2& status) noexcept;
    // Detaches and releases the device's node and forgets it; a device id without node: -225402.
    virtual void removeDevice(u32 deviceId, tStatus2& status) noexcept;

    // The device's node; null when it has none.
    nQVVEK100::iDevice* findNode(u32 deviceId) const noexcept;

private:
    void describe(nQVVEK100::iDevice& node, const tDeviceInfo& device, tStatus2& status) const noexcept;
    void writeHardwareID(nQVVEK100::iDevice& node, const tDeviceInfo& device, tStatus2& status) const noexcept;

    nQVVEK100::iDevice* carrier_ = nullptr;
    u32 carrierId_ = 0xFFFFFFFF;
    u32 pxiBus_ = 0xFFFFFFFF;
    u32 pxiSlot_ = 0xFFFFFFFF;
    u32 carrierProductNumber_ = 0xFFFFFFFF;
    nQVVEK100::tMap<u32, nQVVEK100::iDevice*> nodes_;  // by device id; not owned
};

}  // namespace nQVTESSEL100
