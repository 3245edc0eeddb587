/*
 * Turns the id groups in the settings into linked FIFO supervisors and triggers one group for each
 * fire request. initialize or deploy stores a clone of the settings, link then fills linked_ from
 * it, and fire looks up the current group's ids there. group_ carries the turn from one fire to
 * the next. Since deploy leaves linked_ alone, ids that are new in its settings can be fired only
 * after another link.
 */
#include "supervisors/tSoftwareTriggerSupervisor.h"

#include "supervisors/deleteByClass.h"
#include "supervisors/tFIFOSupervisor.h"

namespace nQVKOR100 {

tSoftwareTriggerSupervisor::~tSoftwareTriggerSupervisor()
{
    tStatus2 own;
    // A destructor has no caller to report to, so an error from deleting the settings ends in this
    // local status.
    dropSettings(own);
    linked_.clear();
}

void tSoftwareTriggerSupervisor::dropSettings(tStatus2& status) noexcept
{
    deleteByClass(settings_, status);
    settings_ = nullptr;
}

void tSoftwareTriggerSupervisor::takeSettings(
    const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    nQVULM100::iCloneable* clone = nullptr;
    if (settings != nullptr) withBrokerCode(status, [&](i32& code) { clone = settings->clone(code); });
    settings_ = nQVULM100::brokerCast<tSoftwareTriggerSettings>(clone);
    // On success settings_ and clone are the same object, now owned here. Otherwise the clone has
    // no other holder and is deleted below.
    if (settings_ != nullptr) return;
    setError(status, kStatusWrongClass);
    deleteByClass(clone, status);
}

void tSoftwareTriggerSupervisor::initialize(
    const nQVFENRA100::iPrimitiveSettings* settings, nQVFENRA100::iRuntimeFacade* facade, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The old clone goes first, because takeSettings overwrites the pointer. If taking fails,
    // settings_ stays null and both link and fire answer kStatusMissing.
    dropSettings(status);
    takeSettings(settings, status);
    facade_ = facade;
    group_ = 0;
}

void tSoftwareTriggerSupervisor::deploy(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    dropSettings(status);
    takeSettings(settings, status);
    group_ = 0;
}

void tSoftwareTriggerSupervisor::link(nQVFENRA100::iPrimitiveSupervisorMap& map, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (settings_ == nullptr) {
        setError(status, kStatusMissing);
        return;
    }
    for (const tPrimitiveIDGroup& group : settings_->getPrimitivesToTrigger(status)) {
        for (u32 id : group) {
            // This break leaves only the inner loop; later groups stop here at their first id, so
            // no further lookup is made.
            if (status.isFatal()) break;
            auto* supervisor = nQVULM100::brokerCast<tFIFOSupervisor>(map.getSupervisor(id, status));
            if (status.isFatal()) break;
            if (supervisor == nullptr) {
                setError(status, kStatusWrongClass);
                break;
            }
            // The first insertion of an id wins.
            if (linked_.insert(id, supervisor) == nullptr) setOutOfMemory(status);
        }
    }
    // A refused link stores nothing: a fire must never meet half of its groups.
    if (status.isFatal()) linked_.clear();
}

void tSoftwareTriggerSupervisor::unlink(tStatus2& status) noexcept
{
    if (status.isNotFatal()) linked_.clear();
}

void tSoftwareTriggerSupervisor::control(
    u32 code, nQVFENRA100::iControlParameterBlock*, nQVFENRA100::iControlParameterBlock*, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Codes 1 to 4 are accepted and do nothing, while 0 or 5 gets kStatusNoHandler.
    if (code == kFire)
        fire(status);
    else if (code < 1 || code > 4)
        setError(status, kStatusNoHandler);
}

void tSoftwareTriggerSupervisor::fire(tStatus2& status) noexcept
{
    if (settings_ == nullptr) {
        setError(status, kStatusMissing);
        return;
    }
    const tPrimitiveIDGroups& groups = settings_->getPrimitivesToTrigger(status);
    // No groups to take in turn, or a group with an id that was never linked: refused, and nothing
    // is triggered.
    if (groups.empty()) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    const tPrimitiveIDGroup& group = groups[group_ % groups.size()];
    // Targets are collected before the first trigger, so running out of memory halfway also
    // triggers nothing.
    nQVVEK100::tVector<tFIFOSupervisor*> targets;
    for (u32 id : group) {
        tFIFOSupervisor* const* supervisor = linked_.find(id);
        if (supervisor == nullptr) {
            setError(status, kStatusInvalidArgument);
            return;
        }
        if (!targets.pushBack(*supervisor)) {
            setOutOfMemory(status);
            return;
        }
    }
    for (tFIFOSupervisor* supervisor : targets)
        supervisor->control(tFIFOSupervisor::kSoftwareTrigger, nullptr, nullptr, status);
    // With three groups the index runs 0, 1, 2 and then (2 + 1) % 3 = 0. An empty group still uses
    // up its turn.
    group_ = (group_ + 1) % groups.size();
}

void tSoftwareTriggerSupervisor::requestCancel(tStatus2& status) noexcept
{
    control(3, nullptr, nullptr, status);
    control(4, nullptr, nullptr, status);
}

}  // namespace nQVKOR100
