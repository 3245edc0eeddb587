/*
 * Runs relay words that come either straight from the command register or from the FIFO through
 * the sequencer. Both ways end in runWord, which updates the bank masks and the times until which
 * the module is not ready or not settled; status reads compare those times with the clock. Filling
 * the FIFO only loads it: control writes and triggers drive the sequencer.
 */
#include "host/models/tPXIA1Registers.h"

namespace nQVHost {
namespace {

constexpr u32 kReadyBit = 1u << 3;
constexpr u32 kSettledBit = 1u << 15;
constexpr u32 kBanks = 48;
constexpr u32 kWaitForTrigger = 50;
constexpr u32 kFlagCarrier = 56;
constexpr u32 kEnd = 52;
constexpr u32 kWaitingBit = 1u << 14;
constexpr u32 kSoftwareTriggerBit = 1u << 4;

// Bits of the control register.
enum : u32 {
    kEmptyBit = 1u << 0,
    kRewindBit = 1u << 1,
    kContinuousBit = 1u << 2,
    kRunBit = 1u << 3,
    kStopBitA = 1u << 5,
    kStopBitB = 1u << 8,
};

u32 codeOf(u32 word) { return word >> 8 & 0x3F; }

}  // namespace

u32 tPXIA1Registers::load(u32 reg)
{
    if (reg != kStatus) return plain(reg);
    u32 value = kIdle;
    u64 now = nowUs();
    // Right after a word that moves relays both bits drop, and 0x8009 reads as 0x0001; a pending
    // wait on an otherwise idle module gives 0xC009.
    if (faults.staysBusy || now < readyAt_) value &= ~kReadyBit;
    if (faults.staysBusy || now < settledAt_) value &= ~kSettledBit;
    if (waiting()) value |= kWaitingBit;
    return value;
}

bool tPXIA1Registers::waiting() const
{
    return running_ && position_ < fifo_.size() && codeOf(fifo_[position_]) == kWaitForTrigger;
}

void tPXIA1Registers::pulseTrigger()
{
    trigger_ = true;
    runSequencer();
}

void tPXIA1Registers::controlWritten(u32 value)
{
    if ((value & kEmptyBit) != 0) {
        fifo_.clear();
        position_ = 0;
    }
    if ((value & kRewindBit) != 0) position_ = 0;
    // Both flags are taken anew from each write, so a write without the run bit stops the list;
    // the position is kept unless bit 0 or 1 is set.
    continuous_ = (value & kContinuousBit) != 0;
    running_ = (value & kRunBit) != 0 && (value & (kStopBitA | kStopBitB)) == 0;
    runSequencer();
}

void tPXIA1Registers::runSequencer()
{
    // The step limit ends the loop for a continuous list that holds no wait.
    for (u64 steps = 0; running_ && position_ < fifo_.size() && steps <= fifo_.size(); ++steps) {
        u32 word = fifo_[position_];
        u32 code = codeOf(word);
        if (code == kWaitForTrigger) {
            if (!trigger_) return;
            trigger_ = false;
            ++position_;
        } else if (code == kEnd) {
            position_ = 0;
            running_ = continuous_;
        } else {
            runWord(word);
            ++position_;
        }
    }
}

void tPXIA1Registers::store(u32 reg, u32 value)
{
    // The old value shows whether the trigger bit rises: writing it again while it is set gives no
    // second trigger.
    u32 old = plain(reg);
    registers_[reg] = value;
    switch (reg) {
    case kCommand: return runWord(value);
    case kControl: return controlWritten(value);
    case kFIFOData:
        if (fifo_.size() >= kFIFODepth)
            ++fifoOverflows;
        else
            fifo_.push_back(value);
        return;
    case kTrigger:
        if ((old & kSoftwareTriggerBit) == 0 && (value & kSoftwareTriggerBit) != 0) pulseTrigger();
        return;
    default: return;
    }
}

void tPXIA1Registers::runWord(u32 value)
{
    u64 now = nowUs();
    if (faults.staysBusy || now < readyAt_) ++overlaps;
    executed_.push_back(value);
    readyAt_ = now + wordTime;
    u32 code = value >> 8 & 0x3F;
    if (code < kBanks) {
        auto mask = static_cast<u8>(value);
        // With the default times, a changed mask written at time 1000 is ready at 1020 and settled
        // at 1320; an unchanged mask leaves the settle time alone.
        if (banks_[code] != mask) settledAt_ = now + wordTime + settleTime;
        banks_[code] = mask;
    } else if (code != kWaitForTrigger && code != kFlagCarrier) {
        ++unknownWords;
    }
}

}  // namespace nQVHost
