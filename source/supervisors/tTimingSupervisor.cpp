/*
 * Lends a device's timing primitive to a task, writes the task's timing through it and puts the
 * earlier timing back. The settings must be stored before reserveResource, which fetches the
 * primitive and saves its timing; control can work only after that, and releaseResource ends the
 * loan. The methods that touch the primitive hold mutex_, and changed_ tells the release whether a
 * restore is still due.
 */
#include "supervisors/tTimingSupervisor.h"

#include "interfaces/iTimingPrimitive.h"
#include "registry/registries.h"
#include "status/raisers.h"

namespace nQVKOR100 {

namespace {

// The supervisor's mutex for a scope; -50352 when the supervisor has none.
class tLock {
public:
    tLock(nQVVEK100::iSync* mutex, tStatus2& status) noexcept : guard_(mutex, status)
    {
        // The guard is built before this check, so a missing mutex shows up as an error in the
        // status, which callers test before going on.
        if (mutex == nullptr) setOutOfMemory(status);
    }

private:
    nQVVEK100::tSyncGuard guard_;
};

}  // namespace

tTimingSupervisor::tTimingSupervisor() noexcept
{
    tStatus2 own;
    // The status of the opening is dropped here; a mutex_ left null is reported later by tLock.
    mutex_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
}

// Delegating first gives the copy a mutex of its own before the assignment fills in the rest.
tTimingSupervisor::tTimingSupervisor(const tTimingSupervisor& other) noexcept : tTimingSupervisor() { *this = other; }

tTimingSupervisor::~tTimingSupervisor() { nQVVEK100::syncClose(mutex_); }

tTimingSupervisor& tTimingSupervisor::operator=(const tTimingSupervisor& other) noexcept
{
    if (this == &other) return *this;
    settings_ = other.settings_;
    saved_ = other.saved_;
    facade_ = other.facade_;
    primitive_ = other.primitive_;
    heldDevice_ = other.heldDevice_;
    changed_ = other.changed_;
    return *this;
}

void tTimingSupervisor::applySettings(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const auto* timing = nQVULM100::brokerCast<tTimingSettings>(settings);
    if (timing == nullptr) {
        setError(status, kStatusWrongClass);
        return;
    }
    // Reached only with settings of the right class, so a refused object leaves the earlier
    // settings in force.
    settings_ = *timing;
}

void tTimingSupervisor::initialize(
    const nQVFENRA100::iPrimitiveSettings* settings, nQVFENRA100::iRuntimeFacade* facade, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    applySettings(settings, status);
    facade_ = facade;
}

void tTimingSupervisor::deploy(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept
{
    // Only settings_ changes: a new timing reaches the device at the next kApply.
    applySettings(settings, status);
}

void tTimingSupervisor::reserveResource(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tLock lock(mutex_, status);
    if (status.isFatal()) return;
    // A second reservation would lose the primitive held; the registries know the facade as holder.
    if (primitive_ != nullptr || facade_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    const tGUID& device = settings_.getDeviceGUID(status);
    primitive_ = timingPrimitiveRegistry().get(device, facade_, status);
    if (primitive_ == nullptr) return;
    // Kept apart from settings_, because a deploy may bring another GUID while this primitive is
    // held, and the release must name the entry it came from.
    heldDevice_ = device;
    saved_ = primitive_->getTimingInfoRef(status);
}

void tTimingSupervisor::releaseResource(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tLock lock(mutex_, status);
    if (status.isFatal() || primitive_ == nullptr) return;
    // The restore needs the primitive, so it comes before the release. control locks mutex_ again
    // on this thread, which works only with a mutex its owner may retake.
    if (changed_ != 0) runAlways(status, [&](tStatus2& own) { control(kRestore, nullptr, nullptr, own); });
    runAlways(status, [&](tStatus2& own) { timingPrimitiveRegistry().release(heldDevice_, primitive_, own); });
    // Forgotten whatever the release said: the entry is either given back or gone.
    primitive_ = nullptr;
    heldDevice_ = tGUID();
    changed_ = 0;
}

bool tTimingSupervisor::requirePrimitive(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (primitive_ != nullptr) return true;
    setError(status, kStatusInvalidArgument);
    return false;
}

void tTimingSupervisor::control(
    u32 code, nQVFENRA100::iControlParameterBlock*, nQVFENRA100::iControlParameterBlock*, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (code != kApply && code != kRestore) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    tLock lock(mutex_, status);
    // This also stops after a failed lock, since requirePrimitive answers false on a fatal status.
    if (!requirePrimitive(status)) return;
    const tTimingInfo& timing = code == kApply ? settings_.getTimingInfoRef(status) : saved_;
    // An apply may not change the close settling time: saved 5 against a requested 8 raises, 5
    // against 5 passes. A restore skips the check.
    if (code == kApply && timing.getCloseSettlingTime() != saved_.getCloseSettlingTime())
        raiseStatus200178(
            settings_.getDeviceGUID(status), saved_.getCloseSettlingTime(), timing.getCloseSettlingTime(), status);
    // After the raise the primitive keeps the new values without applying them: applyTiming finds
    // the error and writes nothing.
    primitive_->setTimingInfo(timing);
    primitive_->applyTiming(status);
    if (code == kApply)
        changed_ = 1;
    else if (status.isNotFatal())
        changed_ = 0;
}

void tTimingSupervisor::commitCancel(tStatus2& status) noexcept
{
    tStatus2 locking;
    nQVVEK100::tSyncGuard lock(mutex_, locking);
    // Holding nothing is no error here, unlike in control. After the restore the primitive stays
    // held until releaseResource.
    if (primitive_ == nullptr) return;
    runAlways(status, [&](tStatus2& own) { control(kRestore, nullptr, nullptr, own); });
}

}  // namespace nQVKOR100
