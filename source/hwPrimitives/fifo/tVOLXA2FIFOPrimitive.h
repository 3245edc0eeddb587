// The FIFO primitive of VOLXA2 modules. The module has a list of channel selects but no command
// FIFO: the primitive keeps the scan list in memory, loads its channel-select words into the
// module at start and then steps the scan once a software trigger, walking the list in software.
// Scan lists here are always continuous and never report done. With the analog-bus flag set, the
// scan also connects the module's analog bus, through the device's immediate-mode primitive, when
// it starts.
//
// The storages (control R1, relay data R2, R3, R4), the module status and the command object belong
// to the driver.
#pragma once

#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iFIFOPrimitive.h"
#include "registers/tHWStorageWithSimulation.h"
#include "registers/tRegisterField.h"
#include "status/raisers.h"

namespace nQVKOR100 {

class tVOLXA2FIFOPrimitive final : public nQVULM100::tCastChain<tVOLXA2FIFOPrimitive, iFIFOPrimitive> {
public:
    static constexpr u32 kDepth = 512;
    static constexpr u32 kBitsPerWord = 9;

    tVOLXA2FIFOPrimitive(tModuleStatus& moduleStatus, iHWStorage* r1, iHWStorage* r2, iHWStorage* r3, iHWStorage* r4,
        const tGUID& deviceGUID, iCommand* command, tStatus2& status) noexcept;

    // Adds the analog-bus relays to the scan's copy of the switch state when the flag asks for them.
    void prepareScanSwitchState(tSwitchState& state, tStatus2& status) noexcept override;
    void loadCommands(const tCommandList& commands, u32 continuous, tStatus2& status) noexcept override;
    void start(tStatus2& status) noexcept override;
    u32 isArmed(tStatus2& status) noexcept override;
    void stop(tStatus2& status) noexcept override;
    void waitUntilIdle(u32 limit, tStatus2& status) noexcept override;
    void endScan(tStatus2&) noexcept override { }
    u32 hasHardwareFIFO(tStatus2&) noexcept override { return 0; }
    u32 isWaitingForTrigger(tStatus2& status) noexcept override;
    u32 isDone(tStatus2& status) noexcept override;
    void softwareTrigger(tStatus2& status) noexcept override;
    void getFIFOSpace(u32& wordsLoaded, u32& wordsFree, u32& bitsPerWord, tStatus2& status) noexcept override;

    // Set by control 1015 of the driver, read by control 1016.
    u32 getAnalogBusFlag() const noexcept { return analogBus_; }
    void setAnalogBusFlag(u32 flag) noexcept { analogBus_ = flag; }
    // Set by the routing: whether the start hands the sequencer over to the trigger lines.
    void setEndOfStartFlag(u32 flag) noexcept { endOfStart_ = flag; }
    u32 getEndOfStartFlag() const noexcept { return endOfStart_; }

private:
    enum tWordKind : u32 {
        kChannelSelect = 2,
        kDelayStep = 3,
        kWaitPoint = 4,
        kSettleMarker = 5,
    };
    static u32 kindOf(u32 word) noexcept { return word >> 29; }

    // The close settling time, or the larger settling time when it is unset, or 0.
    u32 settlingTime() const noexcept;
    // Loads the selects into the module and hands the list over to it.
    void runList(tStatus2& status) noexcept;
    void connectAnalogBus(tStatus2& status) noexcept;
    // Drives the bit to the opposite level and back, writing R1 each time.
    void toggle(tRegisterField& bit, tStatus2& status) noexcept;
    // The position after the cursor, from the end back to the start.
    u64 after(u64 position) const noexcept { return position + 1 < list_.size() ? position + 1 : 0; }

    tModuleStatus& moduleStatus_;
    iHWStorage* r1_;
    iHWStorage* r2_;
    iHWStorage* r3_;
    iHWStorage* r4_;
    tGUID deviceGUID_;
    iCommand* command_;
    tRegisterField run_;  // R1 bit 0
    tRegisterField enable_;  // R1 bit 1
    tRegisterField multipleChannels_;  // R1 bit 2
    tRegisterField listReset_;  // R1 bit 18
    tRegisterField advance_;  // R1 bit 15
    tRegisterField load_;  // R3 bit 7
    tRegisterField handover_;  // R1 bit 10
    tRegisterField power_;  // R4 bit 8
    tRegisterField hold_;  // R4 bit 9
    u32 analogBus_ = 0;
    u32 preparedAnalogBus_ = 0;  // the flag as read by a preparation that built analogBusWords_ whole, else 0
    u32 armed_ = 0;
    u32 endOfStart_ = 0;
    u32 selectCount_ = 0;
    tCommandList list_;
    u64 cursor_ = 0;
    tCommandList analogBusWords_;
};

}  // namespace nQVKOR100
