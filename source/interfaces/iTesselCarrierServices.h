// What the rest of the carrier code may ask of a carrier. The analog-bus manager keeps every started
// carrier under this interface, and a device bus finds its carrier through the manager by carrier
// id. The carrier driver is the one implementation; the interface sits at the head of the carrier
// object.
//
// Every operation takes the status last and does nothing when it holds an error. All but the first
// four need a started carrier (-225400); those that take a slot refuse slot 0, a slot above the
// carrier's slots and a slot without its primitive (-225426).
//
// A device bus borrows the carrier's objects: a command FIFO, slot primitives and, through them,
// the carrier's maps. It registers itself while it holds them, so that the carrier can close it
// before a stop or the removal of its device deletes what it points at.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVTESSEL100 {

class tCarrierInfo;
class tCommandFIFOPrimitive;
class tDeviceInfo;
class tSlotPrimitive;

// A device bus as its carrier sees it.
class iCarrierBorrower {
public:
    virtual ~iCarrierBorrower() = default;
    // The carrier is about to delete what the bus borrowed: the bus refuses new requests, waits for
    // those inside it to leave, gives back what it borrowed and stays closed. The carrier has
    // already forgotten the bus, and touches it no more once this returns.
    virtual void closeForCarrier(nQVTESK100::tStatus2& status) noexcept = 0;
};

class iTesselCarrierServices : public nQVVEK100::tKernelObject {
public:
    virtual ~iTesselCarrierServices() = default;

    // The record of a device on the carrier, valid until the device is removed; -225402 for an id
    // that is not there.
    virtual tDeviceInfo* getDeviceInfo(u32 deviceId, nQVTESK100::tStatus2& status) noexcept = 0;
    // A copy of the record, taken under the carrier's lock: what a device bus on a thread of its own
    // reads while the carrier may add or remove devices.
    virtual void copyDeviceInfo(u32 deviceId, tDeviceInfo& into, nQVTESK100::tStatus2& status) noexcept = 0;
    // The carrier's own record, also before the carrier is initialised; never null.
    virtual tCarrierInfo* getCarrierInfo() noexcept = 0;
    // A thread lent from the carrier's pool; null with -235416 when every one is lent.
    virtual tCommandFIFOPrimitive* acquireCommandFIFO(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void releaseCommandFIFO(tCommandFIFOPrimitive* fifo, nQVTESK100::tStatus2& status) noexcept = 0;

    virtual tSlotPrimitive* getSlotPrimitive(u32 slot, nQVTESK100::tStatus2& status) noexcept = 0;
    // Strobe the slot's bit of base register 0x60 or 0x64.
    virtual void pulseSlotBit60(u32 slot, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void pulseSlotBit64(u32 slot, nQVTESK100::tStatus2& status) noexcept = 0;
    // The relay-count commands need cards that are enumerated and not deactivated.
    virtual void relayCountCommand0(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void relayCountCommand1(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void relayCountCommand2(nQVTESK100::tStatus2& status) noexcept = 0;
    // -201406 while the carrier reports its counts pending; else the outcome of the last count.
    virtual void readRelayCounts(nQVTESK100::tStatus2& status) noexcept = 0;
    // Checks that the expansion-bus links are still as they were read at start.
    virtual void refreshExpansionBus(nQVTESK100::tStatus2& status) noexcept = 0;
    // The carrier's power limit; 0xFFFFFFFF on an error.
    virtual u32 getPowerLimit(nQVTESK100::tStatus2& status) noexcept = 0;
    // 1 when an active card has no known power class.
    virtual u32 hasUnidentifiedCard(nQVTESK100::tStatus2& status) noexcept = 0;

    // A bus that borrows the carrier's objects for the device; -225402 for a device that is not on
    // the carrier, -225400 while a stop closes the buses. The carrier forgets the bus when it takes
    // it up to close it, or when the bus leaves.
    virtual void registerBorrower(u32 deviceId, iCarrierBorrower& bus, nQVTESK100::tStatus2& status) noexcept = 0;
    // 1 when the bus was still on the list; 0 when the carrier has taken it up to close it (or never
    // knew it), and so will call closeForCarrier, or has.
    virtual u32 unregisterBorrower(iCarrierBorrower& bus) noexcept = 0;
};

}  // namespace nQVTESSEL100
