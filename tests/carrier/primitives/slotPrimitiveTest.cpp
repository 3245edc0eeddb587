// A card slot on the carrier model: what activation writes, power reserved against the slot's and
// the carrier's budgets, routing to a thread, slot-RAM writes and the card check.
#include "tests/carrier/primitives/carrierRig.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using nQVTest::putCard;
using nQVTest::tCarrierRig;

constexpr u32 kSlot = 3;
// Each slot has 0x4000 bytes of registers, so slot 3 starts at 0xC000.
constexpr u32 kBlock = 0x4000 * kSlot;  // slot 3's registers
// Read in the slot's first register. While it is set, the slot refuses to be routed elsewhere.
constexpr u32 kBusyBit = 1u << 15;

template <class F> i32 codeOf(F&& operation)
{
    tStatus2 status;
    operation(status);
    return status.getCode();
}

// Offsets count from the start of the slot's block. The defaulted comparison lets whole lists be
// compared, order included, and the order of the writes is what most lists below are about.
struct tSlotWrite {
    u32 offset, value;
    bool operator==(const tSlotWrite&) const = default;
};

std::vector<tSlotWrite> slotWrites(const nQVHost::tCarrierModel& model)
{
    std::vector<tSlotWrite> writes;
    // Keeps 0xC000 to 0xCFFF, in the order written. Writes to other slots or to carrier-wide
    // registers do not disturb the expected lists.
    for (const auto& access : model.writes())
        if (access.address >= kBlock && access.address < kBlock + 0x1000)
            writes.push_back({access.address - kBlock, access.value});
    return writes;
}

class Slot : public ::testing::Test {
protected:
    Slot()
    {
        // The card must be in the model before identifyCard looks for it; the 1 it returns says
        // that a card was found.
        putCard(rig.model(), kSlot, 0x12345);
        rig.start(false);
        card = {};
        EXPECT_EQ(slot().identifyCard(card, rig.status), 1u);
    }
    tSlotPrimitive& slot() { return rig.slot(kSlot); }
    void attach()
    {
        slot().attachCommandFIFO(rig.fifos[4], rig.status);
        // A failed ASSERT leaves this helper and not the test that called it, so a test goes on
        // after a failed attach.
        ASSERT_EQ(rig.status.getCode(), 0);
    }

    tCarrierRig rig;
    tCardInfo card;
};

TEST_F(Slot, ActivationWritesTheCardsValuesThenTheEnableStrobe)
{
    EXPECT_EQ(card.productID, 0x12345u);
    rig.model().clearLog();
    slot().activate(rig.status);
    EXPECT_EQ(rig.status.getCode(), 0);
    // The values go out first and the strobe last: bit 11 of the control register at offset 0 is
    // raised and taken back once everything is in place. The times are in tenths, so 3000 is a
    // close time of 300 and 1000 an open time of 100. Of product 0x12345 the low 16 bits are
    // written, 0x2345.
    EXPECT_EQ(slotWrites(rig.model()),
        (std::vector<tSlotWrite>{{0x04, 3000}, {0x08, 1000}, {0x0C, 1}, {0x14, 0x2345}, {0x10, kMakerPCIVendorID},
            {0x18, 0x00C0FFEE}, {0x1C, 3}, {0x20, 1}, {0x24, 1}, {0x00, 1u << 11}, {0x00, 0}}));
    EXPECT_TRUE(rig.model().routing(kSlot).enabled);
    EXPECT_EQ(slot().getPowerLimit(rig.status), 8800u);
    EXPECT_EQ(slot().getPowerBase(rig.status), 0u);
    EXPECT_EQ(slot().isActive(rig.status), 1u);
    // An active slot refuses a second activation; it must be deactivated first.
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().activate(s); }), kStatusCarrierRefused);
}

