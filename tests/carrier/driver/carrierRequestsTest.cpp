// Every carrier request before and after start, the codes that go to the marshal, the firmware
// download, and the services that device buses use.
#include "tests/support/carrierDriverBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVTest;
using namespace nQVTESSEL100;
using namespace nQVTESSEL100::nCarrierControl;
using nQVTESK100::tStatus2;
using tBench = tCarrierDriverBench;

// The one marshalled code in the table below that is answered before a start; 203026 and
// kMarshalled are refused there.
constexpr u32 kInterfaceVersion = 0x122BD204;

TEST(CarrierRequests, BeforeStartOnlyTheRequestsWithoutTheReadyCheckRun)
{
    struct tCase {
        u32 code;
        tBytes input;
        i32 expected;
    };
    // One carrier serves all rows in turn, so no request may leave a state that changes a later
    // answer. Requests that look for a device in slot 2 give -225402, because none was added;
    // those that need a started carrier give -225400.
    const tCase cases[] = {
        {kStop, {}, -225400},  // the power budget was never set up
        {kDeactivateCards, {}, 0},
        {kRemoveDevice, tBytes().u32(2), -225402},
        {kRemoveAllDevices, {}, 0},
        {kReadRelayCounts, {}, -225400},
        {kGetDevices, {}, 0},
        {kReserveLine, tBytes().u32(2).u32(1).u32(1), -225402},
        {kUnreserveLine, tBytes().u32(2).u32(1).u32(1), -225402},
        {kQueryLine, tBytes().u32(2).u32(1).u32(1), -225402},
        {kGetCarrierInfo, {}, 0},
        {kGetPoolCarriers, {}, -225400},  // the manager does not know the carrier yet
        {kGetCarrierStatusBit, {}, -225400},
        {kGetThreadStatusFlag, tBytes().u32(1), -225400},
        {kGetSlotStatusFlag, tBytes().u32(1), -225400},
        {kGetCarrierPowerUsage, tBytes().u32(kAnySlot), -225400},
        {kGetCarrierPowerLimit, tBytes().u32(kAnySlot), -225400},
        {kGetSlotPowerUsage, tBytes().u32(1), -225400},
        {kGetSlotPowerLimit, tBytes().u32(1), -225400},
        {kMarshalled, {}, -225400},
        {kGetCardRevision, tBytes().u32(1), -225400},
        {kGetCarrierBasePower, tBytes().u32(kAnySlot), -225400},
        {kGetSlotBasePower, tBytes().u32(1), -225400},
        {203026, {}, -225400},
        {kInterfaceVersion, {}, 0},
    };
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier;
    for (const tCase& c : cases) {
        EXPECT_EQ(carrier.codeOf(c.code, c.input), c.expected) << c.code;
    }
    // Without the blocks they need.
    for (u32 code : {kDownloadFirmware, kStart, kAddDevice, kRemoveDevice, kReserveLine}) {
        tStatus2 status;
        // With no input block the code is -225401 even for kRemoveDevice and kReserveLine, which
        // gave -225402 above. The missing block is therefore noticed before the device is looked
        // up.
        carrier.send(code, std::nullopt, tBench::kGrowable, status);
        EXPECT_EQ(status.getCode(), -225401) << code;
    }
    for (u32 code : {kStart, kGetDevices, kReserveLine, kGetCarrierInfo, kGetPoolCarriers}) {
        tStatus2 status;
        // Now the input is there and the output is missing. kGetPoolCarriers turns from -225400 to
        // -225401, so this check too comes before the carrier's state matters.
        carrier.send(code, tBytes().u32(2).u32(1).u32(1), std::nullopt, status);
        EXPECT_EQ(status.getCode(), -225401) << code;
    }
    // Neither the refused requests nor those that succeeded may have written to the board.
    EXPECT_TRUE(carrier.model.writes().empty());
}

