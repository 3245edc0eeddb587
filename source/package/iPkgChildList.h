// What the platform layer uses of the package wrapper's child devices: a started platform device's
// list of children, one per slot, and the object that serves a child's device controls.
#pragma once

#include "platform/kernel/device.h"
#include "platform/kernel/irp.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

#include <span>

namespace nQVKOR100 {

using nQVTESK100::tStatus2;

// A text handed to a child list: its units and its length, the terminating null included.
struct tPkgText {
    const char16_t* text;
    u32 length;
};

// Serves a child's device controls; its creator owns it and keeps it while the child lives.
class iPkgChildIoCallback : public nQVVEK100::tKernelObject {
public:
    virtual ~iPkgChildIoCallback() = default;
    // `bytesReturned` and `status` start at 0; a negative status fails the request.
    virtual void deviceControl(u32 controlCode, void* input, u32 inputLength, void* output, u32 outputLength,
        u64& bytesReturned, i32& status) noexcept = 0;
};

class iPkgChildList : public nQVVEK100::tKernelObject {
public:
    virtual ~iPkgChildList() = default;
    // Creates a child below the parent and returns its device object; null with the reason in the
    // status. Of `unique` the low byte is used.
    virtual nKernel::tDeviceObject* createChild(std::span<const tPkgText> hardwareIds, tPkgText description, u32 key,
        u32 unique, u32 slot, iPkgChildIoCallback* callback, tStatus2& status) noexcept = 0;
    // Takes the present child of that slot off the bus and waits until the system has let it go.
    virtual void removeChild(u32 slot) noexcept = 0;
    // Asks the system to query the parent's bus relations again.
    virtual void invalidateRelations() noexcept = 0;
    // The bus that later children report.
    virtual void setBusInfo(const nKernel::tGuid& busType, u32 busNumber) noexcept = 0;
    virtual nKernel::tDeviceObject* createChild(std::span<const tPkgText> hardwareIds, tPkgText description, u64 key,
        u32 unique, u32 slot, iPkgChildIoCallback* callback, tStatus2& status) noexcept = 0;
};

}  // namespace nQVKOR100
