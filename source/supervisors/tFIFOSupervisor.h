// Runs a scan list on one device for the resource framework. When the settings arrive the
// supervisor works out the scan's command words on a private copy of the device's switch state:
// the path manager turns the settings' terminal actions into relay actions, and a command object of
// the class the settings name turns those into words. On the framework's control requests it loads
// the words into the device's FIFO primitive, starts, stops, triggers and aborts the scan, and
// answers whether the scan is done or waits for a trigger. A poll timer asks the primitive whether
// the scan is done 30 ms after a start and again after each negative answer, and its notifier posts
// one is-done event a start.
//
// From reserveResource to releaseResource the supervisor holds the device's FIFO primitive and switch
// state from their registries (the framework's facade is the holder), the global scan lock when its
// settings ask for it, and owns the notifier and the poll timer. Control requests come on the
// framework's thread and the notifier runs on the timer's; one mutex serialises them, and it is
// never held while the timer's thread is joined. A second lock is held by a stop from taking the
// timer to the end of its join, so that a release on another thread waits for that join. A registry entry that is
// removed while held has the facade cancel the supervisor and release it before the entry goes.
#pragma once

#include "interfaces/iFIFOPrimitive.h"
#include "platform/fenra/iPrimitiveSupervisor.h"
#include "platform/vek/sync.h"
#include "supervisors/tFIFOSettings.h"
#include "utility/tAdaptivePollInterval.h"

namespace nQVKOR100 {

class tFIFODoneNotifier;
class tPollTimerThread;
class tSwitchState;

class tFIFOSupervisor final : public nQVULM100::tBrokerClass<tFIFOSupervisor, nQVFENRA100::iPrimitiveSupervisor> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tFIFOSupervisor";

    enum tControl : u32 {
        kLoad = 1,
        kStart = 2,
        kStop = 3,
        kEndScan = 4,
        kIsDone = 0x100,
        kIsWaitingForTrigger = 0x101,
        kSoftwareTrigger = 0x102,
        kAbort = 0x103,
    };
    // The trigger wait after a start polls from this interval, in microseconds.
    static constexpr u64 kTriggerPollInterval = 16;

    tFIFOSupervisor() noexcept;
    // Gives back what is still held, as releaseResource would.
    ~tFIFOSupervisor() override;
    tFIFOSupervisor(const tFIFOSupervisor&) = delete;
    tFIFOSupervisor& operator=(const tFIFOSupervisor&) = delete;

    void initialize(const nQVFENRA100::iPrimitiveSettings* settings, nQVFENRA100::iRuntimeFacade* facade,
        tStatus2& status) noexcept override;
    void deploy(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept override;
    void link(nQVFENRA100::iPrimitiveSupervisorMap&, tStatus2&) noexcept override { }
    void reserveResource(tStatus2& status) noexcept override;
    void linkResource(tStatus2& status) noexcept override;
    void unlinkResource(tStatus2&) noexcept override { }
    void releaseResource(tStatus2& status) noexcept override;
    void unlink(tStatus2&) noexcept override { }
    // The answers of kIsDone and kIsWaitingForTrigger go to the output block as one u32.
    void control(u32 code, nQVFENRA100::iControlParameterBlock* input, nQVFENRA100::iControlParameterBlock* output,
        tStatus2& status) noexcept override;
    void requestCancel(tStatus2&) noexcept override { }
    // Stop, abort and end the scan when a primitive is held.
    void commitCancel(tStatus2& status) noexcept override;

    const tFIFOSettings& settings() const noexcept { return settings_; }
    const tCommandList& scanWords() const noexcept { return words_; }

private:
    void applySettings(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept;
    void prepareScan(const tFIFOSettings& settings, tStatus2& status) noexcept;
    void buildScanCommands(const tFIFOSettings& settings, tSwitchState& copy, tStatus2& status) noexcept;
    static void checkTopology(tSwitchState& state, const tFIFOSettings& settings, tStatus2& status) noexcept;

    // -223100 when the primitive and the switch state are not both held.
    bool requireReserved(tStatus2& status) const noexcept;
    void start(tStatus2& status) noexcept;
    void waitForTrigger(tStatus2& status) noexcept;
    u32 isWaitingForTrigger(tStatus2& status) noexcept;
    void abort(tStatus2& status) noexcept;
    void notArmed(tStatus2& status) const noexcept;
    // Deletes the poll timer, joining its thread with the mutex released.
    void stopTimer() noexcept;

    tAdaptivePollInterval poll_{kTriggerPollInterval};
    tFIFOSettings settings_;
    tCommandList words_;
    nQVFENRA100::iRuntimeFacade* facade_ = nullptr;
    iFIFOPrimitive* fifo_ = nullptr;
    tSwitchState* state_ = nullptr;
    nQVULM100::tGUID heldDevice_;  // whose registry entries the primitive and the switch state are
    u32 scanLockHeld_ = 0;
    // Set by a load that the primitive accepted, cleared when a load begins, by the end of the scan
    // and by the release: only an accepted list may start.
    u32 loaded_ = 0;
    u32 releasing_ = 0;  // from a release's first step to its last: nothing counts as reserved
    tFIFODoneNotifier* notifier_ = nullptr;
    tPollTimerThread* timer_ = nullptr;
    nQVVEK100::iSync* mutex_ = nullptr;
    nQVVEK100::iSync* stopLock_ = nullptr;  // held by a stop of the timer through its join; above mutex_
};

}  // namespace nQVKOR100
