/*
 * Waits on single bits of the status register, or on the fill level of the CA3 command queue, by
 * polling within a limit. The status-register waits go through waitFor, which checks the module
 * and then repeats a look. Most looks use testStatusBit, so a fault or a missing live bit is
 * reported while waiting; invalidate and waitForBit2Clear read the register directly. The poll
 * intervals are shared with the base class's settle wait.
 */
#include "hwPrimitives/moduleStatus/tCommonCA2AndCA3ModuleStatus.h"

#include "status/raisers.h"
#include "utility/pollUntil.h"

#include <utility>

namespace nQVKOR100 {
namespace {

// Serves both as the register value of an absent module and as testStatusBit's answer on an error,
// which no wanted value of 0 or 1 can match.
constexpr u32 kAllOnes = 0xFFFFFFFF;
constexpr u32 kQueueCountWidth = 7;

// The first pauses and limits of the waits, in microseconds.
constexpr u64 kInvalidatePause = 1500;
constexpr u64 kInvalidateLimit = 10000000;
constexpr u64 kAccessPause = 7500;
constexpr u64 kCounterBusyPause = 1500;
constexpr u64 kCounterBusyLimit = 300000;
constexpr u64 kReadyLimit = 20000;
constexpr u64 kCounterStoredLimit = 50;

constexpr u32 bitOf(u32 value, u32 bit) noexcept { return value >> bit & 1; }

}  // namespace

template <class Look>
void tCommonCA2AndCA3ModuleStatus::waitFor(
    u64 firstPause, u64 limit, Look&& look, u32 wanted, tStatus2& status) noexcept
{
    // Done once before the polling; the looks themselves do not repeat it.
    checkModule(status);
    tPollPlan plan(tPauseKind::kInterval);
    plan.pause = firstPause;
    plan.intervals = &pollInterval();
    plan.lastLook = tLastLook::kWithdrawsTimeout;
    pollWithin(
        limit, plan, look, [&](u32 value) { return value == wanted; }, status);
}

void tCommonCA2AndCA3ModuleStatus::waitForCheckedBit(
    u32 bit, u32 wanted, u64 firstPause, u64 limit, tStatus2& status) noexcept
{
    waitFor(
        firstPause, limit, [&](tStatus2& s) { return testStatusBit(bit, s); }, wanted, status);
}

u32 tCommonCA2AndCA3ModuleStatus::testStatusBit(u32 bit, tStatus2& status) noexcept
{
    if (status.isFatal()) return kAllOnes;
    u32 value = status_.get32(0, 32, status);
    if (status.isFatal()) return kAllOnes;
    // All ones also has bit 8 set, so the absent module must be told apart here: 0xFFFFFFFF raises
    // -200175, while 0x2100 raises -200194.
    if (bitOf(value, kFault) != 0) {
        if (value == kAllOnes)
            raiseStatus200175(kNullGUID, status);
        else
            raiseStatus200194(kNullGUID, status);
    }
    // A flag of 0 switches its live-bit test off. With bit13Flag_ set, a reading of 0 means an
    // absent module, but 0x200 means one that answers without its live bit.
    for (auto [flag, liveBit] : {std::pair{bit13Flag_, kAlive}, std::pair{bit26Flag_, kCA3Alive}}) {
        if (flag == 0 || bitOf(value, liveBit) != 0) continue;
        if (value == 0)
            raiseStatus200175(kNullGUID, status);
        else
            raiseStatus200818(kNullGUID, status);
    }
    return bitOf(value, bit);
}

void tCommonCA2AndCA3ModuleStatus::invalidate(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    auto idleAndReady = [&](tStatus2& s) {
        // One read supplies both bits, so they describe the same moment: 0x200 is idle and ready,
        // 0x201 is still busy.
        u32 value = status_.get32(0, 32, s);
        return bitOf(value, kBusy) == 0 && bitOf(value, kReady) == 1 ? 1u : 0u;
    };
    waitFor(kInvalidatePause, kInvalidateLimit, idleAndReady, 1, status);
    refresh_.read(status);
}

void tCommonCA2AndCA3ModuleStatus::waitForBit2Clear(u64 limit, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    waitFor(
        kAccessPause, limit, [&](tStatus2& s) { return status_.get32(kAccessPending, 1, s); }, 0, status);
}

void tCommonCA2AndCA3ModuleStatus::waitForBit6Clear(tStatus2& status) noexcept
{
    if (status.isNotFatal()) waitForCheckedBit(kCounterBusy, 0, kCounterBusyPause, kCounterBusyLimit, status);
}

void tCommonCA2AndCA3ModuleStatus::waitForBit5Set(tStatus2& status) noexcept
{
    if (status.isNotFatal()) waitForCheckedBit(kCounterReady, 1, 0, kReadyLimit, status);
}

void tCommonCA2AndCA3ModuleStatus::waitForBit4Set(tStatus2& status) noexcept
{
    if (status.isNotFatal()) waitForCheckedBit(kReadBackReady, 1, 0, kReadyLimit, status);
}

u32 tCA3ModuleStatus::queuedCommands(tStatus2& status) noexcept
{
    return status.isFatal() ? 0 : commandFIFOStatus_.get32(0, kQueueCountWidth, status);
}

void tCA3ModuleStatus::waitForBit24Set(tStatus2& status) noexcept
{
    if (status.isNotFatal()) waitForCheckedBit(kCounterStored, 1, 0, kCounterStoredLimit, status);
}

void tCA3ModuleStatus::waitForCommandFIFORoom(u64 count, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Must come before the subtraction below: the operands are unsigned, so 127 - 128 would wrap
    // to a huge number and any fill level would pass as room.
    if (count > kQueueWords) return setError(status, kStatusInvalidArgument);
    // With a larger settling time of 500 microseconds, 3 words may wait (3 + 1) * 500 = 2000
    // microseconds; the wait then ends once at most 124 words are queued.
    u64 limit = (count + 1) * timingInfo().getMaxSettlingTime();
    tPollPlan plan(tPauseKind::kInterval);
    plan.pause = 0;
    plan.intervals = &pollInterval();
    plan.lastLook = tLastLook::kNone;
    pollWithin(
        limit, plan, [&](tStatus2& s) { return queuedCommands(s); },
        [&](u32 queued) { return queued <= kQueueWords - count; }, status);
}

void tCA3ModuleStatus::waitForCommandsDone(u32 plain, u32 longWords, u32 settle, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 maximum = timingInfo().getMaxSettlingTime();
    // Kept to 32 bits as the module's limits are.
    u32 limit = longWords * static_cast<u32>(kLongWait) + 2 * (maximum * plain);
    // For 3 plain words, 1 long word and 500 microseconds the limit is 10000000 + 2 * 1500 =
    // 10003000. The settled wait also clears the settle stopwatch on success; the idle wait leaves
    // it alone.
    if (settle != 0)
        waitUntilSettled(limit, status);
    else
        waitNotBusyWithin(limit, 0, status);
}

}  // namespace nQVKOR100
