// The bus of a device: windows at offsets of the device's address space, 8-, 16- and 32-bit
// accesses at offsets inside a window, and an atomic run that keeps every other user of the bus out.
// A device's space is cut into regions (its base address registers); a window of a region starts
// at the region's address.
//
// Two buses exist: one that forwards every access to a model of the hardware, and one that is plain
// memory, the bus of a simulated carrier. Accesses through a window that is not open read as all
// ones and write nothing. Test controls are in busControl.h.
#pragma once

#include "platform/qvTypes.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/dma.h"
#include "platform/vek/memory.h"

namespace nQVVEK100 {

// The span of one region of a device's space.
inline constexpr u32 kRegionSpan = 0x1000000;
constexpr u32 regionAddress(u32 region, u32 offset) noexcept { return region * kRegionSpan + offset; }

// Work that a bus runs with its other users held off.
class iAtomicOperation : public tKernelObject {
public:
    virtual ~iAtomicOperation() = default;
    // The status code after the work.
    virtual i32 operateAtomically() noexcept = 0;
};

class iBus : public tKernelObject {
public:
    virtual ~iBus() = default;
    // A non-zero handle of a window whose offsets count from `offset`; 0 with -50352 when none can
    // be made, and 0 without a code when the status already holds an error.
    virtual u32 createWindow(u32 offset, nQVTESK100::tStatus2& status) noexcept = 0;
    // A window at an offset of a region. The kind of window is the platform's and changes nothing here.
    u32 createWindow(u32 /*kind*/, u32 region, u32 offset, nQVTESK100::tStatus2& status) noexcept
    {
        return createWindow(regionAddress(region, offset), status);
    }
    // Closes the window and sets the handle to 0; a handle that is not open is left alone.
    virtual void releaseWindow(u32& window) noexcept = 0;
    virtual u8 read8(u32 window, u32 offset) noexcept = 0;
    virtual u16 read16(u32 window, u32 offset) noexcept = 0;
    virtual u32 read32(u32 window, u32 offset) noexcept = 0;
    virtual void write8(u32 window, u32 offset, u8 value) noexcept = 0;
    virtual void write16(u32 window, u32 offset, u16 value) noexcept = 0;
    virtual void write32(u32 window, u32 offset, u32 value) noexcept = 0;
    // The outcome of the last access through the window: 0, the hardware's code, or -50004 for a
    // window that is not open.
    virtual i32 getWindowStatus(u32 window) noexcept = 0;
    // A value that the platform knows of the device (the meaning of the three selectors is the
    // platform's); 0 when it knows none.
    virtual u32 queryValue(u32 space, u32 region, u32 item, nQVTESK100::tStatus2& status) noexcept = 0;
    // Runs the operation as one atomic step; gives its result.
    virtual i32 runAtomically(iAtomicOperation& operation) noexcept = 0;
    // Made once after a batch of writes, so that posted writes reach the device.
    virtual void postFlush(nQVTESK100::tStatus2& status) noexcept = 0;
    // A DMA channel to the device (the arguments are the platform's); null with -50004 when the
    // device has no DMA engine, or with the engine's own code.
    virtual iDMAChannel* createDMAChannel(u32 first, u32 second, nQVTESK100::tStatus2& status) noexcept = 0;
    // Destroys the channel and sets the pointer to null.
    virtual void destroyDMAChannel(iDMAChannel*& channel) noexcept = 0;
};

// The hardware behind a forwarding bus, addressed in the device's own space. The 16-bit accesses
// are two byte accesses, least significant first, unless the model has its own.
class iHardwareModel {
public:
    virtual ~iHardwareModel() = default;
    virtual u8 read8(u32 address) noexcept = 0;
    virtual u32 read32(u32 address) noexcept = 0;
    virtual void write8(u32 address, u8 value) noexcept = 0;
    virtual void write32(u32 address, u32 value) noexcept = 0;
    virtual u16 read16(u32 address) noexcept { return static_cast<u16>(read8(address) | read8(address + 1) << 8); }
    virtual void write16(u32 address, u16 value) noexcept
    {
        write8(address, static_cast<u8>(value));
        write8(address + 1, static_cast<u8>(value >> 8));
    }
    // The code of the last access: 0 unless the hardware signalled a fault.
    virtual i32 accessStatus() noexcept { return 0; }
    virtual u32 queryValue(u32 /*space*/, u32 /*region*/, u32 /*item*/) noexcept { return 0; }
    // Brackets the accesses of an atomic run.
    virtual void atomicRun(bool /*entering*/) noexcept { }
    virtual void postFlush() noexcept { }
    // Called on the writer's thread once a 32-bit write has been made, outside the bus's lock, so
    // that a model may hold the writer there while other threads use the bus.
    virtual void afterWrite32(u32 /*address*/, u32 /*value*/) noexcept { }
    // The device's DMA engine; none unless the model has one.
    virtual iDMAModel* dmaModel() noexcept { return nullptr; }
};

// Null with -50352 when the bus cannot be made. The model must outlive the bus.
iBus* openModelBus(iHardwareModel& model, nQVTESK100::tStatus2& status) noexcept;
iBus* openMemoryBus(nQVTESK100::tStatus2& status) noexcept;
void closeBus(iBus* bus) noexcept;

}  // namespace nQVVEK100
