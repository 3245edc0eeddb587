/*
 * Runs lists of 32-bit command words on the CA1, CA2 and CA3 modules and places the waits between
 * them. Both entry points go through run(), which picks the untimed mode, where the module is
 * asked whether it is ready, or the timed mode, where settling is largely waited out in software.
 * The wait before a word follows from the word before it, kept in flags that outlive the list, so
 * the order of lists matters as much as the order of words.
 */
#include "hwPrimitives/immediateMode/tCA1And2ImmediateModePrimitive.h"

namespace nQVKOR100 {
namespace {

constexpr u32 kDelayMask = 0xFFFFFF;
constexpr u32 kQueueCountWidth = 7;

}  // namespace

void tCA1And2ImmediateModePrimitive::setCommands(const tCommandList& commands, tStatus2& status) noexcept
{
    run(commands, 1, status);
}

void tCA1And2ImmediateModePrimitive::setWFSCommand(const tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (settlePending_ != 0) return moduleStatus().checkModule(status);
    run(commands, 0, status);
}

void tCA1And2ImmediateModePrimitive::run(const tCommandList& commands, u32 finalSettle, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (hasImmediateExecuteTime(status) != 0)
        runTimed(commands, finalSettle, status);
    else
        runUntimed(commands, finalSettle, status);
}

void tCA1And2ImmediateModePrimitive::_writeCommand(const u32& word, tStatus2& status) noexcept
{
    command_.set32(0, 32, word, status);
    command_.write(status);
}

void tCA1And2ImmediateModePrimitive::runUntimed(
    const tCommandList& commands, u32 finalSettle, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tModuleStatus& module = moduleStatus();
    // Trailing hold words do not count, since they never reach the module: for a plain word, a
    // delay word and a hold word the end is 2, and the list is whole once index 1 is written, even
    // if a later wait runs out.
    beginList(endOfWrites(commands, [](u32 word) { return kindOf(word) != kHoldWord; }));
    for (u64 next = 0; next < commands.size(); ++next) {
        u32 word = commands[next];
        // The wait is owed to the previous word, so it comes before the write; the first word
        // waits by the flags of the previous list. After a reset-all, release-all or power-down
        // word the module may stay busy for 10 s, otherwise for 10 ms.
        if (settlePending_ != 0)
            module.waitUntilSettled(status);
        else
            module.waitUntilNotBusy(longWait_ != 0 || settleWait_ != 0 ? kLongWait : kShortWait, status);
        if (status.isFatal()) break;
        u32 kind = kindOf(word);
        if (kind != kHoldWord) {
            _writeCommand(word, status);
            module.restartSettleTimer(status);
            settlePending_ = kind == kDelayWord ? 1 : 0;
            noteWritten(next, status);
        }
        // A hold word clears the long-wait and settle-wait flags too, which is right because the
        // wait they asked for was made above.
        noteKind(kind);
        if (status.isFatal()) break;
    }
    noteLastWord(commands);
    if (finalSettle != 0 && settlePending_ != 0) module.waitUntilSettled(status);
}

void tCA1And2ImmediateModePrimitive::runTimed(const tCommandList& commands, u32 finalSettle, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tModuleStatus& module = moduleStatus();
    module.checkModule(status);
    // Delay words are waited out in software in this mode, so they do not count as words to write
    // either.
    beginList(endOfWrites(commands, [](u32 word) { return kindOf(word) != kDelayWord && kindOf(word) != kHoldWord; }));
    for (u64 next = 0; next < commands.size(); ++next) {
        if (status.isFatal()) break;
        u32 word = commands[next];
        // After a reset-all word the module itself is asked, with the 10 s limit; release-all and
        // power-down words are followed by one close settling time in software.
        if (longWait_ != 0)
            module.waitUntilSettled(kLongWait, status);
        else if (settleWait_ != 0)
            waitCloseSettlingTime(status);
        u32 kind = kindOf(word);
        if (kind == kDelayWord) {
            waitCloseSettlingTime(status);
        } else if (kind == kHoldWord) {
            // The low 24 bits are the time in microseconds: 0x3C0003E8 waits 1000.
            waitMicroseconds(word & kDelayMask, status);
        } else {
            module.waitUntilNotBusy(kShortWait, status);
            _writeCommand(word, status);
            module.restartSettleTimer(status);
            noteWritten(next, status);
        }
        noteKind(kind);
    }
    noteLastWord(commands);
    if (finalSettle != 0 && settlePending_ != 0) waitCloseSettlingTime(status);
}

void tCA3ImmediateModePrimitive::runUntimed(const tCommandList& commands, u32 finalSettle, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 plain = 0;
    u32 longWords = 0;
    u64 next = 0;
    beginList(endOfWrites(commands, [](u32 word) { return kindOf(word) != kHoldWord; }));
    while (next < commands.size() && status.isNotFatal()) {
        // The next piece: as many words as the queue holds, hold words (never written) not counted.
        u64 end = next;
        u32 written = 0;
        // Hold words take no room, so those right after the last word that fits still join the
        // piece. 300 words to write go out as 127, 127 and 46.
        while (end < commands.size() && (written < tCA3ModuleStatus::kQueueWords || kindOf(commands[end]) == kHoldWord))
            written += kindOf(commands[end++]) == kHoldWord ? 0 : 1;
        u32 queued = queueCount_.get32(0, kQueueCountWidth, status);
        // With 100 words queued, a piece of 46 would make 146 and must wait for room, while a
        // piece of 20 goes out at once. The room is checked for the whole piece, so the writes
        // below need no check of their own.
        if (status.isNotFatal() && queued + written > tCA3ModuleStatus::kQueueWords)
            status_.waitForCommandFIFORoom(written, status);
        for (; next < end && status.isNotFatal(); ++next) {
            u32 kind = kindOf(commands[next]);
            // Sorts each word, hold words included, by the flags the word before it left. Nothing
            // waits here; the two counts go to the final wait for the queue to run empty.
            if (longWait_ == 0 && settleWait_ == 0)
                ++plain;
            else
                ++longWords;
            if (kind != kHoldWord) {
                _writeCommand(commands[next], status);
                status_.restartSettleTimer(status);
                noteWritten(next, status);
            }
            noteKind(kind);
        }
    }
    noteLastWord(commands);
    if (finalSettle != 0 && settlePending_ != 0) status_.waitForCommandsDone(plain, longWords, 1, status);
}

void tCA3ImmediateModePrimitive::runTimed(const tCommandList&, u32, tStatus2& status) noexcept
{
    // run() leads here once an execute time is set; nothing is written, and an earlier fatal
    // status is kept.
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

}  // namespace nQVKOR100