TEST_F(Slot, PowerFaultsBlockReservationsUntilARelease)
{
    slot().activate(rig.status);
    // The refusal is given as a 0 and a stored fault, not as an error in the status, which is
    // still 0 at the end of this part.
    EXPECT_EQ(slot().reservePower(8801, rig.status), 0u) << "over the slot's limit";
    EXPECT_EQ(slot().getSlotPowerFault(rig.status), 1u);
    EXPECT_EQ(slot().getCarrierPowerFault(rig.status), 0u);
    // One unit would fit into both budgets. It is refused because of the stored fault alone, and
    // neither budget is charged.
    EXPECT_EQ(slot().reservePower(1, rig.status), 0u) << "a fault refuses everything";
    EXPECT_EQ(slot().getPowerUsage(rig.status), 0u);
    EXPECT_EQ(rig.carrierPower.getUsage(rig.status), 0u);

    // Releasing clears the fault even though nothing was reserved, and reservations work again.
    slot().releaseAllPower(rig.status);
    EXPECT_EQ(slot().getSlotPowerFault(rig.status), 0u);
    EXPECT_EQ(slot().reservePower(500, rig.status), 1u);
    EXPECT_EQ(rig.carrierPower.getUsage(rig.status), 500u);
    // Giving back more than is held sets the same fault as asking for too much. A release that
    // fits clears it again and lowers both budgets, 500 - 200 = 300.
    EXPECT_EQ(slot().releasePower(501, rig.status), 0u);
    EXPECT_EQ(slot().getSlotPowerFault(rig.status), 1u);
    EXPECT_EQ(slot().getPowerUsage(rig.status), 500u) << "both budgets keep their use";
    EXPECT_EQ(rig.carrierPower.getUsage(rig.status), 500u);
    EXPECT_EQ(slot().releasePower(200, rig.status), 1u);
    EXPECT_EQ(slot().getSlotPowerFault(rig.status), 0u);
    EXPECT_EQ(rig.carrierPower.getUsage(rig.status), 300u);
    EXPECT_EQ(rig.status.getCode(), 0);

    // The carrier's budget refuses what the slot's would grant.
    rig.carrierPower.setLimit(400, rig.status);
    // The carrier has 300 in use, so 300 + 200 = 500 passes its 400, while the slot's 8800 would
    // allow it. The fault is stored for the budget that refused, and the other stays clear.
    EXPECT_EQ(slot().reservePower(200, rig.status), 0u);
    EXPECT_EQ(slot().getCarrierPowerFault(rig.status), 1u);
    EXPECT_EQ(slot().getSlotPowerFault(rig.status), 0u);
    EXPECT_EQ(rig.status.getCode(), 0);
}

TEST_F(Slot, DeactivatingWithPowerReservedSendsNoStrobe)
{
    slot().activate(rig.status);
    slot().reservePower(10, rig.status);
    rig.model().clearLog();
    // The refused deactivation still leaves the slot marked inactive, although the hardware got no
    // disable strobe. Code that asks isActive afterwards sees 0.
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().deactivate(s); }), kStatusPowerStillReserved);
    EXPECT_TRUE(slotWrites(rig.model()).empty());
    EXPECT_EQ(slot().isActive(rig.status), 0u);
    // The budget was never taken down, so a new activation writes the registers and then fails.
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().activate(s); }), kStatusCarrierRefused);
    EXPECT_FALSE(slotWrites(rig.model()).empty());
    EXPECT_EQ(slot().isActive(rig.status), 0u);
}

