// A device bus whose every operation succeeds and does nothing; a test derives from it and overrides
// what it looks at.
#pragma once

#include "interfaces/iTesselBus.h"

namespace nQVTest {

using nQVTESK100::tStatus2;

// Answers each call at once from constants, keeps nothing between calls and leaves every status as
// the caller passed it. Calls may therefore come in any order, and a setting, reservation or write
// made through one method never shows up in another. The numeric answers are 0, except that the
// command FIFO reads as empty and reserving or releasing power returns 1. A test that needs a
// value to be remembered has to override both the method that stores it and the one that reads it
// back.
struct tTesselBusStub : nQVTESSEL100::iTesselBus {
    void startCommandFIFO(tStatus2&) noexcept override { }
    void stopCommandFIFO(tStatus2&) noexcept override { }
    // The time pointer is optional. When it is given, it gets 0, so the caller does not go on with
    // an unset value.
    void writeCommands(const tWords&, u64* time, tStatus2&) noexcept override
    {
        if (time != nullptr) *time = 0;
    }
    // A caller that polls until the FIFO is empty leaves its loop at the first poll.
    u32 isCommandFIFOEmpty(tStatus2&) noexcept override { return 1; }
    u32 getCommandFIFOStatus(tStatus2&) noexcept override { return 0; }
    // This and the other command makers return word 0 whatever the arguments, so a test that tells
    // commands apart must override them.
    u32 makeRelayCommand(u32, u32, u32, u32, u32, u32, tStatus2&) noexcept override { return 0; }
    u32 makeMarkerCommand(tStatus2&) noexcept override { return 0; }
    u32 makeSettleMarkerCommand(tStatus2&) noexcept override { return 0; }
    u32 makeDelayCommand(u32, tStatus2&) noexcept override { return 0; }
    u32 getCarrierSlot(u32, tStatus2&) noexcept override { return 0; }
    u32 getProductID(tStatus2&) noexcept override { return 0; }
    u32 getCardCount(tStatus2&) noexcept override { return 0; }
    nQVULM100::tGUID getCarrierGUID(tStatus2&) noexcept override { return {}; }
    u32 hasUnidentifiedCard(tStatus2&) noexcept override { return 0; }
    u32 getMaxCloseTime(tStatus2&) noexcept override { return 0; }
    void setCloseTime(u32, tStatus2&) noexcept override { }
    void setOpenTime(u32, tStatus2&) noexcept override { }
    // Both pointers are written without a null check, unlike the time in writeCommands.
    void getMaxRelayTimes(u32* close, u32* open, tStatus2&) noexcept override
    {
        *close = 0;
        *open = 0;
    }
    void acquireAnalogBus(tStatus2&) noexcept override { }
    void releaseAnalogBus(tStatus2&) noexcept override { }
    u32 queryAnalogBusLine(u32, nQVTESSEL100::tReservationMode, tStatus2&) noexcept override { return 0; }
    void reserveAnalogBusLine(u32, nQVTESSEL100::tReservationMode, tStatus2&) noexcept override { }
    void unreserveAnalogBusLine(u32, tStatus2&) noexcept override { }
    void releaseAllAnalogBusLines(tStatus2&) noexcept override { }
    u32 getAnalogBusPoolID(tStatus2&) noexcept override { return 0; }
    u32 reservePower(u32, u32, u32, tStatus2&) noexcept override { return 1; }
    u32 releasePower(u32, u32, u32, tStatus2&) noexcept override { return 1; }
    void releaseAllPower(u32, u32, tStatus2&) noexcept override { }
    void takeBackPower(u32, u32, nQVTESSEL100::tPowerBooking, u32, tStatus2&) noexcept override { }
    // The pointer is not written, so after the answer 0 its target holds what it held before.
    u32 findCardWithPowerFlag(u32*, u32, tStatus2&) noexcept override { return 0; }
    u32 getPowerFlagA(u32, u32, tStatus2&) noexcept override { return 0; }
    u32 getPowerFlagB(u32, u32, tStatus2&) noexcept override { return 0; }
    u32 getSlotPowerValue(u32, u32, tStatus2&) noexcept override { return 0; }
    u32 getCarrierPowerLimit(u32, tStatus2&) noexcept override { return 0; }
    u32 readSlotRam(u32, u32, tStatus2&) noexcept override { return 0; }
    void writeSlotRam(u32, u32, u32, tStatus2&) noexcept override { }
    void relayCountCommand(u32, tStatus2&) noexcept override { }
    void setSimulated(u32, tStatus2&) noexcept override { }
    // Stays 0 even after setSimulated(1).
    u32 isSimulated(tStatus2&) noexcept override { return 0; }
    void refresh(tStatus2&) noexcept override { }
    void initialize(u16, u32, tStatus2&) noexcept override { }
    void close(tStatus2&) noexcept override { }
};

}  // namespace nQVTest
