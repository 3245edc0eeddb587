// The FIFO side of a CA1, CA2 or CA3 module, written from the hardware's side: the command FIFO that
// the FIFO data register fills and the reset register empties, and the sequencer that runs it while
// the start bit is set. The arm register puts the sequencer back on the first word; a strobe of bit
// 0 stops it there, a strobe of bit 7 is the software trigger.
//
// The sequencer runs the words at once, up to a trigger wait that nothing released yet: a wait on a
// trigger line (sources 39 to 46 for lines 0 to 7) is released by a pulse on that line or by the
// software trigger, a wait on any other source but 0 by the software trigger alone, and a wait on
// source 0 by nothing, so that the end word 0x2C000000 ends the list for good. 0x2B000000 starts the
// list over; an output word pulses its line (codes 7 to 14); every other word goes to the module as a
// command would. A trigger that comes
// while no wait is pending is kept for the next wait. The sequencer status register shows the word
// the sequencer stands on, 0 while it is stopped.
#pragma once

#include "platform/qvTypes.h"

#include <functional>
#include <vector>

namespace nQVHost {

class tCASequencer {
public:
    static constexpr u32 kDepth = 32768;

    explicit tCASequencer(std::function<void(u32)> runWord) : runWord_(std::move(runWord)) { }

    void empty();
    void push(u32 word);
    void arm();
    void setStartBit(bool set);
    void strobe(u32 written);
    // A pulse on PXI trigger line 0 to 7.
    void pulseLine(u32 line);

    bool isRunning() const { return running_; }
    u32 statusWord() const;
    // The FIFO as loaded, and where the sequencer stands in it.
    const std::vector<u32>& words() const { return words_; }
    u64 position() const { return position_; }
    // The lines that output words pulsed, in order.
    const std::vector<u32>& pulsedLines() const { return pulsedLines_; }
    // Words written while the FIFO was full.
    u32 overflows = 0;

private:
    void run();
    bool released(u32 source);

    std::function<void(u32)> runWord_;
    std::vector<u32> words_;
    u64 position_ = 0;
    bool running_ = false;
    bool softwareTrigger_ = false;
    u32 pendingLines_ = 0;
    std::vector<u32> pulsedLines_;
};

}  // namespace nQVHost
