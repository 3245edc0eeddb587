// The immediate-mode primitives of the CA1, CA2 and CA3 modules, which write one 32-bit command
// word at a time to the module's command register.
//
// Kinds of word (bits 24 to 29) that are treated apart: a delay word, which the module waits out
// itself and after which the relays must settle; a hold word, which is never written (the timed
// mode waits its time instead); a reset-all word, after which the next word waits the long limit;
// and release-all and power-down words, after which the next word waits for settling. Three flags
// carry these from one list to the next, so that a list that ends with a delay word makes the first
// word of the next list wait for the settle.
#pragma once

#include "hwPrimitives/immediateMode/tImmediateModePrimitive.h"
#include "hwPrimitives/moduleStatus/tCommonCA2AndCA3ModuleStatus.h"

namespace nQVKOR100 {

class tCA1And2ImmediateModePrimitive : public tImmediateModePrimitive {
public:
    enum tWordKind : u32 {
        kDelayWord = 0x2F,
        kHoldWord = 0x3C,
        kReleaseAllWord = 0x3D,
        kResetAllWord = 0x3E,
        kPowerDownWord = 0x3F,
    };
    static constexpr u32 kindOf(u32 word) noexcept { return (word & 0x3FFFFFFF) >> 24; }

    tCA1And2ImmediateModePrimitive(tModuleStatus& moduleStatus, iHWStorage& command) noexcept
        : tImmediateModePrimitive(moduleStatus), command_(command)
    {
    }

    void setCommands(const tCommandList& commands, tStatus2& status) noexcept override;
    // Without the final settle; a pending settle only has the module checked, and the list waits.
    void setWFSCommand(const tCommandList& commands, tStatus2& status) noexcept override;

    virtual void runUntimed(const tCommandList& commands, u32 finalSettle, tStatus2& status) noexcept;
    virtual void runTimed(const tCommandList& commands, u32 finalSettle, tStatus2& status) noexcept;
    virtual void _writeCommand(const u32& word, tStatus2& status) noexcept;

    u32 settlePending() const noexcept { return settlePending_; }

protected:
    // The flags after a word of this kind.
    void noteKind(u32 kind) noexcept
    {
        longWait_ = kind == kResetAllWord ? 1 : 0;
        settleWait_ = kind == kReleaseAllWord || kind == kPowerDownWord ? 1 : 0;
    }
    void noteLastWord(const tCommandList& commands) noexcept
    {
        if (!commands.empty()) settlePending_ = kindOf(commands.back()) == kDelayWord ? 1 : 0;
    }
    void run(const tCommandList& commands, u32 finalSettle, tStatus2& status) noexcept;

    u32 settlePending_ = 0;
    u32 longWait_ = 0;
    u32 settleWait_ = 0;

private:
    iHWStorage& command_;
};

// The CA3 module queues up to 127 words and runs them on its own: a list is written in pieces that
// fit the queue, each once there is room for it, without waits between the words, and the final
// settle waits until the module has run them all. The CA3 has no timed mode.
class tCA3ImmediateModePrimitive final : public tCA1And2ImmediateModePrimitive {
public:
    tCA3ImmediateModePrimitive(tCA3ModuleStatus& moduleStatus, iHWStorage& command, iHWStorage& queueCount) noexcept
        : tCA1And2ImmediateModePrimitive(moduleStatus, command), status_(moduleStatus), queueCount_(queueCount)
    {
    }

    void runUntimed(const tCommandList& commands, u32 finalSettle, tStatus2& status) noexcept override;
    // -223100.
    void runTimed(const tCommandList& commands, u32 finalSettle, tStatus2& status) noexcept override;

private:
    tCA3ModuleStatus& status_;
    iHWStorage& queueCount_;
};

}  // namespace nQVKOR100
