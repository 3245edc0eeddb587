// The carrier driver's life: initialisation with its carrier id, start on the model and simulated,
// devices added and removed, stop, a second start, and nothing held at the end.
#include "tests/support/carrierDriverBench.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/module.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace nQVTest;
using namespace nQVTESSEL100;
using namespace nQVTESSEL100::nCarrierControl;
using nQVTESK100::tStatus2;
using tOptions = tCarrierDriverBench::tOptions;

// Base added to the register offsets in the expected firmware writes. The firmware model logs
// whole addresses, so offset 0xC4 appears there as 0x20000C4.
constexpr u32 kBrindle = 0x2000000;
// These two codes go through the bench's marshalled() and answer with lists of names. The lists
// are filled by a start and must be empty again after a stop.
constexpr u32 kRegMapList = 0x122BD20C;
constexpr u32 kMemMapList = 0x122BD20D;

// Gathers the map's keys into an ordered set, so a comparison does not depend on the order in
// which the driver found the cards.
std::set<u32> slotsOf(const tCardInfoMap& cards)
{
    std::set<u32> slots;
    for (const auto& entry : cards.map()) slots.insert(entry.key);
    return slots;
}

u32 u32Attribute(nQVVEK100::iDevice* node, u32 id)
{
    // The status is dropped, so a failed read shows only through the value that the caller
    // compares.
    tStatus2 status;
    return node->getU32Attribute(id, status);
}

TEST(CarrierDriver, TakesTheNextCarrierIdAndPublishesIt)
{
    tCarrierCachesWarm warm;
    // Declared before the carrier and after the warm caches. Locals are destroyed in reverse
    // order, so the check ends when the carrier is already gone and the caches still stand. The
    // other tests here keep the same order.
    tLeakCheck leaks;
    u16 first = 0;
    {
        // The inner block destroys this carrier before the second one is built; only the number
        // kept in first outlives it.
        tCarrierDriverBench carrier;
        first = carrier.driver->getCarrierInfo()->carrierID;
        EXPECT_EQ(u32Attribute(carrier.node, 5), first);
        tStatus2 status;
        EXPECT_EQ(carrier.node->getFourCCAttribute(3, status), 0x70657273u);
        EXPECT_EQ(carrier.driver->getCarrierInfo()->carrierType, 29810u);
        EXPECT_EQ(carrier.driver->getCarrierInfo()->simulated, 0u);
    }
    // A destroyed carrier does not give its id back.
    tCarrierDriverBench carrier({.simulated = true});
    // If the first carrier had id 4, this one must have 5. Seeing 4 again would mean that
    // destruction had returned the id.
    EXPECT_EQ(carrier.driver->getCarrierInfo()->carrierID, first + 1);
    EXPECT_EQ(carrier.driver->getCarrierInfo()->simulated, 1u);
}

// The counter starts at 0 with every load of the module.
TEST(CarrierDriver, TheFirstCarrierAfterALoadTakesId0)
{
    // One pass could find 0 merely because nothing had counted yet. The second pass shows that a
    // new load resets a counter that the first pass had moved.
    for (int load = 0; load < 2; ++load) {
        tModuleUnloaded unloaded;
        ASSERT_EQ(testModule().load(), 0);
        {
            // The block ends the carrier's life before unload runs, so no driver object outlives
            // the module.
            tCarrierDriverBench carrier;
            EXPECT_EQ(carrier.driver->getCarrierInfo()->carrierID, 0u) << load;
        }
        testModule().unload();
    }
}

TEST(CarrierDriver, ASecondInitializeIsRefusedAndKeepsTheIdAndTheBus)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tCarrierDriverBench carrier;
    tStatus2 status;
    carrier.start(status);
    u16 id = carrier.driver->getCarrierInfo()->carrierID;
    // The arguments repeat those of the bench's own initialisation, so the repetition is the only
    // thing left to refuse.
    carrier.requests->initialize(carrier.guid(), tCarrierDriverBench::kDeviceID, status);
    EXPECT_EQ(status.getCode(), -225400);
    EXPECT_EQ(carrier.driver->getCarrierInfo()->carrierID, id);
    // Exactly one bus means that the refused call neither took a second one nor released the one
    // the carrier already had.
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 1u);
}