TEST_F(Slot, ACardWithoutAKnownPowerClassGetsAZeroBudget)
{
    putCard(rig.model(), 5);
    // Changed before identifyCard reads the header. A class that is not known is no error; it
    // becomes kNoPowerClass and, at activation, a limit of 0.
    rig.model().chip(5).putWord(0x10000 + 12, 9);  // the header's power class
    tCardInfo other;
    rig.slot(5).identifyCard(other, rig.status);
    EXPECT_EQ(other.powerClass, kNoPowerClass);
    rig.slot(5).activate(rig.status);
    EXPECT_EQ(rig.slot(5).getPowerLimit(rig.status), 0u);
    EXPECT_EQ(rig.slot(5).reservePower(1, rig.status), 0u);
    // A budget of 0 would grant 0 by itself. It is the stored fault that refuses here, so a caller
    // must release before it asks again.
    EXPECT_EQ(rig.slot(5).reservePower(0, rig.status), 0u) << "the fault of the first refusal stays";
    EXPECT_EQ(rig.status.getCode(), 0);
}

TEST_F(Slot, RoutingFollowsTheThreadAndABusySlotKeepsIt)
{
    slot().activate(rig.status);
    attach();
    EXPECT_EQ(rig.model().routing(kSlot).mode, 4u);
    EXPECT_EQ(rig.model().routing(kSlot).thread, 4u);
    // A slot belongs to one thread at a time, and a second attach does not move it: it has to be
    // detached first.
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().attachCommandFIFO(rig.fifos[1], s); }), kStatusCarrierRefused);

    rig.model().setStatus(kBlock, kBusyBit);
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().detachCommandFIFO(s); }), kStatusSlotBusy);
    EXPECT_EQ(rig.model().routing(kSlot).mode, 4u);
    // The failed detach drops the slot's pointer to its thread while the carrier still routes to
    // it. That is why the attach below is accepted without another detach.
    EXPECT_EQ(slot().commandFIFO(), nullptr);
    rig.model().setStatus(kBlock, 0);
    attach();
    slot().detachCommandFIFO(rig.status);
    // Mode 2 is a slot without a thread, mode 4 one that is routed to the thread given beside it.
    EXPECT_EQ(rig.model().routing(kSlot).mode, 2u);
    EXPECT_EQ(rig.model().routing(kSlot).thread, 5u) << "the last thread when not routed";
    EXPECT_EQ(rig.status.getCode(), 0);
}

TEST_F(Slot, ARefusedRoutingRestartsTheThreadItStopped)
{
    slot().activate(rig.status);
    slot().applyCardTimes(rig.status);
    tSlotList slots;
    slots.pushBack(&slot());
    rig.fifos[4].attachSlots(slots, rig.status);
    rig.fifos[4].start(rig.status);
    ASSERT_EQ(rig.status.getCode(), 0);
    ASSERT_TRUE(rig.model().threadRunning(4));
    rig.model().setStatus(kBlock, kBusyBit);
    // The slot must be taken from its thread for a RAM write, so the running thread is stopped
    // first. The busy bit then refuses the routing, and the thread has to be running again when
    // the error is returned.
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().writeSlotRam(0, 0, s); }), kStatusSlotBusy);
    EXPECT_TRUE(rig.model().threadRunning(4));
    EXPECT_EQ(rig.model().routing(kSlot).mode, 4u);
}

// A stop that failed must not leave the control register's shadow at all ones: the strobes of a
// later time change would write it, and route the slot to thread 31 in mode 7.
TEST_F(Slot, AFailedStopLeavesTheControlShadowAsItWas)
{
    slot().activate(rig.status);
    slot().applyCardTimes(rig.status);
    tSlotList slots;
    slots.pushBack(&slot());
    rig.fifos[4].attachSlots(slots, rig.status);
    rig.fifos[4].start(rig.status);
    ASSERT_EQ(rig.status.getCode(), 0);
    rig.model().setThreadStuck(4, true);
    // Here the stop itself fails, one step earlier than with a busy slot, and the write ends with
    // the thread's own error.
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().writeSlotRam(0, 0, s); }), kStatusThreadNotStopped);
    rig.model().setThreadStuck(4, false);

    rig.model().clearLog();
    // Both strobes are written on top of the shadow, 0x404 for a routed slot, so a spoiled shadow
    // would show in all four control writes. The order is disable with bit 12, the new time 400 as
    // 4000, then enable with bit 11.
    slot().setCloseTime(400, rig.status);
    EXPECT_EQ(rig.status.getCode(), 0);
    constexpr u32 kRouted = 4u << 8 | 4u;  // mode 4, thread 4
    EXPECT_EQ(slotWrites(rig.model()),
        (std::vector<tSlotWrite>{
            {0x00, kRouted | 1u << 12}, {0x00, kRouted}, {0x04, 4000}, {0x00, kRouted | 1u << 11}, {0x00, kRouted}}));
    EXPECT_EQ(rig.model().routing(kSlot).mode, 4u);
    EXPECT_EQ(rig.model().routing(kSlot).thread, 4u);
}

