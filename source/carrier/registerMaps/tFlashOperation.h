// One locked sequence of flash commands for one slot. Built, it holds the carrier's flash lock (one
// for all six slots, so their commands never interleave on registers 0x7C to 0x88), has switched
// the controller to the flash access mode and selected the slot; destroyed, it puts back the mode
// it found and releases the lock. Its waits sleep, so it is used only where the caller may sleep.
#pragma once

#include "carrier/registerMaps/flashCommands.h"
#include "carrier/registerMaps/tBaseRegisterMap.h"
#include "lib/registers/tHardwareFieldWait.h"
#include "platform/vek/sync.h"

namespace nQVTESSEL100 {

using nQVKOR100::tEfficientTimebase;
using nQVKOR100::tTimeoutTimer;
using nQVVEK100::iSync;

// The longest a command takes to report done, in milliseconds.
inline constexpr u64 kFlashCommandTimeout = 50;

class tFlashOperation : public nQVVEK100::tKernelObject {
public:
    // Takes the lock, waiting without limit, then begins. The mode timeout is in milliseconds.
    tFlashOperation(tBaseRegisterMap& map, iSync* lock, const tFlashCommandTable& commands, u64 modeTimeout, u32 slot,
        bool simulated, tStatus2& status) noexcept;
    virtual ~tFlashOperation();
    tFlashOperation(const tFlashOperation&) = delete;
    tFlashOperation& operator=(const tFlashOperation&) = delete;

    bool holdsLock() const noexcept { return locked_; }
    // The access mode that the last begin found.
    u32 savedMode() const noexcept { return savedMode_; }

    // Saves the mode found, switches to the flash mode and selects the slot.
    void begin(tStatus2& status) noexcept;
    // Writes the mode and, unless simulated, waits until the controller shows it.
    void setAccessMode(u32 mode, tStatus2& status) noexcept;
    // Runs one command and gives the data byte it read; after a failure the byte means nothing.
    // An address beyond 32 bits is refused with -50175.
    u8 runCommand(tFlashWord command, u64 address, u8 data, tStatus2& status) noexcept;

    // The mode wait's field: 1 when the controller shows the wanted mode, else 0.
    u32 read(u32 fieldId, tStatus2& status) noexcept;
    bool reachedBy(u32 value, bool) const noexcept { return value == 1; }

private:
    using tTimer = tTimeoutTimer<tEfficientTimebase>;

    tBaseRegisterMap& map_;
    iSync* lock_;
    tFlashCommandTable commands_;
    u32 savedMode_;
    u32 wantedMode_;
    u32 slot_;
    bool simulated_;
    bool locked_ = false;
    nQVKOR100::tHardwareFieldWait<tBaseRegisterMap, tTimer> doneWait_;
    nQVKOR100::tHardwareFieldWait<tFlashOperation, tTimer> modeWait_;
};

}  // namespace nQVTESSEL100
