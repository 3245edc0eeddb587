/*
 * Keeps a list of words and a position in it, and works through the list while the running flag is
 * set. Pushing a word, setting the start bit, the trigger strobe and a line pulse all lead to one
 * run loop, which goes on from the kept position. Triggers are stored as flags first, so one that
 * comes early still releases a later wait.
 */
#include "host/models/tCASequencer.h"

namespace nQVHost {
namespace {

constexpr u32 kTriggerWait = 0x2C;
constexpr u32 kStartOver = 0x2B;
constexpr u32 kTriggerOutput = 0x2D;
constexpr u32 kFirstLine = 7;  // of an output word
constexpr u32 kLastLine = 14;
constexpr u32 kFirstLineSource = 39;  // of a wait word
constexpr u32 kLastLineSource = 46;
constexpr u32 kClearStrobe = 1u << 0;
constexpr u32 kTriggerStrobe = 1u << 7;

u32 kindOf(u32 word) { return word >> 24 & 0x3F; }
bool isLine(u32 code) { return code >= kFirstLine && code <= kLastLine; }
bool isLineSource(u32 source) { return source >= kFirstLineSource && source <= kLastLineSource; }

}  // namespace

void tCASequencer::empty()
{
    words_.clear();
    position_ = 0;
}

void tCASequencer::push(u32 word)
{
    if (words_.size() >= kDepth) {
        ++overflows;
        return;
    }
    words_.push_back(word);
    run();
}

// Drops triggers kept from before, which emptying the FIFO does not; the running flag stays as it
// is.
void tCASequencer::arm()
{
    position_ = 0;
    softwareTrigger_ = false;
    pendingLines_ = 0;
}

void tCASequencer::setStartBit(bool set)
{
    bool starting = set && !running_;
    running_ = set;
    if (starting) run();
}

void tCASequencer::strobe(u32 written)
{
    // The clear bit is handled first: with both bits written nothing runs, but the trigger is kept
    // until a wait takes it or arming drops it.
    if ((written & kClearStrobe) != 0) {
        running_ = false;
        position_ = 0;
    }
    if ((written & kTriggerStrobe) != 0) {
        softwareTrigger_ = true;
        run();
    }
}

void tCASequencer::pulseLine(u32 line)
{
    pendingLines_ |= 1u << line;
    run();
}

bool tCASequencer::released(u32 source)
{
    if (source == 0) return false;
    if (isLineSource(source) && (pendingLines_ >> (source - kFirstLineSource) & 1) != 0) {
        pendingLines_ &= ~(1u << (source - kFirstLineSource));
        return true;
    }
    if (!softwareTrigger_) return false;
    softwareTrigger_ = false;
    return true;
}

void tCASequencer::run()
{
    // A continuous list without a wait would run for ever: one pass at a time.
    for (u64 steps = 0; running_ && position_ < words_.size() && steps <= words_.size(); ++steps) {
        u32 word = words_[position_];
        switch (kindOf(word)) {
        case kTriggerWait:
            // The position stays on the wait word, so the next call tests it again.
            if (!released(word & 0x3F)) return;
            ++position_;
            break;
        case kStartOver: position_ = 0; break;
        case kTriggerOutput:
            if (isLine(word & 0xF)) pulsedLines_.push_back((word & 0xF) - kFirstLine);
            ++position_;
            break;
        default:
            runWord_(word);
            ++position_;
            break;
        }
    }
}

u32 tCASequencer::statusWord() const
{
    if (!running_ || position_ >= words_.size()) return 0;
    return words_[position_];
}

}  // namespace nQVHost