TEST(CarrierDriver, AnInitializeThatFailsLeavesACarrierThatRefusesToStart)
{
    // Each case holds two codes: what initialize reports, and what a start reports afterwards.
    struct tCase {
        tOptions options;
        i32 initialized;
        i32 started;
    };
    // One case has a carrier type other than the accepted 29810, the other has no bus. Initialize
    // tells them apart by code, but both leave the same state, so the later start gives -225400 in
    // either case.
    const tCase cases[] = {
        {{.carrierType = 29811, .initialize = false}, -225400, -225400},
        {{.initialize = false, .noBus = true}, -225401, -225400},
    };
    for (const tCase& c : cases) {
        tCarrierCachesWarm warm;
        tLeakCheck leaks;
        // Both cases switch off the bench's own initialisation, which makes the call below the
        // first one this driver sees.
        tCarrierDriverBench carrier(c.options);
        tStatus2 status;
        carrier.requests->initialize(carrier.guid(), tCarrierDriverBench::kDeviceID, status);
        EXPECT_EQ(status.getCode(), c.initialized);
        EXPECT_EQ(carrier.codeOf(kStart, tBytes().u32(0)), c.started);
        EXPECT_EQ(carrier.codeOf(kGetCarrierStatusBit), -225400);
        // The start refused before it touched the bus.
        EXPECT_TRUE(carrier.model.firmware.writes().empty());
        EXPECT_TRUE(carrier.model.writes().empty());
    }
}

