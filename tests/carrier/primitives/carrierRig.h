// The slot side of one carrier as its start builds it, on the carrier model: the base map, the six
// thread, slot and slot-RAM maps, a flash access, slot primitive and command FIFO for each, with
// the flash and slot locks, the carrier's power budget and capabilities, and the marshal. Cards
// are written into the model's flash chips before `start`, which initialises everything and
// identifies and activates each card that answers.
#pragma once

#include "carrier/primitives/tCommandFIFOPool.h"
#include "carrier/primitives/tSlotPrimitive.h"
#include "carrier/utility/makerIdentity.h"
#include "host/carrier/cardRecord.h"
#include "tests/support/carrierBench.h"
#include "tests/support/leakCheck.h"

#include <array>
#include <memory>

namespace nQVTest {

using namespace nQVTESSEL100;

inline constexpr u32 kRigSlots = 6;
inline constexpr u64 kRigModeTimeout = 5;  // ms

// A card of power class 1 with close time 300 and open time 100, banks 0 to 3.
inline void putCard(nQVHost::tCarrierModel& model, u32 slot, u32 productId = 0x7301)
{
    nQVHost::writeCardRecord(model.chip(slot), nQVHost::tCardRecord::wellFormed(kMakerPCIVendorID, productId));
}

class tCarrierRig {
public:
    explicit tCarrierRig(u32 simulated = 0) : simulated_(simulated)
    {
        flashLock = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
        slotLock = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
        buildCarrierCapabilities(capabilities, status);
        carrierPower.initialize(capabilities.getCarrierPowerLimit(1, status), 0, status);
        base = std::make_unique<tBaseRegisterMap>(bench.bus, status);
        for (u32 i = 0; i < kRigSlots; ++i) {
            threadMaps[i] = std::make_unique<tThreadRegisterMap>(bench.bus, threadWindowOffset(i), status);
            slotMaps[i] = std::make_unique<tSlotRegisterMap>(bench.bus, slotWindowOffset(i), status);
            ramMaps[i] = std::make_unique<tSlotRamRegisterMap>(bench.bus, slotRamWindowOffset(i), status);
        }
    }
    ~tCarrierRig()
    {
        for (auto& slot : slots) {
            tStatus2 own;
            slot.releaseAllPower(own);
        }
        // Flash accesses leave the marshal before the maps go.
        for (auto& flash : flashes) flash.reset();
        tStatus2 own;
        marshal.clear(own);
        nQVVEK100::syncClose(flashLock);
        nQVVEK100::syncClose(slotLock);
    }
    tCarrierRig(const tCarrierRig&) = delete;
    tCarrierRig& operator=(const tCarrierRig&) = delete;

    // Initialises the flash accesses, slots and FIFOs; identifies and activates every card found.
    void start(bool activate = true)
    {
        for (u32 i = 0; i < kRigSlots; ++i) {
            flashes[i] = std::make_unique<tFlashAccessPrimitive>();
            flashes[i]->initialize(
                *base, kCarrierFlashCommands, kRigModeTimeout, i + 1, &marshal, flashLock, simulated_, status);
            slots[i].initialize(slotMaps[i].get(), ramMaps[i].get(), i + 1, flashes[i].get(), slotLock, &carrierPower,
                &capabilities, simulated_, status);
            fifos[i].configure(i, threadMaps[i].get(), base.get(), simulated_, status);
            if (simulated_ != 0 || !activate) continue;
            tCardInfo card;
            if (slots[i].identifyCard(card, status) != 0) slots[i].activate(status);
        }
    }
    tSlotPrimitive& slot(u32 number) { return slots[number - 1]; }
    tFlashAccessPrimitive& flash(u32 number) { return *flashes[number - 1]; }
    nQVHost::tCarrierModel& model() { return bench.model; }

    tLeakCheck leaks;
    tCarrierBench bench;
    tStatus2 status;
    nQVVEK100::iSync* flashLock = nullptr;
    nQVVEK100::iSync* slotLock = nullptr;
    tCapabilities capabilities;
    tPowerUsageTracker carrierPower;
    nQVKOR100::tPloxMarshal marshal;
    std::unique_ptr<tBaseRegisterMap> base;
    std::array<std::unique_ptr<tThreadRegisterMap>, kRigSlots> threadMaps;
    std::array<std::unique_ptr<tSlotRegisterMap>, kRigSlots> slotMaps;
    std::array<std::unique_ptr<tSlotRamRegisterMap>, kRigSlots> ramMaps;
    std::array<std::unique_ptr<tFlashAccessPrimitive>, kRigSlots> flashes;
    std::array<tSlotPrimitive, kRigSlots> slots;
    std::array<tCommandFIFOPrimitive, kRigSlots> fifos;

private:
    u32 simulated_;
};

}  // namespace nQVTest