TEST(CarrierRequests, AStartedCarrierAnswersEveryRequest)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier;
    carrier.putCard(2, 3);
    carrier.putCard(5, 1);
    tStatus2 status;
    carrier.start(status);
    ASSERT_EQ(status.getCode(), 0);
    carrier.model.setStatus(0x30, 1u << 5);
    // The window offset counts from 0, so slot 2 is index 1. Slot 5 keeps its bit clear, which
    // gives the table both answers of kGetSlotStatusFlag.
    carrier.model.setStatus(slotWindowOffset(2 - 1), 1u << 14);

    struct tCase {
        u32 code;
        u32 slot;
        u32 answer;
    };
    // Slot 2 holds class 3 with a base of 100 and slot 5 class 1 with a base of 0, hence a carrier
    // base of 100 + 0 = 100.
    const tCase cases[] = {
        {kGetCarrierStatusBit, 0, 1},
        {kGetThreadStatusFlag, 2, 0},  // no command FIFO is attached
        {kGetSlotStatusFlag, 2, 1},
        {kGetSlotStatusFlag, 5, 0},
        {kGetCarrierPowerUsage, kAnySlot, 100},
        {kGetCarrierPowerUsage, 5, 100},
        {kGetCarrierPowerLimit, kAnySlot, 10000},
        {kGetSlotPowerUsage, 2, 100},
        {kGetSlotPowerLimit, 2, 8800},
        {kGetCarrierBasePower, kAnySlot, 100},
        {kGetSlotBasePower, 5, 0},
    };
    for (const tCase& c : cases) {
        // A fresh status for each row keeps an error in one request from showing up in the rows
        // after it.
        tStatus2 own;
        EXPECT_EQ(carrier.slotAnswer(c.code, c.slot, own), c.answer) << c.code << " slot " << c.slot;
        EXPECT_EQ(own.getCode(), 0) << c.code << " slot " << c.slot;
    }
    EXPECT_EQ(carrier.send(kGetCardRevision, tBytes().u32(2), tBench::kGrowable, status), std::vector<u8>{'C'});

    // Slot checks: an empty slot, a slot beyond the carrier, and the carrier's "any slot" where a
    // slot is needed.
    EXPECT_EQ(carrier.codeOf(kGetThreadStatusFlag, tBytes().u32(1)), -225429);
    // Slots run from 1 to 6, so 7 is the first one beyond the carrier; 0 is refused with the same
    // code below.
    EXPECT_EQ(carrier.codeOf(kGetCarrierPowerUsage, tBytes().u32(7)), -225426);
    EXPECT_EQ(carrier.codeOf(kGetSlotPowerUsage, tBytes().u32(kAnySlot)), -225426);
    EXPECT_EQ(carrier.codeOf(kGetCardRevision, tBytes().u32(0)), -225426);

    EXPECT_EQ(carrier.codeOf(kReadRelayCounts), 0);
    // The same request succeeded one line earlier, so this status bit alone accounts for the
    // error.
    carrier.model.setStatus(0x14, 1u << 19);
    EXPECT_EQ(carrier.codeOf(kReadRelayCounts), -201406);

    // This carrier is the only one of its pool.
    tGUIDVector pool;
    ASSERT_TRUE(pool.elements().pushBack(tGUID(carrier.guid())));
    EXPECT_EQ(carrier.send(kGetPoolCarriers, std::nullopt, tBench::kGrowable, status), bytesOf(pool));
    EXPECT_EQ(carrier.send(kGetCarrierInfo, std::nullopt, tBench::kGrowable, status),
        bytesOf(*carrier.driver->getCarrierInfo()));
    EXPECT_EQ(carrier.driver->getCarrierInfo()->linkValue1, 0u);
    EXPECT_EQ(carrier.driver->getCarrierInfo()->neighbourID1, kNoCarrierID);

    // Deactivated cards refuse the relay-count commands until the carrier starts again.
    EXPECT_EQ(carrier.codeOf(kDeactivateCards), 0);
    // Kept apart from status, which must still read 0 at the end for the requests that were meant
    // to succeed.
    tStatus2 counting;
    carrier.driver->relayCountCommand0(counting);
    EXPECT_EQ(counting.getCode(), -225400);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(CarrierRequests, TheFirmwareGoesToTheBrindleDeviceUnlessTheCarrierIsSimulated)
{
    // The first word is the length in bytes of what follows: two words of 4 bytes make 8. The
    // device receives only those 8 bytes, low byte first, so 0x11223344 arrives as 44 33 22 11.
    const tBytes image = tBytes().u32(8).u32(0x11223344).u32(0x55667788);
    for (bool simulated : {false, true}) {
        tCarrierCachesWarm warm;
        tLeakCheck leaks;
        tBench carrier({.simulated = simulated});
        EXPECT_EQ(carrier.codeOf(kDownloadFirmware, image), 0) << simulated;
        std::vector<u8> expected =
            simulated ? std::vector<u8>{} : std::vector<u8>{0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
        // The simulated carrier also reports 0, so only the empty receive buffer shows that the
        // download was left out.
        EXPECT_EQ(carrier.model.firmware.received(), expected) << simulated;
    }
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench uninitialised({.initialize = false});
    EXPECT_EQ(uninitialised.codeOf(kDownloadFirmware, image), -50004);
    // A carrier that was never initialised has taken no number from the counter and still holds
    // the marker for no id.
    EXPECT_EQ(uninitialised.driver->getCarrierInfo()->carrierID, kNoCarrierID);
}

TEST(CarrierServices, StrobeSlotsLendThreadsAndTellUnidentifiedCards)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier;
    tStatus2 before;
    EXPECT_EQ(carrier.driver->getSlotPrimitive(1, before), nullptr);
    EXPECT_EQ(before.getCode(), -225400);

    carrier.putCard(3);
    carrier.model.chip(4).present = true;  // erased: no identification record
    tStatus2 status;
    carrier.start(status);
    ASSERT_EQ(status.getCode(), 0);
    // One erased card is enough for the answer 1, even beside the readable card in slot 3.
    EXPECT_EQ(carrier.driver->hasUnidentifiedCard(status), 1u);
    EXPECT_EQ(carrier.driver->getPowerLimit(status), 0u);

    // Drops the writes made by the start, so that the log compared below holds the two pulses and
    // nothing else.
    carrier.model.clearLog();
    carrier.driver->pulseSlotBit64(3, status);
    carrier.driver->pulseSlotBit60(6, status);
    std::vector<std::pair<u32, u32>> writes;
    for (const auto& access : carrier.model.writes()) writes.emplace_back(access.address, access.value);
    // The bit is the slot number less one: slot 3 gives 1 << 2 = 0x4, and slot 6 gives 1 << 5 =
    // 0x20.
    EXPECT_EQ(writes, (std::vector<std::pair<u32, u32>>{{0x64, 0x4}, {0x60, 0x20}}));
    carrier.driver->pulseSlotBit64(7, status);
    EXPECT_EQ(status.getCode(), -225426);

    tStatus2 lending;
    std::vector<tCommandFIFOPrimitive*> lent;
    // Six primitives can be out at once. The seventh request returns null with -235416, and the
    // six already lent stay valid to give back.
    for (int i = 0; i < 6; ++i) lent.push_back(carrier.driver->acquireCommandFIFO(lending));
    EXPECT_EQ(lending.getCode(), 0);
    EXPECT_EQ(carrier.driver->acquireCommandFIFO(lending), nullptr);
    EXPECT_EQ(lending.getCode(), -235416);
    // The lending status already holds the refusal, so the returns need a clean one for their
    // check to mean anything.
    tStatus2 returning;
    for (tCommandFIFOPrimitive* fifo : lent) carrier.driver->releaseCommandFIFO(fifo, returning);
    EXPECT_EQ(returning.getCode(), 0);
}

TEST(CarrierServices, ACarrierWithoutCardsHasNoUnidentifiedCardAndALimitOf0)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier({.simulated = true});
    tStatus2 status;
    EXPECT_EQ(carrier.driver->getCarrierInfo()->carrierType, 29810u);
    // Before the start the call returns all ones together with an error. A caller must look at the
    // status before taking the value for a limit.
    EXPECT_EQ(carrier.driver->getPowerLimit(status), 0xFFFFFFFFu);
    EXPECT_EQ(status.getCode(), -225400);
    tStatus2 started;
    carrier.start(started);
    EXPECT_EQ(carrier.driver->hasUnidentifiedCard(started), 0u);
    EXPECT_EQ(carrier.driver->getPowerLimit(started), 0u);
    carrier.driver->refreshExpansionBus(started);
    carrier.driver->relayCountCommand2(started);
    // One status has run through the start, both queries, the bus refresh and the relay command,
    // so a 0 here covers them all on a simulated carrier.
    EXPECT_EQ(started.getCode(), 0);
}

}  // namespace
