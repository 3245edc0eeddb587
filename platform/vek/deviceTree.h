// The platform's device tree: the devices the platform knows, by their ids. A driver looks its
// device up once, when it is initialised; the tree keeps the device. Test controls are in
// deviceTreeControl.h.
#pragma once

#include "platform/qvTypes.h"
#include "platform/vek/memory.h"

namespace nQVVEK100 {

// No device has the id asked for.
constexpr i32 kStatusUnknownDevice = -50004;

class iDevice : public tKernelObject {
public:
    virtual ~iDevice() = default;
    virtual u32 getDeviceID() const noexcept = 0;
};

class iDeviceTree {
public:
    static iDeviceTree& getDeviceTree() noexcept;

    // The device of that id, or null with kStatusUnknownDevice; null without a code when the status
    // already holds an error.
    virtual iDevice* getDevice(u32 deviceID, i32& status) noexcept = 0;

protected:
    ~iDeviceTree() = default;
};

}  // namespace nQVVEK100
