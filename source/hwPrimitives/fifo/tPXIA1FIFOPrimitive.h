// The FIFO primitive of PXIA1 modules: the 16-bit words of a scan list go into the module's
// 1024-word command FIFO, and a handful of control-register bits run its sequencer. When the trigger
// source setting makes the module step on its own, the routing tells the primitive to leave the
// trigger waits out. The storages and the module status belong to the driver.
#pragma once

#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iFIFOPrimitive.h"
#include "registers/tHWStorageWithSimulation.h"
#include "registers/tRegisterField.h"

namespace nQVKOR100 {

// What the PXIA1 trigger routing tells the FIFO primitive.
class iTriggerWaitSkip {
public:
    // Non-zero when the scan's trigger waits are not to be written.
    virtual u32 skipsTriggerWaits() const noexcept = 0;

protected:
    ~iTriggerWaitSkip() = default;
};

class tPXIA1FIFOPrimitive final : public nQVULM100::tCastChain<tPXIA1FIFOPrimitive, iFIFOPrimitive> {
public:
    static constexpr u32 kDepth = 1024;
    static constexpr u32 kBitsPerWord = 16;
    static constexpr u32 kEndWord = 0x3400;  // word code 52
    static constexpr u32 kTriggerWaitCode = 50;

    // The routing is null on a simulated device. Control X, status Y, trigger Z.
    tPXIA1FIFOPrimitive(tModuleStatus& moduleStatus, const iTriggerWaitSkip* routing,
        tHWStorageWithSimulation* fifoData, iHWStorage* control, tHWStorageWithSimulation* statusRegister,
        iHWStorage* trigger, tStatus2& status) noexcept;

    void prepareScanSwitchState(tSwitchState&, tStatus2&) noexcept override { }
    void loadCommands(const tCommandList& commands, u32 continuous, tStatus2& status) noexcept override;
    void start(tStatus2& status) noexcept override;
    u32 isArmed(tStatus2& status) noexcept override;
    void stop(tStatus2& status) noexcept override;
    void waitUntilIdle(u32 limit, tStatus2& status) noexcept override;
    void endScan(tStatus2& status) noexcept override;
    u32 hasHardwareFIFO(tStatus2&) noexcept override { return 1; }
    u32 isWaitingForTrigger(tStatus2& status) noexcept override;
    // On real hardware the run bit is read from the storage's image, which only stop clears: a
    // list that runs to its end is done for the module but not for this answer.
    u32 isDone(tStatus2& status) noexcept override;
    void softwareTrigger(tStatus2& status) noexcept override;
    void getFIFOSpace(u32& wordsLoaded, u32& wordsFree, u32& bitsPerWord, tStatus2& status) noexcept override;

private:
    // Writes the bit set, then clears it in the image only; the next write carries the 0. The bit
    // is cleared also when the write failed, so that it never fires with a later write.
    void pulse(tRegisterField& bit, tStatus2& status) noexcept;
    void writeWord(u32 word, tStatus2& status) noexcept;

    tModuleStatus& moduleStatus_;
    const iTriggerWaitSkip* routing_;
    tHWStorageWithSimulation* fifoData_;
    iHWStorage* control_;
    tHWStorageWithSimulation* status_;
    iHWStorage* trigger_;
    tRegisterField run_;
    tRegisterField waiting_;
    tRegisterField startStrobe_;
    tRegisterField continuousBit_;
    tRegisterField fifoReset_;
    tRegisterField stopStrobeA_;
    tRegisterField stopStrobeB_;
    tRegisterField softwareTrigger_;
    u32 wordsWritten_ = 0;
    u32 wordsLoaded_ = 0;
    u32 continuous_ = 0;
};

}  // namespace nQVKOR100