TEST_F(Slot, ASlotRamWriteReachesTheRamEvenWhenTheShadowHoldsTheValue)
{
    slot().activate(rig.status);
    attach();
    slot().writeSlotRam(7, 0, rig.status);
    EXPECT_EQ(rig.model().ramWord(kSlot, 7), 0u);
    rig.model().setRamWord(kSlot, 7, 42);  // the card counted
    // The shadow still holds the 0 of the first write. Skipping a write of an equal value would
    // leave the 42 in the RAM.
    slot().writeSlotRam(7, 0, rig.status);
    EXPECT_EQ(rig.model().ramWord(kSlot, 7), 0u) << "a second preset to 0";
    rig.model().setRamWord(kSlot, 7, 41);
    // The read also goes to the RAM itself: the shadow would give 0, not 41.
    EXPECT_EQ(slot().readSlotRam(7, rig.status), 41u);
    EXPECT_EQ(rig.model().routing(kSlot).mode, 4u) << "routed back to its thread";
    EXPECT_EQ(rig.model().ignoredRamWrites(), 0u);
    EXPECT_EQ(rig.status.getCode(), 0);

    rig.model().clearLog();
    // Word 1024 is refused for writing and reading before any register is touched, so the slot's
    // routing is not disturbed by a bad address.
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().writeSlotRam(1024, 1, s); }), kStatusCarrierRefused);
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().readSlotRam(1024, s); }), kStatusCarrierRefused);
    EXPECT_TRUE(rig.model().writes().empty());
}

TEST_F(Slot, TimesAreProgrammedInTenthsAndTooLongOnesRefused)
{
    slot().activate(rig.status);
    slot().applyCardTimes(rig.status);
    EXPECT_EQ(slot().getCloseTime(rig.status), 300u);
    rig.model().clearLog();
    slot().setOpenTime(250, rig.status);
    // The slot is not routed, so its control register is 0 apart from the strobes. The time is
    // changed between disable and enable, and 250 is written as 2500.
    EXPECT_EQ(slotWrites(rig.model()),
        (std::vector<tSlotWrite>{{0x00, 1u << 12}, {0x00, 0}, {0x08, 2500}, {0x00, 1u << 11}, {0x00, 0}}));
    EXPECT_EQ(slot().getOpenTime(rig.status), 250u);
    rig.model().clearLog();
    // Ten times 0x1999999A is 0x100000004, which 32 bits would hold as 4. 0x19999999 is the
    // longest time whose tenths still fit.
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().setCloseTime(0x1999999A, s); }), kStatusCarrierRefused);
    EXPECT_EQ(slot().getCloseTime(rig.status), 300u);
    EXPECT_TRUE(slotWrites(rig.model()).empty()) << "refused before the slot is disabled";
    EXPECT_EQ(rig.status.getCode(), 0);
}

