// A FIFO primitive runs a scan list on the module itself: the command words of a scan are loaded
// into the module's command FIFO, and the module's sequencer executes them, waiting for and sending
// triggers and settling on its own. The FIFO supervisor drives it; the FIFO-primitive registry owns
// it. It is built directly by its driver, not by name, and answers class-id casts: every FIFO
// primitive answers the id of iFIFOPrimitive.
//
// Every operation takes the status last and does nothing when it already holds an error.
#pragma once

#include "interfaces/iCommand.h"
#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tCastable.h"
#include "platform/vek/memory.h"

namespace nQVKOR100 {

class tSwitchState;

class iFIFOPrimitive : public nQVULM100::tCastableClass<iFIFOPrimitive, nQVULM100::iCastable>,
                       public nQVVEK100::tKernelObject {
public:
    virtual ~iFIFOPrimitive() = default;

    // Adjusts the supervisor's copy of the switch state before the scanning words are generated.
    virtual void prepareScanSwitchState(tSwitchState& state, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void loadCommands(const tCommandList& commands, u32 continuous, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void start(nQVTESK100::tStatus2& status) noexcept = 0;
    // 1 when the list is loaded and started.
    virtual u32 isArmed(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void stop(nQVTESK100::tStatus2& status) noexcept = 0;
    // Waits, at most about the limit (microseconds), until the module has finished what it was doing.
    virtual void waitUntilIdle(u32 limit, nQVTESK100::tStatus2& status) noexcept = 0;
    // Finishes with the loaded list (gives back what loading took).
    virtual void endScan(nQVTESK100::tStatus2& status) noexcept = 0;
    // 1 when the module can report that it waits for a trigger.
    virtual u32 hasHardwareFIFO(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 isWaitingForTrigger(nQVTESK100::tStatus2& status) noexcept = 0;
    // 1 when a list that is not continuous has run to its end.
    virtual u32 isDone(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void softwareTrigger(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void getFIFOSpace(
        u32& wordsLoaded, u32& wordsFree, u32& bitsPerWord, nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVKOR100
