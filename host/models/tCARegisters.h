// The register side of a CA1, CA2 or CA3 relay module, written from the hardware's side.
//
// Command words written to register 55 move the modelled relays; the module is busy (status bit 0)
// while it runs a word and its relays settle, and a word written while it is busy is counted as an
// overlap. A CA3 module queues up to 127 words instead (register 54 counts them), runs them one
// after the other, and counts a word beyond a full queue as an overrun. The module's command
// template (0 on a CA3, 0x23000000 on a CA1) right before a delay word belongs to the delay and
// moves nothing, although it reads as a bank word.
//
// Register 2 idles at 0x22B0 (bits 4, 5, 7, 9 and 13; the CA3 also bit 26, and bit 27 while it can
// measure; the CA1 at 0). A load request (bit 1 of register 1) keeps status bit 2 set for the access
// time: a CA1 loads its EEPROM, a CA2 hands its counter memory over, a CA3 (bit 2 of register 1) stores its counters.
// The relay counters count every change of a contact; they are read through registers 62 and 63, and, on a CA2, handed
// over through the module EEPROM on a begin-access request and taken back on the bit-8 pulse. Register 58 selects the
// bank whose state register 59 reads.
//
// A CA3 module also has a start-up mode, a measurement and a choice of timing. While bits 16 to 23
// of register 67 hold 4, a word written to register 55 is a start-up command, which moves nothing.
// A rising bit 8 of register 1 keeps it busy for the reset time. Status bit 27 tells that the module
// can measure; a rising bit 0 of register 10 starts a measurement, which keeps status bit 25 set for
// the measurement's busy time; once its time is up, register 11 reads the 10-bit result in bits 1
// to 10 and done in bit 0, until the next start. Status bits 14 and 15 tell the timing kind.
//
// The FIFO side (tCASequencer): register 5 fills the command FIFO, 56 empties it, 57 arms the
// sequencer, bit 0 of register 1 starts it, register 51 shows where it stands, and register 47 (32
// on a CA3) takes its strobes. The module is busy while the sequencer runs.
#pragma once

#include "host/models/iRegisterSide.h"
#include "host/models/tCA2RelayModule.h"
#include "host/models/tCASequencer.h"

#include <deque>
#include <functional>
#include <optional>

namespace nQVHost {

enum class tCAArchitecture { kCA1, kCA2, kCA3 };

class tCARegisters final : public tLoggedRegisters {
public:
    enum tRegister : u32 {
        kControl = 1,
        kStatus = 2,
        kFIFOData = 5,
        kCA3Strobe = 32,
        kStrobe = 47,
        kSequencerStatus = 51,
        kQueueCount = 54,
        kCommand = 55,
        kMeasureStart = 10,
        kMeasureResult = 11,
        kStartupMode = 67,
        kReadBackSelect = 58,
        kReadBackData = 59,
        kCounterSelect = 62,
        kFIFOReset = 56,
        kArm = 57,
        kCounterValue = 63,
        kIdentification = 64,
        kRefresh = 66,
    };
    static constexpr u32 kQueueWords = 127;

    // Where a CA2 module keeps its counters: one byte of its EEPROM at a time.
    struct tCounterMemory {
        std::function<u8(u32)> read;
        std::function<void(u32, u8)> write;
        u32 base = 0x80;
    };

    tCARegisters(tCAArchitecture architecture, bool latching);

    // The module's command template; none on a CA2, whose templates are no bank words.
    std::optional<u32> templateWord;

    // The contact of a relay once every word the module has run took effect.
    bool isClosed(u32 relay);
    void setContact(u32 relay, bool closed) { relays_.setContact(relay, closed); }
    u32 counter(u32 relay) const;
    void setCounter(u32 relay, u32 count) { counters_[relay] = count; }
    // The words the module has run, in order.
    const std::vector<u32>& executed() const { return executed_; }
    u32 queued();
    tCASequencer& sequencer() { return sequencer_; }

    tCounterMemory counterMemory;

    // The CA3 measurement: whether the module has one, what it measures (10 bits, two's complement),
    // how long status bit 25 stays set after a start, and when after the start the result is there.
    struct tMeasurement {
        bool present = true;
        u32 value = 0x1A5;
        u64 busyTime = 150;
        u64 resultTime = 400;
        bool staysBusy = false;
    };
    tMeasurement measurement;
    u32 measurementsStarted = 0;
    // Status bits 14 and 15 of a CA3: 3 for its own timing, 0 for the CA1/CA2 timing.
    u32 timingKind = 0;
    // The start-up commands a CA3 took, in order.
    const std::vector<u32>& startupCommands() const { return startupCommands_; }

    // Microseconds a word keeps the module busy (a delay word: its own length).
    u64 wordTime = 20;
    u64 settleTime = 200;
    u64 resetTime = 2000;
    u64 counterTime = 30;  // a counter read, write or bank read-back
    u64 accessTime = 5000;  // handing the counter memory over, or storing it

    u32 overlaps = 0;
    u32 overruns = 0;
    u32 unknownWords = 0;
    u32 counterStores = 0;

protected:
    u32 load(u32 reg) override;
    void store(u32 reg, u32 value) override;

private:
    u32 statusWord();
    void command(u32 word);
    void runDue();
    void execute(u32 word);
    void apply(u32 word);
    void applyCA1(u32 word);
    void countChanges(const std::map<u32, bool>& before);
    u64 durationOf(u32 word) const;
    bool busy() const;
    void controlChanged(u32 old, u32 value);
    u32 bankState(u32 bank);
    u32 measurementResult();

    tCAArchitecture architecture_;
    tCA2RelayModule relays_;
    std::map<u32, bool> ca1Contacts_;
    std::map<u32, u32> counters_;
    std::optional<u32> held_;  // a bank word waiting for the next word
    std::vector<u32> executed_;
    std::deque<u32> queue_;
    u64 busyUntil_ = 0;
    u64 queueDoneAt_ = 0;
    u64 accessUntil_ = 0;
    u64 counterReadyAt_ = 0;
    u64 readBackReadyAt_ = 0;
    u64 storedAt_ = ~u64{0};
    u32 readBackBank_ = 0;
    u32 selectedRelay_ = 0;
    bool counterWrite_ = false;
    u32 latchedCounter_ = 0;
    u64 measureBusyUntil_ = 0;
    u64 measureDoneAt_ = ~u64{0};
    std::vector<u32> startupCommands_;
    tCASequencer sequencer_{[this](u32 word) { execute(word); }};
};

}  // namespace nQVHost
