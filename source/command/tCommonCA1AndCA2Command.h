// The command-word language that the CA1, CA2 and CA3 modules share for their immediate-mode
// registers and their command FIFO, and the base of their command classes, which holds the four
// parameters of a class: fixed by the constructor of each concrete class, never changed after.
#pragma once

#include "interfaces/iCommand.h"
#include "interfaces/tTimingInfo.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVKOR100 {

namespace nCA1And2CommandConstants {

// One constant of a command class.
class tCommandConstants : public nQVVEK100::tKernelObject {
public:
    virtual ~tCommandConstants() = default;
    u32 get() const noexcept { return value_; }

protected:
    explicit tCommandConstants(u32 value) noexcept : value_(value) { }

private:
    u32 value_;
};

// How many relays may be energised at once; read as signed, -1 is no limit.
class tRelayDriveLimit final : public tCommandConstants {
public:
    explicit tRelayDriveLimit(i32 limit) noexcept : tCommandConstants(static_cast<u32>(limit)) { }
};

// The word that goes before the delay word of a delay action.
class tCommandTemplate final : public tCommandConstants {
public:
    explicit tCommandTemplate(u32 word) noexcept : tCommandConstants(word) { }
};

}  // namespace nCA1And2CommandConstants

// The four parameters of a CA1, CA2 or CA3 command class.
struct tCommandParameters {
    i32 relayDriveLimit;  // -1: no limit
    u32 commandTime;  // microseconds one command word takes on the module
    u32 maxTypicalImmediateTime;  // microseconds, typical worst case of one immediate command
    u32 commandTemplate;
};

// Words of the shared language. A word's kind is bits 24 to 29; bank words have kind 0.
namespace nCA1And2Words {

enum tKind : u32 {
    kBank = 0x00,
    kCA1Bank34 = 0x22,  // CA1 bank 34 takes its closed mask instead of relay codes
    kCA1Template = 0x23,
    kStartOver = 0x2B,  // in a FIFO: the end of a continuous list, which starts it over
    kTriggerWait = 0x2C,
    kTriggerOutput = 0x2D,
    kDelay = 0x2F,
    kHold = 0x3C,  // hold for the command time before the next word
    kReleaseAll = 0x3D,  // de-energise every relay coil
    kResetAll = 0x3E,  // open every latching relay (on CA1: every relay)
    kPowerDown = 0x3F,  // power the latch coils down after settling
};

inline constexpr u32 kKindShift = 24;
inline constexpr u32 kKindMask = 0x3F;
inline constexpr u32 kPayloadMask = 0xFFFFFF;  // a delay or hold time, microseconds

constexpr u32 wordOf(tKind kind, u32 payload = 0) noexcept { return kind << kKindShift | payload; }
constexpr u32 kindOf(u32 word) noexcept { return (word >> kKindShift) & kKindMask; }
// A bank number that would reach a word kind other than a bank word's cannot be encoded.
constexpr bool isWordKind(u32 value) noexcept
{
    switch (value) {
    case kCA1Template:
    case kTriggerWait:
    case kTriggerOutput:
    case kDelay:
    case kHold:
    case kReleaseAll:
    case kResetAll:
    case kPowerDown: return true;
    default: return false;
    }
}

// Trigger-field values of an action that have a source or line code of their own.
inline constexpr u32 kFirstTriggerLine = 111;  // 111 to 118: the trigger lines
inline constexpr u32 kLastTriggerLine = 118;

u32 triggerWaitWord(u32 trigger) noexcept;
u32 triggerOutputWord(u32 trigger) noexcept;

// The FIFO's sequencer ends its list at a trigger wait on no source and starts it over at a word of
// kind kStartOver, whatever else the word holds: a scan list holding either would stop or loop
// part way. -223100 for a list that holds one.
void refuseListEnds(const tCommandList& commands, nQVTESK100::tStatus2& status) noexcept;

// Appends delay words for `micros`: one word for a delay that fits 24 bits, further words for the
// rest of a longer one.
void appendDelay(tCommandList& commands, u64 micros, nQVTESK100::tStatus2& status) noexcept;

}  // namespace nCA1And2Words

class tCommonCA1AndCA2Command : public nQVULM100::tBrokerClass<tCommonCA1AndCA2Command, iCommand> {
public:
    tCommandParameters parameters() const noexcept
    {
        return {relayDriveLimit(), commandTime_, maxTypicalImmediateTime_, commandTemplate()};
    }

protected:
    explicit tCommonCA1AndCA2Command(const tCommandParameters& parameters) noexcept;

    // A delay action of time t against the command time c: the template word covers c of it unless
    // `skip` is set and t is shorter; the delay word carries the rest.
    virtual void emitCommandWithDelay(const tTimingInfo& timing, const tAction& action, tCommandList& commands,
        u32 word, u32 skip, nQVTESK100::tStatus2& status) noexcept;
    // The close settling time (when it is not set, the longest settling time, or 0) less what the
    // command words already take, at least 0.
    virtual void emitSettleDelay(
        const tTimingInfo& timing, tCommandList& commands, nQVTESK100::tStatus2& status) noexcept;
    void emitGenerateTriggerWord(const tAction& action, tCommandList& commands, nQVTESK100::tStatus2& status) noexcept;
    void emitWaitForTriggerWord(const tAction& action, tCommandList& commands, nQVTESK100::tStatus2& status) noexcept;

    i32 relayDriveLimit() const noexcept { return static_cast<i32>(relayDriveLimit_.get()); }
    u32 commandTime() const noexcept { return commandTime_; }
    u32 maxTypicalImmediateTime() const noexcept { return maxTypicalImmediateTime_; }
    u32 commandTemplate() const noexcept { return commandTemplate_.get(); }

private:
    nCA1And2CommandConstants::tRelayDriveLimit relayDriveLimit_;
    u32 commandTime_;
    u32 maxTypicalImmediateTime_;
    nCA1And2CommandConstants::tCommandTemplate commandTemplate_;
};

}  // namespace nQVKOR100
