// The device bus of one Tessel device (see iTesselBus). At initialisation it finds its carrier
// through the analog-bus manager by carrier id, copies the device's record from the carrier,
// borrows a command-FIFO thread from the carrier's pool and routes the slots of the device's cards
// to it; close gives all of that back and drops the device's analog-bus claims.
//
// The carrier, the thread and the slot primitives are borrowed; the device's record is copied. So
// that the carrier never deletes them under an open bus, the bus registers itself with the carrier
// while it holds them; a carrier that stops, or removes the device, closes the bus first, which then
// refuses everything.
//
// One device driver owns the bus and calls it, with the device's primitives, on one thread at a
// time; what the bus shares with other devices is locked where it lives. The carrier's close comes
// from the carrier's thread: every request holds the bus's remove lock from its first check to its
// answer, and the close refuses new requests (-225400) and waits for those inside to leave before it
// takes anything back. A bus that leaves while the carrier closes it waits for that close to end.
#pragma once

#include "carrier/analogBus/tAnalogBussesManager.h"
#include "carrier/primitives/tCommandFIFOPrimitive.h"
#include "carrier/utility/tDeviceInfo.h"
#include "interfaces/iTesselBus.h"
#include "interfaces/iTesselCarrierServices.h"
#include "platform/kernel/sync.h"

namespace nQVTESSEL100 {

class tTesselBus final : public iTesselBus, public iCarrierBorrower {
public:
    // An initialised bus, or null: a bus that failed to initialise is closed and deleted.
    static iTesselBus* create(u16 carrierId, u32 deviceId, tStatus2& status) noexcept;

    tTesselBus() noexcept = default;
    ~tTesselBus() override;
    tTesselBus(const tTesselBus&) = delete;
    tTesselBus& operator=(const tTesselBus&) = delete;

    void startCommandFIFO(tStatus2& status) noexcept override;
    void stopCommandFIFO(tStatus2& status) noexcept override;
    void writeCommands(const tWords& words, u64* executionTime, tStatus2& status) noexcept override;
    u32 isCommandFIFOEmpty(tStatus2& status) noexcept override;
    u32 getCommandFIFOStatus(tStatus2& status) noexcept override;
    u32 makeRelayCommand(
        u32 card, u32 bank, u32 action0, u32 action1, u32 action2, u32 action3, tStatus2& status) noexcept override;
    u32 makeMarkerCommand(tStatus2& status) noexcept override;
    u32 makeSettleMarkerCommand(tStatus2& status) noexcept override;
    u32 makeDelayCommand(u32 time, tStatus2& status) noexcept override;

    u32 getCarrierSlot(u32 card, tStatus2& status) noexcept override;
    u32 getProductID(tStatus2& status) noexcept override;
    u32 getCardCount(tStatus2& status) noexcept override;
    nQVULM100::tGUID getCarrierGUID(tStatus2& status) noexcept override;
    u32 hasUnidentifiedCard(tStatus2& status) noexcept override;

    u32 getMaxCloseTime(tStatus2& status) noexcept override;
    void setCloseTime(u32 time, tStatus2& status) noexcept override;
    void setOpenTime(u32 time, tStatus2& status) noexcept override;
    void getMaxRelayTimes(u32* closeTime, u32* openTime, tStatus2& status) noexcept override;

    void acquireAnalogBus(tStatus2& status) noexcept override;
    void releaseAnalogBus(tStatus2& status) noexcept override;
    u32 queryAnalogBusLine(u32 line, tReservationMode mode, tStatus2& status) noexcept override;
    void reserveAnalogBusLine(u32 line, tReservationMode mode, tStatus2& status) noexcept override;
    void unreserveAnalogBusLine(u32 line, tStatus2& status) noexcept override;
    void releaseAllAnalogBusLines(tStatus2& status) noexcept override;
    u32 getAnalogBusPoolID(tStatus2& status) noexcept override;

    u32 reservePower(u32 card, u32 supply, u32 amount, tStatus2& status) noexcept override;
    u32 releasePower(u32 card, u32 supply, u32 amount, tStatus2& status) noexcept override;
    void releaseAllPower(u32 card, u32 supply, tStatus2& status) noexcept override;
    void takeBackPower(u32 card, u32 supply, tPowerBooking booking, u32 amount, tStatus2& status) noexcept override;
    u32 findCardWithPowerFlag(u32* card, u32 supply, tStatus2& status) noexcept override;
    u32 getPowerFlagA(u32 card, u32 supply, tStatus2& status) noexcept override;
    u32 getPowerFlagB(u32 card, u32 supply, tStatus2& status) noexcept override;
    u32 getSlotPowerValue(u32 card, u32 supply, tStatus2& status) noexcept override;
    u32 getCarrierPowerLimit(u32 supply, tStatus2& status) noexcept override;

    u32 readSlotRam(u32 card, u32 address, tStatus2& status) noexcept override;
    void writeSlotRam(u32 card, u32 address, u32 value, tStatus2& status) noexcept override;
    void relayCountCommand(u32 command, tStatus2& status) noexcept override;

    void setSimulated(u32 simulated, tStatus2& status) noexcept override;
    u32 isSimulated(tStatus2& status) noexcept override;
    void refresh(tStatus2& status) noexcept override;

    void initialize(u16 carrierId, u32 deviceId, tStatus2& status) noexcept override;
    void close(tStatus2& status) noexcept override;

    // The carrier takes back what the bus borrowed; it has forgotten the bus already.
    void closeForCarrier(tStatus2& status) noexcept override;

private:
    // A request inside the bus, from its first check to its answer; one that comes after the
    // carrier's close is refused with -225400.
    class tEntry {
    public:
        tEntry(tTesselBus& bus, tStatus2& status) noexcept;
        ~tEntry();
        tEntry(const tEntry&) = delete;
        tEntry& operator=(const tEntry&) = delete;

    private:
        tTesselBus& bus_;
        bool entered_ = false;
    };

    bool ready(tStatus2& status) const noexcept;
    // The slot primitive of card n (1-based), or null with -225400.
    tSlotPrimitive* card(u32 n, tStatus2& status) const noexcept;
    tSlotPrimitive* card(u32 n, u32 supply, tStatus2& status) const noexcept;
    bool supplyIsValid(u32 supply, tStatus2& status) const noexcept;
    const tOwner& owner() const noexcept { return device_.guid.get(); }
    void takeBack(tStatus2& status) noexcept;
    // Takes the bus off the carrier's list, giving back what it borrowed first when asked. When the
    // carrier has taken the bus up to close it already, this waits until that close has ended.
    void leaveCarrier(bool giveBack, tStatus2& status) noexcept;

    u32 initialized_ = 0;
    u32 simulated_ = 0;
    iTesselCarrierServices* carrier_ = nullptr;
    u16 carrierId_ = 0;
    u32 deviceId_ = tDeviceInfo::kNoDeviceId;
    tDeviceInfo device_;
    tSlotList cards_;
    tCommandFIFOPrimitive* fifo_ = nullptr;
    tAnalogBussesManager* manager_ = nullptr;
    u32 registered_ = 0;  // the bus has registered with the carrier and not left; the device's thread only
    u32 threadWanted_ = 0;  // the device's primitives want the thread to run
    nKernel::tRemoveLock requests_;
    nKernel::tEvent carrierClosed_;  // set when the carrier's close has ended
};

}  // namespace nQVTESSEL100
