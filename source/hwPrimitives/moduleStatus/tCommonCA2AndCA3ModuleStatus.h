// The module statuses of the CA2 and CA3 modules. Their status register answers busy in bit 0 and
// reports faults in bits 8, 13 and 26; bits 2, 4, 5, 6 and 24 are awaited by the relay-count and
// read-back primitives. Invalidating waits until the module is idle and ready, then reads the
// refresh register. The storages belong to the driver.
#pragma once

#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "registers/tVOLXModuleChecker.h"

namespace nQVKOR100 {

class tCommonCA2AndCA3ModuleStatus : public tModuleStatus {
public:
    // Bits of the status register.
    enum tStatusBit : u32 {
        kBusy = 0,
        kAccessPending = 2,  // the module still holds the counter memory
        kReadBackReady = 4,
        kCounterReady = 5,
        kCounterBusy = 6,
        kFault = 8,
        kReady = 9,
        kAlive = 13,
        kCA3Alive = 26,
        kCounterStored = 24,
    };

    tCommonCA2AndCA3ModuleStatus(iHWStorage& statusStorage, iHWStorage& refreshStorage, iTimingPrimitive& timing,
        u32 bit13Flag, u32 bit26Flag) noexcept
        : tModuleStatus(timing),
          refresh_(refreshStorage),
          status_(statusStorage),
          bit13Flag_(bit13Flag),
          bit26Flag_(bit26Flag)
    {
    }

    u32 isBusy(tStatus2& status) noexcept override { return testStatusBit(kBusy, status); }
    // Waits, at most 10 s, until the module is idle and ready; then reads the refresh register.
    void invalidate(tStatus2& status) noexcept override;

    // A bit of the status register after the fault checks: a module that reads all ones, or 0 where
    // a live module shows bit 13 (or 26), is absent (-200175); a fault bit otherwise is -200194, a
    // missing live bit -200818. 0xFFFFFFFF when the status holds an error.
    u32 testStatusBit(u32 bit, tStatus2& status) noexcept;

    void waitForBit2Clear(u64 limit, tStatus2& status) noexcept;
    void waitForBit6Clear(tStatus2& status) noexcept;
    void waitForBit5Set(tStatus2& status) noexcept;
    void waitForBit4Set(tStatus2& status) noexcept;

protected:
    // The pattern of the waits: the module check, then looks until `wanted`, with poll intervals that
    // start at `firstPause` and halve; -200221 once the limit has passed, which only a clean last look
    // that finds `wanted` withdraws.
    template <class Look> void waitFor(u64 firstPause, u64 limit, Look&& look, u32 wanted, tStatus2& status) noexcept;
    void waitForCheckedBit(u32 bit, u32 wanted, u64 firstPause, u64 limit, tStatus2& status) noexcept;

    iHWStorage& statusStorage() const noexcept { return status_; }

private:
    iHWStorage& refresh_;
    iHWStorage& status_;
    u32 bit13Flag_;
    u32 bit26Flag_;
};

class tCA2ModuleStatusPXI final : public tCommonCA2AndCA3ModuleStatus {
public:
    using tCommonCA2AndCA3ModuleStatus::tCommonCA2AndCA3ModuleStatus;
    u32 isExpectedModule(tStatus2&) noexcept override { return 1; }
    void checkModule(tStatus2&) noexcept override { }
};

class tCA2ModuleStatusVOLX final : public tCommonCA2AndCA3ModuleStatus {
public:
    tCA2ModuleStatusVOLX(iHWStorage& statusStorage, iHWStorage& refreshStorage, iTimingPrimitive& timing, u32 bit13Flag,
        u32 expectedID, tVOLXHWStorageFactory* factory, const tGUID* driverGUID) noexcept
        : tCommonCA2AndCA3ModuleStatus(statusStorage, refreshStorage, timing, bit13Flag, 0),
          checker_(expectedID, factory, driverGUID)
    {
    }
    u32 isExpectedModule(tStatus2& status) noexcept override { return checker_.check(0, status); }
    void checkModule(tStatus2& status) noexcept override { checker_.check(1, status); }

private:
    tVOLXModuleChecker checker_;
};

// The CA3 module also queues up to 127 command words; its command-FIFO status register counts them.
class tCA3ModuleStatus final : public tCommonCA2AndCA3ModuleStatus {
public:
    static constexpr u32 kQueueWords = 127;
    static constexpr u64 kLongWait = 10000000;

    tCA3ModuleStatus(iHWStorage& statusStorage, iHWStorage& refreshStorage, iTimingPrimitive& timing, u32 bit13Flag,
        u32 bit26Flag, iHWStorage& commandFIFOStatus) noexcept
        : tCommonCA2AndCA3ModuleStatus(statusStorage, refreshStorage, timing, bit13Flag, bit26Flag),
          commandFIFOStatus_(commandFIFOStatus)
    {
    }
    u32 isExpectedModule(tStatus2&) noexcept override { return 1; }
    void checkModule(tStatus2&) noexcept override { }

    // The words the module holds in its queue now.
    u32 queuedCommands(tStatus2& status) noexcept;
    void waitForBit24Set(tStatus2& status) noexcept;
    // Waits until `count` more words fit (at most 127), within count + 1 times the larger settling time.
    void waitForCommandFIFORoom(u64 count, tStatus2& status) noexcept;
    // Waits until the module has run the words written: `plain` words, `long` words after a reset-all,
    // release-all or power-down; settled or only idle.
    void waitForCommandsDone(u32 plain, u32 longWords, u32 settle, tStatus2& status) noexcept;

private:
    iHWStorage& commandFIFOStatus_;
};

}  // namespace nQVKOR100
