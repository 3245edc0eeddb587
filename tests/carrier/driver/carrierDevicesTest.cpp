// Devices on the carrier: refused adds that change nothing, removals that go on past a failure, and
// the device buses that the carrier closes before it deletes what they borrowed.
#include "carrier/analogBus/tAnalogBussesManager.h"
#include "platform/vek/allocatorControl.h"
#include "tests/support/carrierDriverBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVTest;
using namespace nQVTESSEL100;
using namespace nQVTESSEL100::nCarrierControl;
using nQVTESK100::tStatus2;
using tBench = tCarrierDriverBench;

// A device bus as the carrier sees it: it counts its closes and leaves the carrier, as a bus does.
struct tBorrower final : iCarrierBorrower {
    explicit tBorrower(iTesselCarrierServices& services) : carrier(services) { }
    void closeForCarrier(tStatus2& status) noexcept override
    {
        ++closes;
        carrier.unregisterBorrower(*this);
        if (code != 0) status.setCode(code, "test bus", __FILE__, __LINE__);
    }
    iTesselCarrierServices& carrier;
    u32 closes = 0;
    i32 code = 0;
};

u32 deviceCount(tBench& carrier) { return static_cast<u32>(carrier.devices().map().size()); }

TEST(CarrierDevices, ARealCarrierTakesADeviceBeforeItStarts)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier;
    tStatus2 status;
    carrier.addDevice(tBench::device({tBench::card(5), tBench::card(2)}), status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_NE(carrier.driver->getDeviceInfo(2, status), nullptr);
    EXPECT_EQ(nQVVEK100::nTest::childrenOf(tBench::kDeviceID).size(), 1u);
}

TEST(CarrierDevices, ARefusedDeviceChangesNothing)
{
    tCardInfo absent = tBench::card(4, 1);
    absent.present = 0;
    tCardInfo misplaced = tBench::card(4, 1);
    misplaced.slot = 5;
    tDeviceInfo keyedWrong = tBench::device({});
    keyedWrong.cards.map().insert(4, misplaced);
    struct tCase {
        const char* what;
        tDeviceInfo device;
        i32 code;
    };
    const tCase cases[] = {
        {"no card", tBench::device({}), -225400},
        {"a card not present", tBench::device({tBench::card(3, 1), absent}), -225400},
        {"a card under another slot's key", keyedWrong, -225400},
        {"a card not simulated", tBench::device({tBench::card(4, 0)}), -225412},
        {"a slot of another device", tBench::device({tBench::card(4, 1), tBench::card(2, 1)}), -225422},
        {"a slot beyond the carrier, after one that was set up",
            tBench::device({tBench::card(3, 1, 3), tBench::card(7, 1)}), -225426},
    };
    for (const tCase& c : cases) {
        tCarrierCachesWarm warm;
        tLeakCheck leaks;
        tBench carrier({.simulated = true});
        tStatus2 status;
        carrier.start(status);
        carrier.addDevice(tBench::device({tBench::card(2, 1, 1)}), status);
        ASSERT_EQ(status.getCode(), 0);
        carrier.addDevice(c.device, status);
        EXPECT_EQ(status.getCode(), c.code) << c.what;
        tStatus2 after;
        EXPECT_EQ(deviceCount(carrier), 1u) << c.what;
        // The live card of slot 2 keeps its record and its budget; no other slot holds a card.
        EXPECT_EQ(carrier.driver->getSlotPrimitive(2, after)->cardInfo().powerClass, 1) << c.what;
        EXPECT_EQ(carrier.slotAnswer(kGetCarrierBasePower, kAnySlot, after), 0u) << c.what;
        EXPECT_EQ(carrier.slotAnswer(kGetCarrierPowerLimit, kAnySlot, after), 10000u) << c.what;
        EXPECT_EQ(carrier.driver->getSlotPrimitive(3, after)->isActive(after), 0u) << c.what;
        EXPECT_EQ(after.getCode(), 0) << c.what;
        EXPECT_EQ(nQVVEK100::nTest::childrenOf(tBench::kDeviceID).size(), 1u) << c.what;
    }
}

