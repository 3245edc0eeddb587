// The platform's device tree: nodes by device id, each below a parent, with attributes keyed by kind
// and number (u32 attribute 2 is not four-character attribute 2) and the bus of its hardware.
//
// A node lives while someone holds its bus. A node that was taken out of the tree while its bus was
// held stays for the holder, but its attribute reads and writes fail, and it gives out no bus.
// Test controls are in deviceTreeControl.h.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/bus.h"
#include "platform/vek/memory.h"
#include "platform/vek/tVector.h"

namespace nQVVEK100 {

// Codes of the device tree.
inline constexpr i32 kStatusNoSuchDevice = -50004;  // unknown device id, released node, no such u32 attribute
inline constexpr i32 kStatusNoAttribute = -50104;  // no block attribute of that number
inline constexpr u32 kNoDeviceID = 0xFFFFFFFF;

class iDevice {
public:
    virtual u32 getDeviceID() noexcept = 0;
    // The node this one hangs below; null for a node at the root.
    virtual iDevice* getParent() noexcept = 0;

    virtual u32 getU32Attribute(u32 id, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setU32Attribute(u32 id, u32 value, nQVTESK100::tStatus2& status) noexcept = 0;
    // An absent four-character attribute reads as 0 without an error.
    virtual u32 getFourCCAttribute(u32 id, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setFourCCAttribute(u32 id, u32 value, nQVTESK100::tStatus2& status) noexcept = 0;
    // Copies the block into `block`; -50104 when there is none.
    virtual void getBlockAttribute(u32 id, tVector<u8>& block, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setBlockAttribute(u32 id, const u8* bytes, u64 count, nQVTESK100::tStatus2& status) noexcept = 0;

    // The bus of the device; each acquisition is given back with releaseBus, which nulls the pointer.
    // Null with -50004 when the device has no bus (or was taken out of the tree).
    virtual iBus* acquireBus(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void releaseBus(iBus*& bus) noexcept = 0;

protected:
    ~iDevice() = default;
};

class iDeviceTree {
public:
    // The tree; null while the platform has none.
    static iDeviceTree* getDeviceTree() noexcept;

    // Null with -50004 for an id that names no node.
    virtual iDevice* getDevice(u32 id, nQVTESK100::tStatus2& status) noexcept = 0;

protected:
    ~iDeviceTree() = default;
};

// The four-character value of attribute 2 on a simulated device.
inline constexpr u32 kSimulatedDeviceFourCC = 0x2073696D;
inline constexpr u32 kDeviceKindAttribute = 2;

}  // namespace nQVVEK100
