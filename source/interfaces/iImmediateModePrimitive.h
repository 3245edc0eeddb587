// An immediate-mode primitive writes a command list to a module at once, word by word, waiting
// between the words until the module can take the next one. Drivers build one directly for each
// device; the immediate-mode registry owns it, and the switch state refers to it for its reset and
// restore. Every operation takes the status last and does nothing when it already holds an error.
//
// Two execution modes: untimed (the module is asked whether it is busy or settled) and timed (the
// device's settling times are waited out in software), chosen by the immediate execute time.
#pragma once

#include "interfaces/iCommand.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVKOR100 {

class iImmediateModePrimitive : public nQVVEK100::tKernelObject {
public:
    virtual ~iImmediateModePrimitive() = default;

    // Writes the list, then completes its final settle.
    virtual void setCommands(const tCommandList& commands, nQVTESK100::tStatus2& status) noexcept = 0;
    // Writes a wait-for-settling list without the final settle.
    virtual void setWFSCommand(const tCommandList& commands, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 hasImmediateExecuteTime(nQVTESK100::tStatus2& status) noexcept = 0;
    // Stores the time (microseconds) and selects the timed mode; the time base is not kept.
    virtual void setImmediateExecuteTime(u32 timeBase, u32 time, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void clearImmediateExecuteTime(nQVTESK100::tStatus2& status) noexcept = 0;
    // Non-zero when whoever writes through the primitive must wait for the module status to settle
    // afterwards: the primitive's own writes do not wait out the relays.
    virtual u32 needsSettleWait() const noexcept { return 0; }
    // Non-zero when every word of the last list reached the module, so that an error after it (a
    // settle wait that ran out) left the module as the list meant. A primitive that cannot tell
    // answers 0: its failed list may have stopped anywhere.
    virtual u32 wroteWholeList() const noexcept { return 0; }
};

}  // namespace nQVKOR100
