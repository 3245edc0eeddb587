// The software side of one of the carrier's six command-FIFO threads. A thread takes 32-bit command
// words from its FIFO and drives the relays of the cards whose slots are routed to it. This class
// defines the words, builds relay and delay words, loads words into the FIFO, starts and stops the
// thread, and accounts the time that each loaded word takes.
//
// Words: bits 26 to 28 tell the kind, bits 29 to 31 are 0.
//   relay word     bit 26 | (slot - 1) << 20 | bank << 8 | four 2-bit relay actions from bit 0
//   marker         0x08000000
//   settle marker  0x0C000000: the thread waits for the relays driven since the last one
//   delay          0x10000000 | tenths of microseconds in bits 0-23
//
// The carrier owns the primitive and its maps; a device bus borrows the primitive from the
// carrier's pool, attaches its cards' slots and sends every word of its device through it. The
// slots are borrowed too. No lock: one bus holds the primitive at a time.
#pragma once

#include "carrier/registerMaps/tBaseRegisterMap.h"
#include "carrier/registerMaps/tThreadRegisterMap.h"
#include "interfaces/iTesselBus.h"
#include "lib/registers/tHardwareFieldWait.h"
#include "lib/registers/tHardwareTimerTimebase.h"
#include "platform/vek/tVector.h"

namespace nQVTESSEL100 {

class tSlotPrimitive;

using tSlotList = nQVVEK100::tVector<tSlotPrimitive*>;
using tWordList = nQVVEK100::tVector<u32>;

namespace nCommandWord {
inline constexpr u32 kRelay = 1u << 26;
inline constexpr u32 kMarker = 0x08000000;
inline constexpr u32 kSettleMarker = 0x0C000000;
inline constexpr u32 kDelay = 1u << 28;
inline constexpr u32 kDelayBits = 0xFFFFFF;
inline constexpr u32 kSlotShift = 20;
inline constexpr u32 kBankShift = 8;
inline constexpr u32 kDelayScale = 10;  // the hardware counts tenths of a microsecond
}  // namespace nCommandWord

class tCommandFIFOPrimitive : public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kUnconfigured = 0xFFFFFFFF;
    static constexpr u32 kFIFOEntries = 512;

    tCommandFIFOPrimitive() noexcept = default;
    virtual ~tCommandFIFOPrimitive() = default;
    tCommandFIFOPrimitive(const tCommandFIFOPrimitive&) = delete;
    tCommandFIFOPrimitive& operator=(const tCommandFIFOPrimitive&) = delete;

    // Refused while slots are attached. A simulated primitive writes no word to the FIFO.
    virtual void configure(u32 threadIndex, tThreadRegisterMap* threadMap, tBaseRegisterMap* baseMap, u32 simulated,
        tStatus2& status) noexcept;
    // Routes each slot to this thread and arms the waits. A slot that fails leaves none attached.
    virtual void attachSlots(const tSlotList& slots, tStatus2& status) noexcept;
    // Routes every attached slot away, also after a failure, and disarms the waits.
    virtual void detachSlots(tStatus2& status) noexcept;
    virtual void start(tStatus2& status) noexcept;
    // Stops the thread and waits until it is idle.
    virtual void stop(tStatus2& status) noexcept;
    // Loads every word and adds their time, in microseconds, to *executionTime.
    virtual void writeCommands(const tWordList& words, u64* executionTime, tStatus2& status) noexcept;
    virtual u32 isEmpty(tStatus2& status) noexcept;
    virtual u32 isBusy(tStatus2& status) noexcept;
    virtual u32 isRunning(tStatus2& status) noexcept;
    // Loads as many words as the FIFO has room for; gives how many, and moves the cursor past them.
    virtual u64 writeWords(
        u64 count, const u32*& cursor, u32 closeTime, u32 openTime, u64* executionTime, tStatus2& status) noexcept;

    // Stops the thread when it runs, so that it goes back to the pool idle.
    void stopIfRunning(tStatus2& status) noexcept;

    // Card number 1 to the number of attached slots, in their order. 0xFFFFFFFF on an error.
    u32 makeRelayCommand(
        u32 card, u32 bank, u32 action0, u32 action1, u32 action2, u32 action3, tStatus2& status) noexcept;
    // Microseconds; a delay beyond kLongestDelayWord is refused, and its word still given.
    u32 makeDelayCommand(u32 time, tStatus2& status) noexcept;
    u32 getThreadIndex(tStatus2& status) noexcept;
    // The largest times programmed into the attached slots.
    u32 getMaxCloseTime(tStatus2& status) noexcept;
    u32 getMaxOpenTime(tStatus2& status) noexcept;
    u32 readThreadStatusFlag(tStatus2& status) noexcept;
    // The time one word takes; a relay word leaves its relays' time pending until a settle marker.
    u64 getWordTime(u32 closeTime, u32 openTime, const u32* word, tStatus2& status) noexcept;

    // kUnconfigured before configure.
    u32 threadIndex() const noexcept { return threadIndex_; }
    u64 pendingRelayTime() const noexcept { return pendingRelayTime_; }
    u64 attachedSlotCount() const noexcept { return slots_.size(); }

private:
    using tWait = nQVKOR100::tHardwareFieldWait<tThreadRegisterMap, nQVKOR100::tHardwareTimeoutTimer>;

    bool configured(tStatus2& status) const noexcept;
    bool hasSlots(tStatus2& status) const noexcept;
    template <class Time> u32 largestTime(Time&& time, tStatus2& status) noexcept;
    void armWaits(u32 delay, tStatus2& status) noexcept;
    void undoAttach(const tSlotList& slots, u64 attached, tStatus2& status) noexcept;

    u32 threadIndex_ = kUnconfigured;
    tThreadRegisterMap* threadMap_ = nullptr;
    tBaseRegisterMap* baseMap_ = nullptr;
    u32 simulated_ = 0;
    nQVKOR100::tHardwareTimeoutTimer timer_;
    tWait idleWait_;
    tWait spaceWait_;
    u64 pendingRelayTime_ = 0;
    tSlotList slots_;
};

}  // namespace nQVTESSEL100
