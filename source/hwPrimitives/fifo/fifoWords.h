// The CA1, CA2 and CA3 command words as the FIFO primitives see them: the kind in bits 24 to 29,
// and the trigger line of a wait or generate word in bits 0 to 3 (codes 7 to 14 are lines 0 to 7).
#pragma once

#include "platform/qvTypes.h"

namespace nQVKOR100::nFIFOWords {

enum tKind : u32 {
    kContinueWord = 0x2B,  // the end word of a continuous list: start over
    kTriggerWait = 0x2C,
    kTriggerOutput = 0x2D,
    kDelay = 0x2F,
};

constexpr u32 kindOf(u32 word) noexcept { return (word & 0x3FFFFFFF) >> 24; }
constexpr u32 wordOf(u32 kind, u32 low = 0) noexcept { return kind << 24 | low; }

// Placeholders of the command classes for the trigger source and line that the routing chose.
inline constexpr u32 kRoutedWaitPlaceholder = wordOf(kTriggerWait, 6);
inline constexpr u32 kRoutedOutputPlaceholder = wordOf(kTriggerOutput, 6);
// Words without a trigger: never written.
inline constexpr u32 kWaitForNothing = wordOf(kTriggerWait, 4);
inline constexpr u32 kOutputOnNothing = wordOf(kTriggerOutput, 0);
// The end words: a continuous list starts over, another one waits on no source at all.
inline constexpr u32 kContinuousEnd = wordOf(kContinueWord);
inline constexpr u32 kFinalEnd = wordOf(kTriggerWait);
inline constexpr u32 kNotConfigured = 0xFFFFFFFF;

inline constexpr u32 kFirstLineCode = 7;
inline constexpr u32 kLastLineCode = 14;

// The mask bit of the word's trigger line, or 0 for a code that is no line.
constexpr u32 lineBitOf(u32 word) noexcept
{
    u32 line = word & 0xF;
    return line >= kFirstLineCode && line <= kLastLineCode ? u32{1} << (line - kFirstLineCode) : 0;
}

}  // namespace nQVKOR100::nFIFOWords
