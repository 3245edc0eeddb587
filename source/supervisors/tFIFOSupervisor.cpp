#include "supervisors/tFIFOSupervisor.h"

#include "connectionState/tSwitchState.h"
#include "pathManager/tPathManager.h"
#include "pathManager/tUnsupportedAnalogBusReservation.h"
#include "registry/createCommandByName.h"
#include "registry/registries.h"
#include "status/raisers.h"
#include "supervisors/deleteByClass.h"
#include "supervisors/scanLock.h"
#include "supervisors/tFIFODoneNotifier.h"
#include "supervisors/tRegistryLoan.h"
#include "utility/pollUntil.h"
#include "utility/tPollTimerThread.h"

#include <memory>
#include <utility>

namespace nQVKOR100 {

using nQVFENRA100::iControlParameterBlock;
using nQVVEK100::tSyncGuard;

namespace {

// Channels that the scan may route through.
constexpr i32 kUsageReservedForRouting = 10441;

// The supervisor's mutex for a scope; -50352 when the supervisor has none.
class tLock {
public:
    tLock(nQVVEK100::iSync* mutex, tStatus2& status) noexcept : guard_(mutex, status)
    {
        if (mutex == nullptr) setOutOfMemory(status);
    }

private:
    tSyncGuard guard_;
};

void writeAnswer(iControlParameterBlock* output, u32 answer, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { output->getWriter().writeU32(answer, code); });
}

// Sleeps the time of one scan-list entry, as a module without a hardware FIFO cannot tell.
void sleepOneEntry(u32 maxEntryExecuteTime) noexcept
{
    // Kept in 32 bits as the hardware's users expect: a time near 2^32 wraps to a short sleep.
    u32 milliseconds = (maxEntryExecuteTime + 999) / 1000;
    nQVVEK100::tThreadUtility::sleep(milliseconds, nQVVEK100::tTimeUnit::kMilliseconds);
}

}  // namespace

tFIFOSupervisor::tFIFOSupervisor() noexcept
{
    tStatus2 own;
    mutex_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
    stopLock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
    // Without both, every request finds no mutex and is refused.
    if (stopLock_ == nullptr) nQVVEK100::syncClose(std::exchange(mutex_, nullptr));
}

tFIFOSupervisor::~tFIFOSupervisor()
{
    // A scan that still runs is stopped and ended first: its sequencer and trigger lines would
    // otherwise stay with a holder that no longer exists.
    tStatus2 cancel;
    commitCancel(cancel);
    tStatus2 own;
    releaseResource(own);
    nQVVEK100::syncClose(mutex_);
    nQVVEK100::syncClose(stopLock_);
}

void tFIFOSupervisor::initialize(
    const nQVFENRA100::iPrimitiveSettings* settings, nQVFENRA100::iRuntimeFacade* facade, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    facade_ = facade;
    applySettings(settings, status);
}

