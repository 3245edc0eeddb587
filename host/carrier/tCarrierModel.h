// The carrier as its bus sees it, written from the hardware's side: register memory in which
// strobe bits read back as 0 and status bits ignore writes, the free-running counter at 0x20 on
// the platform's clock, and the slot flash controller at 0x7C to 0x88 with one chip per slot.
// It keeps a log of every access so that tests can see what reached the hardware. The on-board
// firmware device answers in regions 2 and 3, with the DMA engine, and keeps a log of its own.
//
// Six command-FIFO threads take words at their write port; a running thread executes them at once,
// one that is stopped keeps them queued, up to 512. A relay word moves the modelled relays of its
// slot only when the slot is enabled and routed to that thread, and each close counts in the
// relay's slot-RAM word (plain word bank × 4 + relay). The host writes slot RAM only while its
// slot is routed for host writes. Two carriers' expansion links can be joined: a request then
// queues one answer per connected link with the neighbour's published id.
#pragma once

#include "host/carrier/tFirmwareDeviceModel.h"
#include "host/carrier/tFlashChipModel.h"
#include "host/models/iRegisterSide.h"
#include "platform/vek/bus.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace nQVHost {

class tCarrierModel final : public nQVVEK100::iHardwareModel {
public:
    struct tAccess {
        bool write;
        u32 address;
        u32 value;
        bool atomic;  // made inside an atomic run of the bus
        bool operator==(const tAccess&) const = default;
    };
    struct tFlashCommand {
        u32 slot;  // 1 to 6
        u32 command;
        u32 address;
        u8 data;
        bool operator==(const tFlashCommand&) const = default;
    };

    static constexpr u32 kSlots = 6;
    static constexpr u32 kThreads = 6;
    static constexpr u32 kFIFOEntries = 512;
    static constexpr u32 kIdleMode = 1;  // the access mode after reset
    static constexpr u32 kFlashMode = 2;  // the only mode in which the controller runs commands

    tCarrierModel();

    // The hardware's side: what a register holds, and the bits that the hardware drives.
    u32 peek(u32 address) const;
    void setStatus(u32 address, u32 value);
    // Puts a value into a register whatever its rule says.
    void poke(u32 address, u32 value) { words_[address] = value; }
    // The counter at 0x20 reads `value` now and counts on with the platform clock, or stands still.
    void setCounter(u32 value);
    void stopCounter(u32 value)
    {
        stoppedAt_ = value;
        stopped_ = true;
    }

    // The board has the faults from its n-th access from now on (1: the next one), counted in its own
    // log. A board that reads all ones takes no write, and answers each access only after the bus's
    // completion timeout, 1 ms of the virtual clock. A busy one keeps its threads' words and never
    // lets them go idle, never reports its flash done, keeps the board, its relay-count logic and its
    // slots busy, and always has an answer waiting on the expansion bus. No fault ends them.
    void failFrom(u64 n, const tFaults& faults)
    {
        faults_ = faults;
        failAt_ = accessCount_ + n;
    }
    // Whether a fault has reached an access.
    bool failed() const { return (faults_.readsAllOnes || faults_.staysBusy) && accessCount_ >= failAt_; }
    bool allOnes() const { return failed() && faults_.readsAllOnes; }

    const std::vector<tAccess>& accesses() const { return accesses_; }
    std::vector<tAccess> writes() const;
    std::vector<u32> readAddresses() const;
    void clearLog();
    u32 postFlushes() const { return postFlushes_; }
    u32 strayAccesses() const { return strays_; }

    tFlashChipModel& chip(u32 slot) { return chips_[slot - 1]; }
    const std::vector<tFlashCommand>& flashCommands() const { return flashCommands_; }
    u32 flashMode() const { return mode_; }
    // The n-th command from now (1: the next one) never reports done; 0 switches hanging off.
    void hangCommand(u32 n)
    {
        hangAt_ = n;
        commandsSinceHang_ = 0;
    }
    // While held, the controller ignores mode changes.
    bool holdMode = false;

    // Threads, 0 to 5.
    bool threadRunning(u32 thread) const { return threads_[thread].running; }
    const std::vector<u32>& queuedWords(u32 thread) const { return threads_[thread].queue; }
    // A stuck thread ignores its start and stop strobes.
    void setThreadStuck(u32 thread, bool stuck) { threads_[thread].stuck = stuck; }
    // Words a thread executed, in order.
    const std::vector<u32>& executedWords(u32 thread) const { return threads_[thread].executed; }
    // Called on the writer's thread after each word that reaches a thread's write port, outside the
    // bus's lock: a test holds a request there while other threads go on. Set it before the
    // threads start.
    std::function<void(u32 thread)> afterThreadWord;