// With the cards deactivated the power budget refuses the card that was just set up: the add
// takes that card down again as well.
TEST(CarrierDevices, AnAddRefusedAfterItsCardWasSetUpTakesTheCardDown)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier({.simulated = true});
    tStatus2 status;
    carrier.start(status);
    ASSERT_EQ(carrier.codeOf(kDeactivateCards), 0);
    carrier.addDevice(tBench::device({tBench::card(3, 1, 3)}), status);
    EXPECT_EQ(status.getCode(), -225400);
    tStatus2 after;
    EXPECT_EQ(deviceCount(carrier), 0u);
    EXPECT_EQ(carrier.driver->getSlotPrimitive(3, after)->isActive(after), 0u);
    EXPECT_EQ(after.getCode(), 0);
}

// A card whose power class the carrier has no budget for is refused at its activation: the slot
// keeps no record of it, and the next add on that slot is taken.
TEST(CarrierDevices, AnAddRefusedAtItsCardsActivationLeavesTheSlotUsable)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier({.simulated = true});
    tStatus2 status;
    carrier.start(status);
    carrier.addDevice(tBench::device({tBench::card(3, 1, 7)}), status);
    EXPECT_EQ(status.getCode(), -225433);
    tStatus2 after;
    EXPECT_EQ(carrier.driver->getSlotPrimitive(3, after)->cardInfo().powerClass, -1);
    EXPECT_EQ(after.getCode(), 0);

    tStatus2 added;
    carrier.addDevice(tBench::device({tBench::card(3, 1, 3)}), added);
    ASSERT_EQ(added.getCode(), 0);
    EXPECT_EQ(deviceCount(carrier), 1u);
    EXPECT_EQ(carrier.driver->getSlotPrimitive(3, added)->isActive(added), 1u);
}

TEST(CarrierDevices, RemovingAllGoesOnPastAFailureAndReportsIt)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier({.simulated = true});
    tStatus2 status;
    carrier.start(status);
    for (u32 slot : {1, 3, 5})
        carrier.addDevice(tBench::device({tBench::card(slot, 1)}, static_cast<u8>(slot)), status);
    ASSERT_EQ(status.getCode(), 0);
    // Power held on the second device's card refuses its deactivation.
    tSlotPrimitive* held = carrier.driver->getSlotPrimitive(3, status);
    held->reservePower(10, status);
    ASSERT_EQ(status.getCode(), 0);

    EXPECT_EQ(carrier.codeOf(kRemoveAllDevices), -225435);
    EXPECT_EQ(deviceCount(carrier), 0u);
    EXPECT_TRUE(nQVVEK100::nTest::childrenOf(tBench::kDeviceID).empty());
    EXPECT_EQ(carrier.driver->getSlotPrimitive(5, status)->isActive(status), 0u);

    // An unknown id is reported, and the nodes are still asked.
    EXPECT_EQ(carrier.codeOf(kRemoveDevice, tBytes().u32(4)), -225402);
    held->releaseAllPower(status);
}

// Removing all lists no ids first: with every allocation failing, each device is still tried and
// its node goes. Its record, whose cards cannot be copied, stays, and the failure is reported.
TEST(CarrierDevices, RemovingAllWithoutMemoryStillTakesEveryNodeAway)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier;
    tStatus2 status;
    for (u32 slot : {1, 3, 5}) carrier.addDevice(tBench::device({tBench::card(slot)}, static_cast<u8>(slot)), status);
    ASSERT_EQ(status.getCode(), 0);

    nQVVEK100::nTest::failAllocation(1, true);
    carrier.driver->removeAllDevices(status);
    nQVVEK100::nTest::failAllocation(0);
    EXPECT_EQ(status.getCode(), -50352);
    EXPECT_TRUE(nQVVEK100::nTest::childrenOf(tBench::kDeviceID).empty());
    EXPECT_EQ(deviceCount(carrier), 3u);
}