void tFIFOSupervisor::deploy(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept
{
    applySettings(settings, status);
}

void tFIFOSupervisor::applySettings(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const auto* fifoSettings = nQVULM100::brokerCast<tFIFOSettings>(settings);
    if (fifoSettings == nullptr) {
        setError(status, kStatusWrongClass);
        return;
    }
    tLock lock(mutex_, status);
    // What is held belongs to one device: words built for another would go into its FIFO.
    if (status.isNotFatal() && fifo_ != nullptr && fifoSettings->getDeviceGUID(status) != heldDevice_) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    prepareScan(*fifoSettings, status);
    settings_.shallowCopy(*fifoSettings);
    failedToGrow(settings_, status);
}

void tFIFOSupervisor::prepareScan(const tFIFOSettings& settings, tStatus2& status) noexcept
{
    // Every preparation starts from an empty list, and a failed one leaves it empty: the words of
    // earlier settings must never be loaded with later ones.
    words_.clear();
    words_.clearFailed();
    if (status.isFatal()) return;
    const tGUID& device = settings.getDeviceGUID(status);
    {
        tRegistryLoan<tSwitchState> state(switchStateRegistry(), device, facade_, status);
        tRegistryLoan<iFIFOPrimitive> fifo(fifoPrimitiveRegistry(), device, facade_, status);
        if (status.isNotFatal() && (state.get() == nullptr || fifo.get() == nullptr))
            setError(status, kStatusInvalidArgument);
        if (status.isNotFatal()) {
            // The scan works on a copy and never changes the device's model.
            std::unique_ptr<tSwitchState, nQVVEK100::tKernelDelete> copy(new tSwitchState(*state.get(), status));
            if (copy == nullptr) setOutOfMemory(status);
            if (status.isNotFatal()) {
                fifo.get()->prepareScanSwitchState(*copy, status);
                checkTopology(*state.get(), settings, status);
                for (const tName& name : settings.getAccessoryAdditionalEmptyTerminals(status)) {
                    if (status.isFatal()) break;
                    copy->getSwitchChannelsRef(status)
                        .getSwitchChannelDataRef(name, status)
                        .setUsage(name, copy->getConnectionStateMatrixRef(status), kUsageReservedForRouting, status);
                }
                buildScanCommands(settings, *copy, status);
            }
        }
    }
    if (status.isFatal()) {
        words_.clear();
        words_.clearFailed();
    }
}

void tFIFOSupervisor::buildScanCommands(const tFIFOSettings& settings, tSwitchState& copy, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tTerminalActions actions;
    actions = settings.getTerminalPathActions(status);
    if (failedToGrow(actions, status)) return;
    tRelayActions relayActions;
    tUnsupportedAnalogBusReservation reservation;
    tPathManager::getRelayActions(actions, relayActions, copy, reservation, status);
    if (status.isFatal()) return;
    i32 code = 0;
    iCommand* command = createCommandByName(settings.getCommandClass(status).c_str(), code);
    if (command == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    copy.setBreakMode(settings.getBreakMode(status), status);
    command->getScanningCommands(relayActions, nullptr, words_, copy, status);
    failedToGrow(words_, status);
    deleteByClass(command->___ULMGetTObject(), status);
}

void tFIFOSupervisor::checkTopology(tSwitchState& state, const tFIFOSettings& settings, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tName& wanted = settings.getTopologyName(status);
    const tName& actual = state.getTopologyNameRef(status);
    if (!sameName(wanted.str(), actual.str()))
        raiseStatus200191(state.getDeviceGUID(status), wanted.str(), actual.str(), status);
}

void tFIFOSupervisor::reserveResource(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tLock lock(mutex_, status);
    if (status.isFatal()) return;
    // A second reservation would lose what is held; the registries know the facade as holder.
    if (fifo_ != nullptr || state_ != nullptr || notifier_ != nullptr || facade_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    heldDevice_ = settings_.getDeviceGUID(status);
    state_ = switchStateRegistry().get(heldDevice_, facade_, status);
    fifo_ = fifoPrimitiveRegistry().get(heldDevice_, facade_, status);
    if (status.isNotFatal() && (state_ == nullptr || fifo_ == nullptr)) setError(status, kStatusInvalidArgument);
    if (status.isFatal()) return;

    if (settings_.getReserveHVAB(status) != 0) {
        nQVVEK100::iSync* lockOfScans = scanLock();
        if (lockOfScans == nullptr || lockOfScans->tryAcquire(status) == 0) {
            setError(status, kStatusScanLockBusy);
            return;
        }
        scanLockHeld_ = 1;
    }

    nQVULM100::tObject* offered =
        facade_->getSoftwareActionStream(nQVFENRA110::iSoftwareActionStreamWritable::classID(), status);
    auto* stream = nQVULM100::brokerCast<nQVFENRA110::iSoftwareActionStreamWritable>(offered);
    if (stream == nullptr) {
        setError(status, kStatusWrongClass);
        return;
    }

    notifier_ = new tFIFODoneNotifier(fifo_, stream, mutex_);
    if (notifier_ == nullptr) {
        setOutOfMemory(status);
        return;
    }
    stream->openForWriting(status);
    if (status.isFatal()) return;
    timer_ = new tPollTimerThread(*notifier_, status);
    if (timer_ == nullptr) setOutOfMemory(status);
}

void tFIFOSupervisor::linkResource(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tLock lock(mutex_, status);
    if (requireReserved(status)) checkTopology(*state_, settings_, status);
}

void tFIFOSupervisor::stopTimer() noexcept
{
    // One stop at a time, from taking the timer to the end of its join: a stop or a release on
    // another thread that finds no timer waits here until the last callback of the taken one has
    // left, before it goes on to free what that callback uses.
    tStatus2 stopping;
    tSyncGuard oneStop(stopLock_, stopping);
    tPollTimerThread* timer = nullptr;
    {
        tStatus2 own;
        tSyncGuard guard(mutex_, own);
        timer = std::exchange(timer_, nullptr);
    }
    delete timer;
}

void tFIFOSupervisor::releaseResource(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    {
        // A start that comes while the timer is joined finds nothing reserved, and makes no new
        // timer for the notifier that goes next.
        tStatus2 own;
        tSyncGuard guard(mutex_, own);
        releasing_ = 1;
    }
    stopTimer();
    tLock lock(mutex_, status);
    releasing_ = 0;
    delete std::exchange(notifier_, nullptr);
    if (scanLockHeld_ != 0) {
        scanLock()->release();
        scanLockHeld_ = 0;
    }
    runAlways(status, [&](tStatus2& own) { fifoPrimitiveRegistry().release(heldDevice_, fifo_, own); });
    runAlways(status, [&](tStatus2& own) { switchStateRegistry().release(heldDevice_, state_, own); });
    fifo_ = nullptr;
    state_ = nullptr;
    heldDevice_ = nQVULM100::tGUID();
    loaded_ = 0;
}

bool tFIFOSupervisor::requireReserved(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (releasing_ == 0 && fifo_ != nullptr && state_ != nullptr && notifier_ != nullptr) return true;
    setError(status, kStatusInvalidArgument);
    return false;
}

void tFIFOSupervisor::notArmed(tStatus2& status) const noexcept
{
    raiseStatus200177(settings_.getDeviceGUID(status), status);
}

void tFIFOSupervisor::control(
    u32 code, iControlParameterBlock*, iControlParameterBlock* output, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (code == kStop) {
        // The timer goes first, which ends the callbacks, and is joined outside the mutex.
        stopTimer();
        tLock lock(mutex_, status);
        if (requireReserved(status)) fifo_->stop(status);
        return;
    }
    tLock lock(mutex_, status);
    if (status.isFatal()) return;
    bool answers = code == kIsDone || code == kIsWaitingForTrigger;
    if (code != kLoad && code != kStart && code != kEndScan && code != kSoftwareTrigger && code != kAbort && !answers) {
        setError(status, kStatusNoHandler);
        return;
    }
    if (!requireReserved(status)) return;
    if (answers && output == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    switch (code) {
    case kLoad:
        loaded_ = 0;
        if (state_->isDirty(status) != 0) state_->resetSwitch(status);
        fifo_->loadCommands(words_, settings_.getContinuous(status), status);
        if (status.isNotFatal()) loaded_ = 1;
        break;
    case kStart:
        // A refused load may have left part of its list, or none, in the FIFO.
        if (loaded_ == 0) {
            setError(status, kStatusInvalidArgument);
            break;
        }
        start(status);
        break;
    case kEndScan:
        // The list's lines, or on some modules the list itself, are gone: it needs a new load.
        loaded_ = 0;
        fifo_->endScan(status);
        break;
    case kIsDone: {
        u32 answer = 0;
        if (fifo_->isArmed(status) != 0)
            answer = fifo_->isDone(status);
        else
            notArmed(status);
        writeAnswer(output, answer, status);
        break;
    }
    case kIsWaitingForTrigger: writeAnswer(output, isWaitingForTrigger(status), status); break;
    case kSoftwareTrigger:
        if (fifo_->isArmed(status) != 0)
            fifo_->softwareTrigger(status);
        else
            notArmed(status);
        break;
    case kAbort: abort(status); break;
    default: break;
    }
}

u32 tFIFOSupervisor::isWaitingForTrigger(tStatus2& status) noexcept
{
    if (fifo_->isArmed(status) == 0) {
        notArmed(status);
        return 0;
    }
    if (fifo_->hasHardwareFIFO(status) != 0) return fifo_->isWaitingForTrigger(status);
    if (status.isFatal()) return 0;
    sleepOneEntry(settings_.getMaxScanlistEntryExecuteTime(status));
    return status.isNotFatal() ? 1 : 0;
}

void tFIFOSupervisor::start(tStatus2& status) noexcept
{
    fifo_->start(status);
    if (settings_.getStartEnforcesWaitingForTrigger(status) != 0) waitForTrigger(status);
    if (status.isFatal()) return;
    notifier_->arm();
    if (timer_ == nullptr) {
        timer_ = new tPollTimerThread(*notifier_, status);
        if (timer_ == nullptr) setOutOfMemory(status);
    }
    if (timer_ != nullptr) timer_->rearm(status);
}

void tFIFOSupervisor::waitForTrigger(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 limit = settings_.getMaxScanlistEntryExecuteTime(status);
    u32 hardware = fifo_->hasHardwareFIFO(status);
    if (status.isFatal()) return;
    if (hardware == 0) {
        sleepOneEntry(limit);
        return;
    }
    tPollPlan plan(tPauseKind::kInterval);
    plan.pause = kTriggerPollInterval;
    plan.intervals = &poll_;
    plan.limitsWaitedTime = true;
    plan.lastLook = tLastLook::kWithdrawsTimeout;
    pollWithin(
        limit, plan, [&](tStatus2& s) { return fifo_->isWaitingForTrigger(s); },
        [](u32 waiting) { return waiting == 1; }, status);
}

void tFIFOSupervisor::abort(tStatus2& status) noexcept
{
    fifo_->waitUntilIdle(settings_.getMaxScanlistEntryExecuteTime(status), status);
    runAlways(status,
        [&](tStatus2& own) { state_->restoreSwitchState(tSwitchStateTransitionOptimizationType::kExplicit, own); });
    if (status.isFatal()) runAlways(status, [&](tStatus2& own) { notifier_->postStatusEvent(status, own); });
    runAlways(status, [&](tStatus2& own) { notifier_->postIsDoneEvent(own); });
}

void tFIFOSupervisor::commitCancel(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    {
        tLock lock(mutex_, status);
        if (status.isFatal() || fifo_ == nullptr) return;
    }
    control(kStop, nullptr, nullptr, status);
    control(kAbort, nullptr, nullptr, status);
    // A failed stop or abort must not keep the scan's trigger lines.
    runAlways(status, [&](tStatus2& own) { control(kEndScan, nullptr, nullptr, own); });
}

}  // namespace nQVKOR100