    // Slots, 1 to 6.
    struct tSlotRouting {
        u32 thread = 0;
        u32 mode = 0;  // 1 host writes RAM, 2 not routed, 4 routed to the thread
        bool enabled = false;
    };
    const tSlotRouting& routing(u32 slot) const { return slots_[slot - 1]; }
    bool relayClosed(u32 slot, u32 bank, u32 relay) const;
    // The card of a slot holds a relay closed only while its coil is energised, so a release opens
    // it; the cards are latching otherwise.
    void setNonLatching(u32 slot, bool nonLatching) { nonLatching_[slot - 1] = nonLatching; }
    u32 ramWord(u32 slot, u32 index) const { return peek(ramAddress(slot, index)); }
    void setRamWord(u32 slot, u32 index, u32 value) { poke(ramAddress(slot, index), value); }
    u32 ignoredRamWrites() const { return ignoredRamWrites_; }
    static u32 ramAddress(u32 slot, u32 index) { return 0x5000 + 0x4000 * (slot - 1) + 0x1000 + 4 * index; }

    // The expansion bus. Link 0 is the first, 1 the second; a joined link reads as state 1.
    static void join(tCarrierModel& a, u32 linkA, tCarrierModel& b, u32 linkB);
    // State 0 to 3 of a link that is not joined.
    void setLinkState(u32 link, u32 state);
    // Answers that the bus holds now; a stuck bus always says that one is waiting.
    std::vector<u32>& pendingAnswers() { return answers_; }
    bool answerStuck = false;

    tFirmwareDeviceModel firmware;
    nQVVEK100::iDMAModel* dmaModel() noexcept override { return &firmware; }

    u8 read8(u32 address) noexcept override;
    u32 read32(u32 address) noexcept override;
    void write8(u32 address, u8 value) noexcept override;
    void write32(u32 address, u32 value) noexcept override;
    void atomicRun(bool entering) noexcept override { atomicDepth_ += entering ? 1 : -1; }
    void postFlush() noexcept override { ++postFlushes_; }
    void afterWrite32(u32 address, u32 value) noexcept override;

private:
    struct tRule {
        u32 writable;  // bits a write changes
        u32 strobes;  // bits a write pulses, which read back as 0
        bool readable;  // a write-only register reads as 0
    };

    const tRule* ruleAt(u32 address) const;
    bool busy() const { return failed() && faults_.staysBusy; }
    void timeOut();
    u32 load(u32 address);
    void store(u32 address, u32 value);
    void runFlashCommand(u32 word);
    void storeThread(u32 thread, u32 offset, u32 value);
    void execute(u32 thread, u32 word);
    void storeSlot(u32 slot, u32 value);
    u32 loadLinks();
    u32 loadAnswer();
    void ask();

    struct tThread {
        bool running = false;
        bool stuck = false;
        std::vector<u32> queue;
        std::vector<u32> executed;
    };
    struct tLink {
        tCarrierModel* neighbour = nullptr;
        u32 neighbourLink = 0;
    };

    std::map<u32, tRule> rules_;
    std::map<u32, u32> words_;
    std::vector<tAccess> accesses_;
    u64 accessCount_ = 0;  // never cleared with the log
    tFaults faults_;
    u64 failAt_ = 0;
    u32 postFlushes_ = 0;
    u32 strays_ = 0;
    int atomicDepth_ = 0;
    u32 counterOffset_ = 0;
    bool stopped_ = false;
    u32 stoppedAt_ = 0;

    std::array<tFlashChipModel, kSlots> chips_;
    std::vector<tFlashCommand> flashCommands_;
    u32 mode_ = kIdleMode;
    u32 done_ = 0;
    u8 data_ = 0;
    u32 hangAt_ = 0;
    u32 commandsSinceHang_ = 0;

    std::array<tThread, kThreads> threads_;
    std::array<tSlotRouting, kSlots> slots_;
    std::map<u32, bool> relays_;  // key: slot << 16 | bank << 2 | relay
    std::array<bool, kSlots> nonLatching_{};
    u32 ignoredRamWrites_ = 0;
    std::array<tLink, 2> links_;
    std::vector<u32> answers_;
};

}  // namespace nQVHost