TEST_F(Slot, TheCardCheckSeesAChangedCardAndAFlashFault)
{
    slot().activate(rig.status);
    slot().verifyCard(rig.status);
    EXPECT_EQ(rig.status.getCode(), 0);

    // Bit 17 of register 0x14 announces a flash fault, and register 0x78 has a bit for each slot,
    // counted from slot 1: slot 3 is bit 2. The next case sets bit 3, which is slot 4 and no
    // concern of this one.
    rig.model().setStatus(0x14, 1u << 17);
    rig.model().setStatus(0x78, 1u << (kSlot - 1));
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().verifyCard(s); }), kStatusFlashSlotFault);
    rig.model().setStatus(0x78, 1u << kSlot);  // another slot's fault
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().verifyCard(s); }), 0);

    // The check looks at the card again and does not rely on what identifyCard found. The other
    // slot's fault, still set, does not hide the change.
    putCard(rig.model(), kSlot, 0x777);
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot().verifyCard(s); }), kStatusCardChanged);
}

TEST(SlotWithoutFlash, IsRefusedWhereItNeedsTheCardsFlash)
{
    tCarrierRig rig;
    rig.model().chip(2).present = false;
    rig.start();
    tSlotPrimitive& slot = rig.slot(2);
    EXPECT_EQ(slot.isActive(rig.status), 0u);
    EXPECT_EQ(rig.status.getCode(), 0);
    // Asking whether the slot is active is no error without a flash, but what depends on the
    // card's data is refused with a code of its own. A primitive that was never set up gives
    // kStatusCarrierRefused instead.
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot.reservePower(1, s); }), kStatusNoCardFlash);
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot.getCardRevision(s); }), kStatusNoCardFlash);
    tSlotPrimitive unset;
    EXPECT_EQ(codeOf([&](tStatus2& s) { unset.getSlot(s); }), kStatusCarrierRefused);
}

TEST(SimulatedSlot, BehavesAsARealOneWithoutTouchingItsRegisters)
{
    tCarrierRig rig(1);
    rig.start();
    tSlotPrimitive& slot = rig.slot(4);
    // A simulated slot has no flash to identify, so its card is filled in by hand and handed over
    // with setSimulatedCard before the activation.
    tCardInfo card;
    card.slot = 4;
    card.productID = 0x7301;
    card.powerClass = 3;
    EXPECT_EQ(codeOf([&](tStatus2& s) { slot.identifyCard(card, s); }), kStatusCarrierRefused);
    rig.model().clearLog();
    slot.setSimulatedCard(card, rig.status);
    slot.activate(rig.status);
    slot.attachCommandFIFO(rig.fifos[0], rig.status);
    slot.applyCardTimes(rig.status);
    slot.setCloseTime(700, rig.status);
    EXPECT_EQ(slot.getCloseTime(rig.status), 700u);
    EXPECT_EQ(slot.getOpenTime(rig.status), 100u);
    // This card brings a base of 100, and the base counts as use: with 50 reserved the usage is
    // 150.
    EXPECT_EQ(slot.getPowerBase(rig.status), 100u);
    EXPECT_EQ(slot.getCardRevision(rig.status), 'A');
    EXPECT_EQ(slot.reservePower(50, rig.status), 1u);
    EXPECT_EQ(slot.getPowerUsage(rig.status), 150u);
    // The release comes before deactivate, which would otherwise end with
    // kStatusPowerStillReserved.
    slot.releaseAllPower(rig.status);
    slot.detachCommandFIFO(rig.status);
    slot.deactivate(rig.status);
    slot.clearSimulatedCard(rig.status);
    EXPECT_EQ(rig.status.getCode(), 0);
    // The log covers the slot's whole life from setSimulatedCard on. Writes elsewhere on the
    // carrier are allowed, but none may fall into 0x10000 to 0x13FFF, the registers of slot 4.
    for (const auto& access : rig.model().writes())
        EXPECT_FALSE(access.address >= 0x4000 * 4 && access.address < 0x4000 * 5) << access.address;
    EXPECT_EQ(slot.cardInfo().productID, kNoProductID);
    // Clearing the card forgets what was plugged in, not where: the slot keeps its number and can
    // take another card.
    EXPECT_EQ(slot.getSlot(rig.status), 4u);
}

}  // namespace
