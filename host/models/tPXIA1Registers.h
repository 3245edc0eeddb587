// The register side of a PXIA1 relay module: 16-bit registers whose numbers are byte offsets.
//
// A word written to register 10 carries a bank in bits 8 to 13 (below 48) and the bank's new closed
// mask in bits 0 to 7; code 50 waits for a trigger and code 56 only carries flags. After a word the
// module is not ready (status bit 3) for the word time, and after a word that moves relays its
// relays are not settled (status bit 15) for the settle time. Status register 18 idles at 0x8009. A
// word written while the module is not ready is counted as an overlap.
//
// The FIFO side: register 24 fills the 1024-word command FIFO; in the control register 16 a written
// bit 0 empties it, a written bit 1 puts the sequencer on the first word, bit 3 runs it, bit 2 makes
// the list continuous and a written bit 5 or 8 stops it. The sequencer runs the words at once up to
// a trigger wait (code 50), shows status bit 14 while it waits there, and goes on at a trigger: bit 4
// of register 30 set, or a pulse on a trigger line. The end word (code 52) starts a continuous list
// over and stops any other, which clears the run bit of the module (not of the driver's image).
#pragma once

#include "host/models/iRegisterSide.h"

namespace nQVHost {

class tPXIA1Registers final : public tLoggedRegisters {
public:
    enum tRegister : u32 {
        kControlOffset = 4,
        kCommand = 10,
        kControl = 16,
        kStatus = 18,
        kTiming = 20,
        kFIFOData = 24,
        kTrigger = 30,
    };
    static constexpr u32 kFIFODepth = 1024;
    static constexpr u32 kIdle = 0x8009;

    bool isClosed(u32 relay) const { return (banks_[(relay / 8) % 48] >> (relay % 8) & 1) != 0; }
    const std::vector<u32>& executed() const { return executed_; }

    u64 wordTime = 20;
    u64 settleTime = 300;
    u32 overlaps = 0;
    u32 unknownWords = 0;

    // The FIFO as loaded, where the sequencer stands, and whether it runs.
    const std::vector<u32>& fifo() const { return fifo_; }
    u64 position() const { return position_; }
    bool isRunning() const { return running_; }
    void pulseTrigger();
    u32 fifoOverflows = 0;

protected:
    u32 load(u32 reg) override;
    void store(u32 reg, u32 value) override;

private:
    void runWord(u32 value);
    void controlWritten(u32 value);
    void runSequencer();
    bool waiting() const;

    u8 banks_[48] = {};
    std::vector<u32> fifo_;
    u64 position_ = 0;
    bool running_ = false;
    bool continuous_ = false;
    bool trigger_ = false;
    std::vector<u32> executed_;
    u64 readyAt_ = 0;
    u64 settledAt_ = 0;
};

}  // namespace nQVHost
