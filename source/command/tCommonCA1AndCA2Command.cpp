/*
 * Encodes trigger and delay words for the module families that share this word language, and holds
 * the parameters their timing is computed from. Trigger fields are looked up as codes and packed
 * under a word kind; delays are split to fit the payload. The emit methods append to the caller's
 * list in order, and the two timing methods take off the time that command words themselves use.
 */
#include "command/tCommonCA1AndCA2Command.h"

#include "command/commandList.h"

#include <span>

namespace nQVKOR100 {

namespace nCA1And2Words {

namespace {

struct tTriggerCode {
    u32 trigger;  // the action's trigger field
    u32 code;
};

// Trigger field 1 stands for the trigger of the scan: the FIFO primitive replaces its words by the
// configured ones.
constexpr tTriggerCode kWaitSources[] = {{0, 4}, {1, 6}, {3, 3}, {1000, 33}, {1001, 50}};
constexpr u32 kFirstLineWaitSource = 39;
constexpr tTriggerCode kOutputLines[] = {{1, 6}, {1001, 4}};
constexpr u32 kFirstOutputLine = 7;

u32 codeOf(std::span<const tTriggerCode> codes, u32 firstLineCode, u32 trigger) noexcept
{
    if (trigger >= kFirstTriggerLine && trigger <= kLastTriggerLine)
        return firstLineCode + (trigger - kFirstTriggerLine);
    for (const tTriggerCode& entry : codes)
        if (entry.trigger == trigger) return entry.code;
    // An unlisted trigger gives code 0. In a wait word that is a wait on no source, which
    // refuseListEnds answers with an error.
    return 0;
}

}  // namespace

u32 triggerWaitWord(u32 trigger) noexcept
{
    return wordOf(kTriggerWait, codeOf(kWaitSources, kFirstLineWaitSource, trigger));
}

u32 triggerOutputWord(u32 trigger) noexcept
{
    return wordOf(kTriggerOutput, codeOf(kOutputLines, kFirstOutputLine, trigger));
}

void refuseListEnds(const tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    constexpr u32 kSourceMask = 0x3F;
    for (u32 word : commands) {
        bool waitsOnNothing = kindOf(word) == kTriggerWait && (word & kSourceMask) == 0;
        if (waitsOnNothing || kindOf(word) == kStartOver) {
            setError(status, kStatusInvalidArgument);
            return;
        }
    }
}

void appendDelay(tCommandList& commands, u64 micros, tStatus2& status) noexcept
{
    // The strict comparison keeps a delay of exactly 16777215 in one word, and a delay of 0 still
    // gets a word. 20000000 becomes 16777215 and 3222785.
    for (; micros > kPayloadMask; micros -= kPayloadMask) appendWord(commands, wordOf(kDelay, kPayloadMask), status);
    appendWord(commands, wordOf(kDelay, static_cast<u32>(micros)), status);
}

}  // namespace nCA1And2Words

using namespace nCA1And2Words;

tCommonCA1AndCA2Command::tCommonCA1AndCA2Command(const tCommandParameters& parameters) noexcept
    : relayDriveLimit_(parameters.relayDriveLimit),
      commandTime_(parameters.commandTime),
      maxTypicalImmediateTime_(parameters.maxTypicalImmediateTime),
      commandTemplate_(parameters.commandTemplate)
{
}

void tCommonCA1AndCA2Command::emitCommandWithDelay(
    const tTimingInfo&, const tAction& action, tCommandList& commands, u32 word, u32 skip, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 time = action.time;
    // At a command time of 4000 with skip set, 1000 becomes a lone delay word; 10000 becomes the
    // template and 6000.
    if (skip != 0 && time < commandTime_) {
        appendDelay(commands, time, status);
        return;
    }
    appendWord(commands, word, status);
    appendDelay(commands, time > commandTime_ ? time - commandTime_ : 0, status);
}

void tCommonCA1AndCA2Command::emitSettleDelay(
    const tTimingInfo& timing, tCommandList& commands, tStatus2& status) noexcept
{
    // An unset close settling time, read as a time, would hold the module for over an hour: it falls
    // back to the longest settling time, and to none when that is unset too.
    u32 settling = timing.getCloseSettlingTime();
    if (settling == tTimingInfo::kNotSet) settling = timing.getMaxSettlingTime();
    if (settling == tTimingInfo::kNotSet) settling = 0;
    // Signed 64-bit arithmetic lets the difference go below zero instead of wrapping. With a
    // command time of 4000 and a typical time of 416, settling 10000 gives 6416, and settling 1000
    // gives -2584, sent as 0.
    i64 delay = i64{settling} - commandTime_ + maxTypicalImmediateTime_;
    appendDelay(commands, delay > 0 ? static_cast<u64>(delay) : 0, status);
}

void tCommonCA1AndCA2Command::emitGenerateTriggerWord(
    const tAction& action, tCommandList& commands, tStatus2& status) noexcept
{
    appendWord(commands, triggerOutputWord(action.trigger), status);
}

void tCommonCA1AndCA2Command::emitWaitForTriggerWord(
    const tAction& action, tCommandList& commands, tStatus2& status) noexcept
{
    appendWord(commands, triggerWaitWord(action.trigger), status);
}

}  // namespace nQVKOR100
