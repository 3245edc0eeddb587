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
constexpr i32 kStatusUnknownDevice = -50004;  // unknown device id, released node, no such u32 attribute
constexpr i32 kStatusNoAttribute = -50104;  // no block attribute of that number
constexpr u32 kNoDeviceID = 0xFFFFFFFF;

class iDevice : public tKernelObject {
public:
    virtual ~iDevice() = default;
    virtual u32 getDeviceID() const noexcept = 0;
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
    // A string attribute holds narrow text; a byte-vector attribute holds bytes as they are.
    virtual void setStringAttribute(u32 id, const char* text, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setByteVectorAttribute(u32 id, const tVector<u8>& bytes, nQVTESK100::tStatus2& status) noexcept = 0;

    // The bus of the device; each acquisition is given back with releaseBus, which nulls the pointer.
    // Null with -50004 when the device has no bus (or was taken out of the tree).
    virtual iBus* acquireBus(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void releaseBus(iBus*& bus) noexcept = 0;
};

class iDeviceTree {
public:
    static iDeviceTree& getDeviceTree() noexcept;
    // The tree, or null while the platform has none to offer.
    static iDeviceTree* findDeviceTree() noexcept;

    // The device of that id, or null with -50004; null without a code when the status already holds
    // an error.
    virtual iDevice* getDevice(u32 id, i32& status) noexcept = 0;
    iDevice* getDevice(u32 id, nQVTESK100::tStatus2& status) noexcept
    {
        if (status.isFatal()) return nullptr;
        i32 code = 0;
        iDevice* device = getDevice(id, code);
        if (code != 0) status.setCode(code, "qvvekk", __FILE__, __LINE__);
        return device;
    }

    // A new device with an id of its own, outside the tree until it is attached; null when none
    // can be made. Its attributes can be set before it is attached.
    virtual iDevice* allocateDevice() noexcept = 0;
    // Hangs the device below the parent; -50004 for a device that is attached already or released.
    virtual void attachDevice(iDevice* device, iDevice* parent, i32& status) noexcept = 0;
    // Takes the device out of the tree; it stays allocated. -50004 when it is not attached.
    virtual void detachDevice(iDevice* device, i32& status) noexcept = 0;
    // Destroys an allocated device, detaching it first when it is attached. A holder of its bus
    // keeps it until the bus is given back.
    virtual void releaseDevice(iDevice* device) noexcept = 0;

protected:
    ~iDeviceTree() = default;
};

// The four-character value of attribute 2 on a simulated device.
inline constexpr u32 kSimulatedDeviceFourCC = 0x2073696D;
inline constexpr u32 kDeviceKindAttribute = 2;

}  // namespace nQVVEK100