TEST(CarrierDriver, StartsEnumeratesTakesDevicesStopsAndStartsAgain)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tCarrierDriverBench carrier;
    carrier.putCard(2, 1);
    carrier.putCard(4, 3);
    tStatus2 status;
    tCardInfoMap cards = carrier.start(status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(slotsOf(cards), (std::set<u32>{2, 4}));
    EXPECT_EQ(cards.map().find(4)->powerClass, 3);

    using tAccess = nQVHost::tFirmwareDeviceModel::tAccess;
    // Comparing whole vectors fixes the number and the order of the writes as well as their
    // values.
    EXPECT_EQ(carrier.model.firmware.writes(),
        (std::vector<tAccess>{{true, kBrindle + 0xC4, 0x92}, {true, kBrindle + 0xF4, 0}, {true, kBrindle + 0xC0, 0}}));
    std::vector<u32> pulses;
    std::vector<u32> starts;
    // The log holds other accesses too. Only the two registers of interest are kept, and since
    // every write is collected, a repeated pulse or strobe would show as a second element.
    for (const auto& access : carrier.model.writes()) {
        if (access.address == 0x60) pulses.push_back(access.value);
        if (access.address == 0x40) starts.push_back(access.value);
    }
    // 0x3F sets bits 0 to 5, one for each of slots 1 to 6, in a single write, although only slots
    // 2 and 4 hold cards.
    EXPECT_EQ(pulses, std::vector<u32>{0x3F});
    EXPECT_EQ(starts, std::vector<u32>{0x8});
    // Classes 1 and 3: the smaller carrier limit, the sum of the slot bases.
    EXPECT_EQ(carrier.slotAnswer(kGetCarrierPowerLimit, kAnySlot, status), 10000u);
    // Class 1 contributes a base of 0 and class 3 a base of 100, so the sum is 0 + 100 = 100.
    EXPECT_EQ(carrier.slotAnswer(kGetCarrierBasePower, kAnySlot, status), 100u);
    EXPECT_EQ(carrier.marshalled(kRegMapList).size(), 19u);
    // There is one memory map for each occupied slot. The count of 19 register maps is the same
    // with a single card, as the second-start test shows.
    EXPECT_EQ(carrier.marshalled(kMemMapList), (std::vector<std::string>{"slotFlash2", "slotFlash4"}));

    carrier.addDevice(tCarrierDriverBench::device({tCarrierDriverBench::card(2)}), status);
    ASSERT_EQ(status.getCode(), 0);
    ASSERT_EQ(nQVVEK100::nTest::childrenOf(tCarrierDriverBench::kDeviceID).size(), 1u);
    EXPECT_EQ(u32Attribute(nQVVEK100::nTest::childrenOf(tCarrierDriverBench::kDeviceID)[0], 10), 2u);
    tDeviceInfoMap expected;
    expected.map().insert(2, tCarrierDriverBench::device({tCarrierDriverBench::card(2)}));
    // The answer must match byte for byte a map whose only entry is the device, keyed by its slot.
    EXPECT_EQ(carrier.send(kGetDevices, std::nullopt, tCarrierDriverBench::kGrowable, status), bytesOf(expected));

    carrier.removeDevice(2, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(nQVVEK100::nTest::childrenOf(tCarrierDriverBench::kDeviceID).empty());

    carrier.stop(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(carrier.marshalled(kRegMapList).empty());
    EXPECT_TRUE(carrier.marshalled(kMemMapList).empty());
    EXPECT_EQ(carrier.codeOf(kGetCarrierPowerLimit, tBytes().u32(kAnySlot)), -225400);

    EXPECT_EQ(slotsOf(carrier.start(status)), (std::set<u32>{2, 4}));
    EXPECT_EQ(status.getCode(), 0);
    // This device is deliberately not removed, so the destructor below has a child node to take
    // down.
    carrier.addDevice(tCarrierDriverBench::device({tCarrierDriverBench::card(4)}), status);
    EXPECT_EQ(status.getCode(), 0);
    // The destructor stops: the device's node goes, and the bench finds no bus held.
    carrier.destroy();
    EXPECT_TRUE(nQVVEK100::nTest::childrenOf(tCarrierDriverBench::kDeviceID).empty());
}

TEST(CarrierDriver, ASecondStartFindsItsMapsRegisteredAndLosesNothing)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tCarrierDriverBench carrier;
    carrier.putCard(1);
    tStatus2 status;
    carrier.start(status);
    ASSERT_EQ(status.getCode(), 0);
    // The refused start gets its own status, so its error does not reach the checks on the first
    // start's state below.
    tStatus2 again;
    carrier.start(again);
    EXPECT_EQ(again.getCode(), -240003);
    // Still 19 maps: the refused start added no duplicates and took away none of those that the
    // first one registered.
    EXPECT_EQ(carrier.marshalled(kRegMapList).size(), 19u);
    EXPECT_EQ(carrier.slotAnswer(kGetSlotPowerLimit, 1, status), 8800u);
    carrier.stop(status);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(CarrierDriver, ASkippedEnumerationWritesNoCardsAndStillWaitsForTheBoard)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tCarrierDriverBench carrier;
    carrier.putCard(2);
    tStatus2 status;
    // An input of 1 skips the enumeration, where the other starts pass 0. The output block is
    // supplied all the same, so an empty answer means that nothing was written to it.
    std::vector<u8> out = carrier.send(kStart, tBytes().u32(1), tCarrierDriverBench::kGrowable, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(carrier.slotAnswer(kGetCarrierPowerLimit, kAnySlot, status), 0u);
    EXPECT_EQ(carrier.slotAnswer(kGetCarrierBasePower, kAnySlot, status), 0u);
    // Bit 3 is clear again by the end, so the register's final value cannot show that it was ever
    // set. The write log below gives that proof.
    EXPECT_EQ(carrier.model.peek(0x40) & 0x8, 0u);
    bool strobed = false;
    for (const auto& access : carrier.model.writes())
        strobed = strobed || (access.address == 0x40 && access.value == 8);
    EXPECT_TRUE(strobed);
}

TEST(CarrierDriver, ABoardThatStaysBusyFailsTheStart)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tCarrierDriverBench carrier;
    // Bit 10 of the register stays set for the whole test, so the start never sees the board
    // become idle and gives up with -235403.
    carrier.model.setStatus(0x40, 1u << 10);
    tStatus2 status;
    carrier.start(status);
    EXPECT_EQ(status.getCode(), -235403);
    // What the start built is taken down by the stop.
    carrier.stop(status);
}

TEST(CarrierDriver, ASimulatedCarrierStartsWithoutCardsAndSetsUpTheDevicesCards)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tCarrierDriverBench carrier({.simulated = true});
    carrier.putCard(2);  // never looked at
    tStatus2 status;
    EXPECT_TRUE(carrier.start(status).map().empty());
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(carrier.model.firmware.writes().size(), 3u);
    EXPECT_EQ(carrier.model.firmware.writes()[0].value, 0x92u);
    // Register 0x40 takes the strobe on a real start. A simulated start must leave it alone,
    // although the three firmware writes still happen.
    for (const auto& access : carrier.model.writes()) EXPECT_NE(access.address, 0x40u);
    EXPECT_EQ(carrier.slotAnswer(kGetCarrierStatusBit, 0, status), 1u);

    // The budget now comes from the device's own card description. Before this call the carrier
    // had started with no cards at all.
    carrier.addDevice(tCarrierDriverBench::device({tCarrierDriverBench::card(3, 1, 3)}), status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(carrier.slotAnswer(kGetCarrierPowerLimit, kAnySlot, status), 10000u);
    EXPECT_EQ(carrier.slotAnswer(kGetCarrierBasePower, kAnySlot, status), 100u);
    EXPECT_EQ(carrier.slotAnswer(kGetSlotPowerLimit, 3, status), 8800u);
    EXPECT_EQ(carrier.slotAnswer(kGetSlotBasePower, 3, status), 100u);

    carrier.removeDevice(3, status);
    EXPECT_EQ(status.getCode(), 0);
    // The carrier's totals fall back to 0 and can still be asked for, whereas the slot's own
    // budget is refused below.
    EXPECT_EQ(carrier.slotAnswer(kGetCarrierPowerLimit, kAnySlot, status), 0u);
    EXPECT_EQ(carrier.slotAnswer(kGetCarrierBasePower, kAnySlot, status), 0u);
    // The slot's own budget went with its card.
    EXPECT_EQ(carrier.codeOf(kGetSlotPowerLimit, tBytes().u32(3)), -225400);
}

}  // namespace

