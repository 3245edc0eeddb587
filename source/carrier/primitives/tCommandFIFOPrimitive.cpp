/*
 * Encodes relay and delay commands as words, feeds them to a hardware thread's FIFO in batches and
 * adds up the time they take. The order of use is configure, attachSlots, start, writeCommands,
 * stop, detachSlots: the waits and the relay times that loading and stopping need exist only while
 * slots are attached. Relay time is carried in a pending total from one word to the next, and from
 * one list to the next, until a settle marker charges it. Queries give 0 or 0xFFFFFFFF on an
 * error, so a caller must look at the status before the value.
 */
#include "carrier/primitives/tCommandFIFOPrimitive.h"

#include "carrier/primitives/tSlotPrimitive.h"

#include <algorithm>

namespace nQVTESSEL100 {

using namespace nQVKOR100;
using namespace nCommandWord;

namespace {

namespace nControl {
// Bit numbers, not masks: each is given to setBits as the low bit of a field one bit wide.
constexpr u32 kRun = 16, kHalt = 17, kArm = 18;
}  // namespace nControl

namespace nLevels {
constexpr u32 kUsedBits = 0x3FF;  // bits 0-9: words waiting
constexpr u32 kFreeShift = 16;  // bits 16-25: free entries
}  // namespace nLevels

constexpr u32 kActionBits = 3;
constexpr u32 kAllUnchanged = 0xFF;  // four actions of 3
// Microseconds charged for the relay word itself, apart from the time its relays need to settle.
constexpr u64 kRelayWordTime = 2;

}  // namespace

// An earlier fatal status gives false and is left as it is, so callers can return on false without
// a check of their own.
bool tCommandFIFOPrimitive::configured(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (threadIndex_ != kUnconfigured && threadMap_ != nullptr && baseMap_ != nullptr) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

bool tCommandFIFOPrimitive::hasSlots(tStatus2& status) const noexcept
{
    if (!configured(status)) return false;
    if (!slots_.empty()) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

void tCommandFIFOPrimitive::configure(
    u32 threadIndex, tThreadRegisterMap* threadMap, tBaseRegisterMap* baseMap, u32 simulated, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The waits armed by attachSlots refer to the map of that time, so the map must not change
    // under them.
    if (!slots_.empty()) return setError(status, kStatusCarrierRefused);
    threadIndex_ = threadIndex;
    threadMap_ = threadMap;
    baseMap_ = baseMap;
    simulated_ = simulated;
    if (simulated == 0 && baseMap != nullptr)
        timer_.timebase().setCounterRegister(baseMap->counterRegister(), 0, status);
}

// Detaches the first slots of the list, as many as were attached. Each call gets a status of its
// own, since the shared one is already fatal here.
void tCommandFIFOPrimitive::undoAttach(const tSlotList& slots, u64 attached, tStatus2& status) noexcept
{
    for (u64 i = 0; i < attached; ++i) runAlways(status, [&](tStatus2& own) { slots[i]->detachCommandFIFO(own); });
}

// The counter moves on only after a slot was attached: when the third of four fails, it stands at
// 2 and the first two are detached again. If copying the list fails, it equals the list's size and
// every slot is undone.
void tCommandFIFOPrimitive::attachSlots(const tSlotList& slots, tStatus2& status) noexcept
{
    if (!configured(status)) return;
    u64 attached = 0;
    for (; attached < slots.size() && status.isNotFatal(); ++attached) {
        if (slots[attached] == nullptr) {
            setError(status, kStatusCarrierRefused);
            break;
        }
        slots[attached]->attachCommandFIFO(*this, status);
        if (status.isFatal()) break;
    }
    if (status.isNotFatal()) {
        slots_ = slots;
        if (slots.failed() || slots_.failed()) {
            slots_ = {};
            setOutOfMemory(status);
        }
    }
    // Slots that stayed routed here would follow the thread to its next device.
    if (status.isFatal()) return undoAttach(slots, attached, status);
    // Needs slots_ to be filled already. An empty list is refused here, because getMaxCloseTime
    // asks hasSlots.
    armWaits(getMaxCloseTime(status), status);
}

// Both waits time out after twice the delay, doubled in 64 bits so that it cannot overflow: a
// close time of 500 gives 1000 microseconds. Only the idle wait also gets the delay itself; the
// space wait gets 0, so loading is not held up by it.
void tCommandFIFOPrimitive::armWaits(u32 delay, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tFieldWaitSettings idle{delay, 2 * u64{delay}, kStatusThreadTimeout, tTimeUnit::kMicroseconds, 0};
    tFieldWaitSettings space{0, 2 * u64{delay}, kStatusThreadTimeout, tTimeUnit::kMicroseconds, 0};
    idleWait_.configureShared(idle, *threadMap_, nThreadRegister::kBusy, timer_);
    spaceWait_.configureShared(space, *threadMap_, nThreadRegister::kFreeEntries, timer_);
}

void tCommandFIFOPrimitive::detachSlots(tStatus2& status) noexcept
{
    if (!hasSlots(status)) return;
    for (tSlotPrimitive* slot : slots_) runAlways(status, [&](tStatus2& own) { slot->detachCommandFIFO(own); });
    // With the list empty, configure is accepted again and relay commands are refused.
    slots_.clear();
    idleWait_.reset();
    spaceWait_.reset();
}

void tCommandFIFOPrimitive::start(tStatus2& status) noexcept
{
    if (!configured(status)) return;
    // A thread that already runs is refused, not restarted.
    if (isRunning(status) != 0) return setError(status, kStatusThreadNotStarted);
    tRegister control = threadMap_->at(nThreadRegister::kControl);
    control.setBits(nControl::kArm, 1, 1, status);
    control.setBits(nControl::kRun, 1, 1, status);
    control.setBits(nControl::kHalt, 1, 0, status);
    // The three bits are gathered first and flushed together; the read that follows confirms that
    // the thread took them.
    control.flush(status, 0);
    if (isRunning(status) == 0 && status.isNotFatal()) setError(status, kStatusThreadNotStarted);
}

// Call it before detachSlots: the timeout of the idle wait comes from the attached slots, and
// without them the method fails after it has already halted the thread.
void tCommandFIFOPrimitive::stop(tStatus2& status) noexcept
{
    if (!configured(status)) return;
    if (isRunning(status) == 0) {
        // isRunning gives 0 both for a halted thread and for a failed read; only the first is
        // reported as a refusal.
        if (status.isNotFatal()) setError(status, kStatusCarrierRefused);
        return;
    }
    tRegister control = threadMap_->at(nThreadRegister::kControl);
    control.setBits(nControl::kRun, 1, 0, status);
    control.setBits(nControl::kHalt, 1, 1, status);
    control.flush(status, 0);
    if (isRunning(status) != 0) {
        if (status.isNotFatal()) setError(status, kStatusThreadNotStopped);
        return;
    }
    // Asked anew, so that the timeout follows the close times the slots report now, not those at
    // attachSlots.
    u32 close = getMaxCloseTime(status);
    if (status.isFatal()) return;
    tFieldWaitSettings settings = idleWait_.settings();
    settings.timeout = 2 * u64{close};
    settings.unit = tTimeUnit::kMicroseconds;
    idleWait_.configureShared(settings, *threadMap_, nThreadRegister::kBusy, timer_);
    idleWait_.wait(true, status);
}

void tCommandFIFOPrimitive::stopIfRunning(tStatus2& status) noexcept
{
    // A failed read counts as not running, so stop is not tried after it.
    if (isRunning(status) != 0) stop(status);
}

void tCommandFIFOPrimitive::writeCommands(const tWordList& words, u64* executionTime, tStatus2& status) noexcept
{
    if (!configured(status)) return;
    // A list that lost a word to a failed allocation is refused whole, before any word is loaded.
    if (words.failed()) return setOutOfMemory(status);
    if (executionTime == nullptr) return setError(status, kStatusInvalidArgument);
    u32 close = getMaxCloseTime(status);
    u32 open = getMaxOpenTime(status);
    u64 remaining = words.size();
    const u32* cursor = words.data();
    // Each pass loads what fits. With an empty FIFO at each pass, 1200 words go as 512, 512 and
    // 176.
    while (remaining != 0 && status.isNotFatal()) {
        u64 loaded = writeWords(remaining, cursor, close, open, executionTime, status);
        // Without this, a call that loads nothing and reports no error would repeat for ever.
        if (loaded == 0) break;
        remaining -= loaded;
    }
}

u64 tCommandFIFOPrimitive::writeWords(
    u64 count, const u32*& cursor, u32 closeTime, u32 openTime, u64* executionTime, tStatus2& status) noexcept
{
    if (!configured(status)) return 0;
    if (executionTime == nullptr) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    // One space wait a batch: the batch is as large as the free entries allow.
    u64 space = spaceWait_.wait(false, status);
    u64 batch = std::min(count, space);
    u64 handled = 0;
    // A word whose write fails is neither counted nor charged, and the cursor stays on it. An idle
    // relay word is reported only after it was loaded, so it is counted.
    for (; handled < batch && status.isNotFatal(); ++handled) {
        if (simulated_ == 0) threadMap_->writeReg10(*cursor, status);
        if (status.isFatal()) break;
        *executionTime += getWordTime(closeTime, openTime, cursor, status);
        ++cursor;
    }
    return handled;
}

// Relays driven between two settle markers move together, so the longest time counts, not the sum.
// With close time 500 and open time 300, a closing word, an opening word and a settle marker take
// 2 + 2 + 500 = 504 microseconds.
u64 tCommandFIFOPrimitive::getWordTime(u32 closeTime, u32 openTime, const u32* word, tStatus2& status) noexcept
{
    if (status.isFatal() || word == nullptr) return 0;
    u32 value = *word;
    // Must come first: the settle marker contains the relay bit and would otherwise be taken for a
    // relay word.
    if ((value & kSettleMarker) == kSettleMarker) {
        u64 charge = pendingRelayTime_;
        pendingRelayTime_ = 0;
        return charge;
    }
    // Whole microseconds: 250 tenths give 25, and 15 tenths give 1.
    if ((value & kDelay) != 0) return (value & kDelayBits) / kDelayScale;
    // The plain marker ends here, since it lacks the relay bit, and takes no time.
    if ((value & kRelay) == 0) return 0;
    if ((value & kAllUnchanged) == kAllUnchanged) setError(status, kStatusIdleRelayWord);
    for (u32 relay = 0; relay < 4; ++relay) {
        auto action = static_cast<tRelayAction>(value >> (2 * relay) & kActionBits);
        if (action == tRelayAction::kClose) pendingRelayTime_ = std::max<u64>(pendingRelayTime_, closeTime);
        if (action == tRelayAction::kRelease || action == tRelayAction::kOpen)
            pendingRelayTime_ = std::max<u64>(pendingRelayTime_, openTime);
    }
    return kRelayWordTime;
}

u32 tCommandFIFOPrimitive::isEmpty(tStatus2& status) noexcept
{
    if (!configured(status)) return 0;
    u32 levels = threadMap_->readReg14(status);
    if (status.isFatal()) return 0;
    // Both counts must agree: 0x02000000 reads as 512 free and 0 waiting, which is empty.
    return (levels >> nLevels::kFreeShift & 0x3FF) == kFIFOEntries && (levels & nLevels::kUsedBits) == 0 ? 1 : 0;
}

u32 tCommandFIFOPrimitive::isBusy(tStatus2& status) noexcept
{
    if (!configured(status)) return 0;
    u32 busy = threadMap_->readReg00Bit21(status);
    return status.isFatal() ? 0 : busy;
}

u32 tCommandFIFOPrimitive::isRunning(tStatus2& status) noexcept
{
    if (!configured(status)) return 0;
    u32 running = threadMap_->readReg00Bit20(status);
    return status.isFatal() ? 0 : running;
}

// Slot 3, bank 2 and actions 1, 2, 3, 3 give 0x04000000 | 0x200000 | 0x200 | 0xF9 = 0x042002F9.
// The error value cannot be mistaken for a command, whose bits 29 to 31 are 0.
u32 tCommandFIFOPrimitive::makeRelayCommand(
    u32 card, u32 bank, u32 action0, u32 action1, u32 action2, u32 action3, tStatus2& status) noexcept
{
    if (!hasSlots(status)) return 0xFFFFFFFF;
    if (card == 0 || card > slots_.size()) {
        setError(status, kStatusNoSuchCard);
        return 0xFFFFFFFF;
    }
    tSlotPrimitive& slot = *slots_[card - 1];
    u32 slotNumber = slot.getSlot(status);
    u32 highestBank = slot.getMaxRelayIndex(status);
    if (status.isFatal()) return 0xFFFFFFFF;
    if (bank > highestBank) {
        setError(status, kStatusBankOutOfRange);
        return 0xFFFFFFFF;
    }
    // The actions are not masked: the command object gives 2-bit values.
    return action0 | action1 << 2 | action2 << 4 | action3 << 6 | bank << kBankShift | (slotNumber - 1) << kSlotShift |
        kRelay;
}

u32 tCommandFIFOPrimitive::makeDelayCommand(u32 time, tStatus2& status) noexcept
{
    if (!configured(status)) return 0xFFFFFFFF;
    // Multiplied in 64 bits, so that a large time cannot wrap into range. 25 microseconds give
    // 0x100000FA; 1677721 is the longest accepted.
    u64 tenths = u64{time} * kDelayScale;
    u32 word = static_cast<u32>(tenths) | kDelay;
    if (tenths > kDelayBits) setError(status, kStatusCarrierRefused);
    return word;
}

u32 tCommandFIFOPrimitive::getThreadIndex(tStatus2& status) noexcept
{
    return configured(status) ? threadIndex_ : 0xFFFFFFFF;
}

// The callable reports into the same status, so one slot's failure turns the whole result into
// 0xFFFFFFFF, whatever the other slots gave.
template <class Time> u32 tCommandFIFOPrimitive::largestTime(Time&& time, tStatus2& status) noexcept
{
    if (!hasSlots(status)) return 0xFFFFFFFF;
    u32 largest = 0;
    for (tSlotPrimitive* slot : slots_) largest = std::max(largest, time(*slot));
    return status.isFatal() ? 0xFFFFFFFF : largest;
}

u32 tCommandFIFOPrimitive::getMaxCloseTime(tStatus2& status) noexcept
{
    return largestTime([&](tSlotPrimitive& slot) { return slot.getCloseTime(status); }, status);
}

u32 tCommandFIFOPrimitive::getMaxOpenTime(tStatus2& status) noexcept
{
    return largestTime([&](tSlotPrimitive& slot) { return slot.getOpenTime(status); }, status);
}

u32 tCommandFIFOPrimitive::readThreadStatusFlag(tStatus2& status) noexcept
{
    if (!hasSlots(status)) return 0xFFFFFFFF;
    if (simulated_ != 0) return 0;
    u32 flag = threadMap_->readReg00Bit22(status);
    return status.isFatal() ? 0xFFFFFFFF : flag;
}

}  // namespace nQVTESSEL100