TEST(CarrierDevices, TheCarrierClosesTheBusesOfADeviceBeforeItGoes)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier({.simulated = true});
    tStatus2 status;
    carrier.start(status);
    carrier.addDevice(tBench::device({tBench::card(2, 1)}, 2), status);
    carrier.addDevice(tBench::device({tBench::card(4, 1)}, 4), status);
    tBorrower second(*carrier.driver);
    tBorrower fourth(*carrier.driver);
    carrier.driver->registerBorrower(2, second, status);
    carrier.driver->registerBorrower(4, fourth, status);
    ASSERT_EQ(status.getCode(), 0);
    tBorrower stranger(*carrier.driver);
    carrier.driver->registerBorrower(3, stranger, status);
    EXPECT_EQ(status.getCode(), -225402);

    // An id that the carrier does not hold, the one that means every device among them, closes nothing.
    for (u32 unknown : {3u, 0xFFFFFFFFu}) {
        tStatus2 refused;
        carrier.removeDevice(unknown, refused);
        EXPECT_EQ(refused.getCode(), -225402) << unknown;
    }
    EXPECT_EQ(second.closes, 0u);
    EXPECT_EQ(fourth.closes, 0u);

    tStatus2 removed;
    carrier.removeDevice(2, removed);
    EXPECT_EQ(removed.getCode(), 0);
    EXPECT_EQ(second.closes, 1u);
    EXPECT_EQ(fourth.closes, 0u);

    // A bus that fails to close still lets the stop run to its end.
    fourth.code = -225400;
    tStatus2 stopped;
    carrier.stop(stopped);
    EXPECT_EQ(stopped.getCode(), -225400);
    EXPECT_EQ(fourth.closes, 1u);
    EXPECT_EQ(second.closes, 1u);
    EXPECT_EQ(deviceCount(carrier), 0u);
}

TEST(CarrierDevices, StopReportsPowerStillReservedAndStillStops)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier({.simulated = true});
    tStatus2 status;
    carrier.start(status);
    carrier.addDevice(tBench::device({tBench::card(6, 1)}), status);
    carrier.driver->getSlotPrimitive(6, status)->reservePower(25, status);
    ASSERT_EQ(status.getCode(), 0);
    carrier.stop(status);
    EXPECT_EQ(status.getCode(), -225435);
    EXPECT_EQ(deviceCount(carrier), 0u);
    EXPECT_EQ(carrier.codeOf(kGetCarrierStatusBit), -225400);
}

TEST(CarrierDevices, ALineRequestGivesBackOnlyTheSessionItTook)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier({.simulated = true});
    tStatus2 status;
    carrier.start(status);
    tDeviceInfo device = tBench::device({tBench::card(2, 1)});
    carrier.addDevice(device, status);
    ASSERT_EQ(status.getCode(), 0);
    tAnalogBussesManager& manager = *analogBussesManager();
    u16 id = carrier.driver->getCarrierInfo()->carrierID;
    // The device's own bus holds the session.
    manager.acquirePoolSession(id, device.guid.get(), status);
    ASSERT_EQ(status.getCode(), 0);
    std::vector<u8> out = carrier.send(kReserveLine, tBytes().u32(2).u32(3).u32(1), tBench::kGrowable, status);
    EXPECT_EQ(status.getCode(), -225416);
    EXPECT_TRUE(out.empty());
    tStatus2 released;
    manager.releasePoolSession(id, device.guid.get(), released);
    EXPECT_EQ(released.getCode(), 0);
}

TEST(CarrierDevices, LineRequestsReserveQueryAndGiveBackForTheDevice)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier({.simulated = true});
    tStatus2 status;
    carrier.start(status);
    carrier.addDevice(tBench::device({tBench::card(2, 1)}, 0xA0), status);
    carrier.addDevice(tBench::device({tBench::card(4, 1)}, 0xB0), status);
    ASSERT_EQ(status.getCode(), 0);
    auto request = [&](u32 code, u32 device, u32 line, u32 mode) {
        tStatus2 own;
        u32 value = carrier.answer(code, tBytes().u32(device).u32(line).u32(mode), own);
        EXPECT_EQ(own.getCode(), 0) << code;
        return value;
    };
    EXPECT_EQ(request(kReserveLine, 2, 7, 1), 1u);
    EXPECT_EQ(request(kQueryLine, 4, 7, 1), 0u);
    EXPECT_EQ(request(kQueryLine, 2, 7, 1), 1u);
    EXPECT_EQ(request(kQueryLine, 4, 8, 2), 1u);
    // The mode of a give-back is read and not used.
    EXPECT_EQ(request(kUnreserveLine, 2, 7, 99), 1u);
    EXPECT_EQ(request(kQueryLine, 4, 7, 1), 1u);

    std::vector<u8> out = carrier.send(kQueryLine, tBytes().u32(3).u32(7).u32(1), tBench::kGrowable, status);
    EXPECT_EQ(status.getCode(), -225402);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(carrier.codeOf(kQueryLine, tBytes().u32(2).u32(7).u32(4)), -225400);
    EXPECT_EQ(carrier.codeOf(kReserveLine, tBytes().u32(2).u32(20).u32(1)), -225423);
}

}  // namespace