namespace {

// Whatever allocation fails, start and add report it, and stop and the destructor, under the same
// sweep, leave nothing.
TEST(CarrierDriver, AFailedAllocationAnywhereInStartOrAddIsReportedAndLeavesNothing)
{
    for (bool simulated : {false, true}) {
        // The body runs once for each allocation point and builds everything anew, so a failure in
        // one run cannot colour the next.
        u64 points = sweepAllocations([&](const tFaultPoint& point) {
            tCarrierCachesWarm warm;
            tLeakCheck leaks;
            tCarrierDriverBench carrier({.simulated = simulated});
            carrier.putCard(2, 3);
            carrier.putCard(5, 1);
            // The blocks are made before the sweep starts, so that every failure is the driver's.
            nQVFENRA100::tParameterBlock startInput, output, deviceInput;
            load(startInput, tBytes().u32(0).bytes());
            load(deviceInput, bytesOf(tCarrierDriverBench::device({tCarrierDriverBench::card(5, 1)})));
            tStatus2 status;
            point.arm();
            // Calls the driver directly, since the bench's send would make its own blocks while
            // the sweep is armed. The same status passes through both calls, so a failed start
            // must still be visible after the add has run.
            carrier.driver->control(kStart, &startInput, &output, status);
            carrier.driver->control(kAddDevice, &deviceInput, nullptr, status);
            // Read before the stop and the destructor, which run under the same sweep and could
            // have failures of their own.
            bool fired = nQVVEK100::nTest::injectedFailures() != 0;
            // Works in both directions: a swallowed failure breaks the test, and so does an error
            // reported when no allocation failed.
            EXPECT_EQ(status.getCode() < 0, fired) << "allocation " << point.n << ": " << status.getCode();
            tStatus2 stopped;
            carrier.stop(stopped);
            carrier.destroy();
            EXPECT_TRUE(nQVVEK100::nTest::childrenOf(tCarrierDriverBench::kDeviceID).empty());
        });
        // Guards against an empty sweep, which would pass without having tested anything.
        EXPECT_GT(points, 20u) << simulated;
    }
}

}  // namespace
