/*
 * Turns a command list into relay writes through a pooled digital resource that is held for the
 * length of one call. setCommands checks the module, reserves the resource, lets writePairs send
 * the words, restarts the settle timer and gives the resource back.
 */
#include "hwPrimitives/immediateMode/tVOLXA1_K2XImmediateModePrimitive.h"

#include "platform/wex/digitalResources.h"

namespace nQVKOR100 {

tVOLXA1_K2XImmediateModePrimitive::tVOLXA1_K2XImmediateModePrimitive(
    tVOLXA1_K2XModuleStatus& moduleStatus, const tGUID& deviceGUID) noexcept
    : tImmediateModePrimitive(moduleStatus), mask_(0xFFFFFFFF), resource_(deviceGUID, nQVWEX100::kImmedDigPrimName, 0)
{
    // The identifier is handed the address of a member. mask_ is declared before resource_, so it
    // is initialised first and destroyed last.
    resource_.attachMask(&mask_);
}

void tVOLXA1_K2XImmediateModePrimitive::setCommands(const tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (commands.size() % 2 != 0) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    beginList(commands.size());
    // Both branches come down to the module check: the busy test of this module status answers 0,
    // so the wait ends at its first look and spends nothing of kShortWait.
    if (hasImmediateExecuteTime(status) != 0)
        moduleStatus().checkModule(status);
    else
        moduleStatus().waitUntilNotBusy(kShortWait, status);
    nQVFENRA100::tResourcePool* pool = nQVFENRA100::tResourcePool::instance(status);
    if (pool == nullptr) return;
    nQVFENRA100::iResource* reserved = pool->reserveResource(resource_, nullptr, status);
    if (reserved == nullptr) {
        if (status.isNotFatal()) setError(status, kStatusNoDigitalResource);
        return;
    }
    writePairs(*reserved, commands, status);
    noteAllWritten(status);
    moduleStatus().restartSettleTimer(status);
    // What the reservation took is given back whatever the writes did.
    runAlways(status, [&](tStatus2& own) { pool->releaseResource(resource_, nullptr, own); });
}

void tVOLXA1_K2XImmediateModePrimitive::writePairs(
    nQVFENRA100::iResource& resource, const tCommandList& commands, tStatus2& status) noexcept
{
    auto* digital = nQVULM100::castableCast<nQVWEX110::tImmedDigResource>(&resource);
    if (digital == nullptr) {
        setError(status, kStatusWrongClass);
        return;
    }
    nQVBRYL100::iImmedDigPrim* lines = digital->getPrimitive();
    if (lines == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    // Four words make two writes, words 0 and 1 and then words 2 and 3; an empty list makes none.
    // An error ends the loop, and the pairs already handed over are not undone.
    for (u64 pair = 0; pair + 1 < commands.size() && status.isNotFatal(); pair += 2)
        lines->write(commands[pair], commands[pair + 1], status);
}

void tVOLXA1_K2XImmediateModePrimitive::setWFSCommand(const tCommandList&, tStatus2& status) noexcept
{
    if (status.isNotFatal()) moduleStatus().checkModule(status);
}

}  // namespace nQVKOR100
