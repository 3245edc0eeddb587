// The driver of one card slot of a carrier. It identifies the card from the identification record
// in the slot's flash (on a simulated carrier the card is given from outside), activates the slot
// with the card's timing and identity values and its power budget, routes the slot's command input
// to a command-FIFO thread or away from it, reserves power on its own budget and the carrier's
// together, reads and writes the slot RAM, and checks that the card has not changed.
//
// The carrier owns the maps, the flash access, the slot lock, its power budget and the
// capabilities; the slot primitive borrows them. Only the power operations take a lock: the slot
// lock, one for all slots of a carrier, so that reservations against the carrier's budget are
// serialised. Writes go through the register shadows and are flushed unforced, so a value that is
// already in a shadow is not written again, except where said.
#pragma once

#include "carrier/primitives/tCardEnumerationData.h"
#include "carrier/primitives/tPowerUsageTracker.h"
#include "carrier/registerMaps/tSlotRamRegisterMap.h"
#include "carrier/registerMaps/tSlotRegisterMap.h"
#include "interfaces/iTesselBus.h"

namespace nQVTESSEL100 {

class tCommandFIFOPrimitive;

inline constexpr u32 kSlotRamWords = 1024;

class tSlotPrimitive : public nQVVEK100::tKernelObject {
public:
    // The routing modes of slot register 0x00 bits 8-10.
    enum class tRouting : u32 { kHostWritesRam = 1, kNotRouted = 2, kToThread = 4 };

    tSlotPrimitive() noexcept = default;
    virtual ~tSlotPrimitive() = default;
    tSlotPrimitive(const tSlotPrimitive&) = delete;
    tSlotPrimitive& operator=(const tSlotPrimitive&) = delete;

    // Slot 1 to 6. A second call rebinds.
    virtual void initialize(tSlotRegisterMap* slotMap, tSlotRamRegisterMap* ramMap, u32 slot,
        tFlashAccessPrimitive* flash, iSync* slotLock, tPowerUsageTracker* carrierTracker,
        const tCapabilities* capabilities, u32 simulated, tStatus2& status) noexcept;

    // The card of a real carrier, from its record in the flash caches: the flash's present flag,
    // and the card in `card` when there is one.
    u32 identifyCard(tCardInfo& card, tStatus2& status) noexcept;
    void setSimulatedCard(const tCardInfo& card, tStatus2& status) noexcept;
    void clearSimulatedCard(tStatus2& status) noexcept;

    void activate(tStatus2& status) noexcept;
    // Inactive in every case; no disable strobe when the budget still holds power (-225435).
    void deactivate(tStatus2& status) noexcept;
    u32 isActive(tStatus2& status) noexcept;

    void attachCommandFIFO(tCommandFIFOPrimitive& fifo, tStatus2& status) noexcept;
    void detachCommandFIFO(tStatus2& status) noexcept;

    u32 getSlot(tStatus2& status) const noexcept;
    // The card's highest bank index; 0xFF when the card has no values.
    u32 getMaxRelayIndex(tStatus2& status) noexcept;
    u32 getCloseTime(tStatus2& status) noexcept;
    u32 getOpenTime(tStatus2& status) noexcept;
    // Times in microseconds; the slot registers hold tenths of them.
    void setCloseTime(u32 time, tStatus2& status) noexcept;
    void setOpenTime(u32 time, tStatus2& status) noexcept;
    void applyCardTimes(tStatus2& status) noexcept;

    // A refusal is no error: the result is 0 and the fault flags say which budget refused. They
    // stay set, and refuse every later reservation, until a release clears them.
    u32 reservePower(u32 amount, tStatus2& status) noexcept;
    u32 releasePower(u32 amount, tStatus2& status) noexcept;
    void releaseAllPower(tStatus2& status) noexcept;
    // Both budgets take the booking back together or not at all (-225400); the fault flags stay. A
    // release comes back whatever the limits say now: its relays still draw the power.
    void takeBackPower(tPowerBooking booking, u32 amount, tStatus2& status) noexcept;
    u32 getSlotPowerFault(tStatus2& status) noexcept;
    u32 getCarrierPowerFault(tStatus2& status) noexcept;
    u32 getPowerLimit(tStatus2& status) noexcept;
    u32 getPowerUsage(tStatus2& status) noexcept;
    u32 getPowerBase(tStatus2& status) noexcept;

    u32 readSlotRam(u32 index, tStatus2& status) noexcept;
    // Routes the slot to the host for the write and back to its thread, whatever the write did.
    void writeSlotRam(u32 index, u32 value, tStatus2& status) noexcept;

    void verifyCard(tStatus2& status) noexcept;
    u32 getSlotStatusFlag(tStatus2& status) noexcept;
    u32 getCommandFIFOStatusFlag(tStatus2& status) noexcept;
    u32 getPowerClass(tStatus2& status) noexcept;
    u8 getCardRevision(tStatus2& status) noexcept;

    const tCardInfo& cardInfo() const noexcept { return card_; }
    // The values of the card's identification record, its relay times among them.
    const tCardEnumerationData& cardRecord() const noexcept { return enumeration_; }
    tCommandFIFOPrimitive* commandFIFO() const noexcept { return fifo_; }

private:
    bool initialised(tStatus2& status) const noexcept;
    bool hasCardFlash(tStatus2& status) const noexcept;
    bool isActiveNow(tStatus2& status) const noexcept;
    void strobe(bool enable, tStatus2& status) noexcept;
    void route(tRouting mode, u32 thread, tStatus2& status) noexcept;
    static bool fitsRegister(u32 time, tStatus2& status) noexcept;
    void writeTime(u32 registerIndex, u32 time, tStatus2& status) noexcept;
    void setAndFlush(u32 registerIndex, u32 low, u32 width, u32 value, tStatus2& status) noexcept;
    u32 unroutedThread() const noexcept { return slotCount_ - 1; }
    template <class Read> u32 readUnderLock(Read&& read, u32 onError, tStatus2& status) noexcept;

    tSlotRegisterMap* slotMap_ = nullptr;
    tSlotRamRegisterMap* ramMap_ = nullptr;
    u32 slot_ = 0;
    u32 slotCount_ = 0xFFFFFFFF;
    tFlashAccessPrimitive* flash_ = nullptr;
    tCommandFIFOPrimitive* fifo_ = nullptr;
    u32 active_ = 0;
    u32 simulated_ = 0;
    u32 initialized_ = 0;
    tPowerUsageTracker* carrierTracker_ = nullptr;
    const tCapabilities* capabilities_ = nullptr;
    tPowerUsageTracker tracker_;
    iSync* slotLock_ = nullptr;
    u32 slotPowerFault_ = 0;
    u32 carrierPowerFault_ = 0;
    tCardInfo card_;
    tCardEnumerationData enumeration_;
    u32 closeTime_ = 0xFFFFFFFF;
    u32 openTime_ = 0xFFFFFFFF;
};

}  // namespace nQVTESSEL100
