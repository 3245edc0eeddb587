// The device bus of a Tessel device: everything its driver, command, primitives and analog-bus
// reservation do with the carrier goes through it. The bus binds one device to its carrier: it
// holds the device's record, a command-FIFO thread lent by the carrier and the slot primitives of
// the device's cards. It adds the device's carrier id and GUID to each analog-bus call, so the
// owner of every analog-bus claim is the device.
//
// Every operation takes the status last and does nothing, answering its error value, when the
// status already holds an error. All but initialize and close refuse a bus that is not initialised
// (-225400). Cards are numbered from 1 in ascending slot order; a card number outside the device's
// cards, and a supply other than 0, are -225400. On a simulated device nothing touches the hardware.
// Times are microseconds.
#pragma once

#include "interfaces/iAnalogBusReservation.h"
#include "platform/ulm/tGUID.h"
#include "platform/vek/tVector.h"

namespace nQVTESSEL100 {

using nQVKOR100::tReservationMode;

// The 2-bit action of one relay in a relay word.
enum class tRelayAction : u32 { kRelease = 0, kClose = 1, kOpen = 2, kNoChange = 3 };

// A relay number of a Tessel device: bits 0-1 the relay in its bank, 2-9 the bank on the card,
// 10-14 the card minus 1. A number with a bit above them names no relay of any card.
namespace nTesselRelay {
inline constexpr u32 kHighest = 0x7FFF;
constexpr bool fits(u32 relay) noexcept { return relay <= kHighest; }
constexpr u32 cardOf(u32 relay) noexcept { return (relay >> 10) + 1; }
constexpr u32 bankOnCardOf(u32 relay) noexcept { return relay >> 2 & 0xFF; }
// The relay's place on its card, bank times four plus its index in the bank.
constexpr u32 placeOnCardOf(u32 relay) noexcept { return relay & 0x3FF; }
}  // namespace nTesselRelay

// What a call booked on a card's power and now takes back.
enum class tPowerBooking : u32 { kReserved, kReleased };

// The longest delay that one delay word holds: the hardware counts tenths of a microsecond in 24 bits.
inline constexpr u32 kLongestDelayWord = 0xFFFFFF / 10;

class iTesselBus : public nQVVEK100::tKernelObject {
public:
    using tWords = nQVVEK100::tVector<u32>;

    virtual ~iTesselBus() = default;

    // The command FIFO and its words.
    virtual void startCommandFIFO(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void stopCommandFIFO(nQVTESK100::tStatus2& status) noexcept = 0;
    // Loads the words into the device's thread; *executionTime becomes the time they take (0 when
    // simulated).
    virtual void writeCommands(const tWords& words, u64* executionTime, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 isCommandFIFOEmpty(nQVTESK100::tStatus2& status) noexcept = 0;
    // The thread's busy bit.
    virtual u32 getCommandFIFOStatus(nQVTESK100::tStatus2& status) noexcept = 0;
    // Each action is the 2-bit code of one relay of the bank: 0 release, 1 set coil, 2 reset coil,
    // 3 no change. 0xFFFFFFFF on an error.
    virtual u32 makeRelayCommand(u32 card, u32 bank, u32 action0, u32 action1, u32 action2, u32 action3,
        nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 makeMarkerCommand(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 makeSettleMarkerCommand(nQVTESK100::tStatus2& status) noexcept = 0;
    // A delay beyond what one word holds is refused, and its word still given.
    virtual u32 makeDelayCommand(u32 time, nQVTESK100::tStatus2& status) noexcept = 0;

    // The device and its cards.
    virtual u32 getCarrierSlot(u32 card, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 getProductID(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 getCardCount(nQVTESK100::tStatus2& status) noexcept = 0;
    // The null GUID when the carrier has none or on an error.
    virtual nQVULM100::tGUID getCarrierGUID(nQVTESK100::tStatus2& status) noexcept = 0;
    // 1 when an active card of the carrier, of any device, is unidentified.
    virtual u32 hasUnidentifiedCard(nQVTESK100::tStatus2& status) noexcept = 0;

    // Relay timing.
    // The largest close time programmed into the device's slots.
    virtual u32 getMaxCloseTime(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setCloseTime(u32 time, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setOpenTime(u32 time, nQVTESK100::tStatus2& status) noexcept = 0;
    // The largest times of the cards' identification records; both 0xFFFFFFFF after an error.
    virtual void getMaxRelayTimes(u32* closeTime, u32* openTime, nQVTESK100::tStatus2& status) noexcept = 0;

    // The analog bus shared with the linked carriers.
    // Waits until the device holds the session of its carrier's analog-bus pool, and gives it back.
    virtual void acquireAnalogBus(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void releaseAnalogBus(nQVTESK100::tStatus2& status) noexcept = 0;
    // A tLineConflict value; 0xFFFFFFFF on an error.
    virtual u32 queryAnalogBusLine(u32 line, tReservationMode mode, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void reserveAnalogBusLine(u32 line, tReservationMode mode, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void unreserveAnalogBusLine(u32 line, nQVTESK100::tStatus2& status) noexcept = 0;
    // Drops every claim of the device on every line of the pool.
    virtual void releaseAllAnalogBusLines(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 getAnalogBusPoolID(nQVTESK100::tStatus2& status) noexcept = 0;

    // Power on the budgets of the card's slot and of the carrier. A refusal is no error: the answer
    // is 0 and the slot's fault flags tell which budget refused.
    virtual u32 reservePower(u32 card, u32 supply, u32 amount, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 releasePower(u32 card, u32 supply, u32 amount, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void releaseAllPower(u32 card, u32 supply, nQVTESK100::tStatus2& status) noexcept = 0;
    // Puts back a booking of a call that was refused or failed. The fault flags keep what the
    // refusal set, so that it can still be named.
    virtual void takeBackPower(
        u32 card, u32 supply, tPowerBooking booking, u32 amount, nQVTESK100::tStatus2& status) noexcept = 0;
    // The first card whose slot reports a fault flag goes to *card, and the answer is 1; 0 when none
    // does. 1 on an error.
    virtual u32 findCardWithPowerFlag(u32* card, u32 supply, nQVTESK100::tStatus2& status) noexcept = 0;
    // The carrier's budget refused (A) or the slot's own (B); 1 on an error.
    virtual u32 getPowerFlagA(u32 card, u32 supply, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 getPowerFlagB(u32 card, u32 supply, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 getSlotPowerValue(u32 card, u32 supply, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 getCarrierPowerLimit(u32 supply, nQVTESK100::tStatus2& status) noexcept = 0;

    // Slot RAM, where the cards count their relays, and the carrier's relay-count commands 0 to 2.
    virtual u32 readSlotRam(u32 card, u32 address, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void writeSlotRam(u32 card, u32 address, u32 value, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void relayCountCommand(u32 command, nQVTESK100::tStatus2& status) noexcept = 0;

    // Simulation. A device whose first card is simulated cannot leave it (-200856).
    virtual void setSimulated(u32 simulated, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 isSimulated(nQVTESK100::tStatus2& status) noexcept = 0;
    // Checks the cards, reads the relay counts and revalidates the analog-bus pool.
    virtual void refresh(nQVTESK100::tStatus2& status) noexcept = 0;

    // A second initialize of an initialised bus: -225400.
    virtual void initialize(u16 carrierId, u32 deviceId, nQVTESK100::tStatus2& status) noexcept = 0;
    // Gives back everything the bus took; nothing at all on a status that holds an error.
    virtual void close(nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVTESSEL100
