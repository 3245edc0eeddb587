// The device bus of a Tessel device on a started carrier, made as the device driver makes it.
#include "carrier/bus/tTesselBus.h"
#include "tests/support/carrierDriverBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace nQVTest;
using namespace nQVTESSEL100;
using nQVTESK100::tStatus2;
using tBench = tCarrierDriverBench;

constexpr u32 kCardType = 29968;

struct tBusDelete {
    void operator()(iTesselBus* bus) const
    {
        tStatus2 status;
        bus->close(status);
        delete bus;
    }
};
using tBusPtr = std::unique_ptr<iTesselBus, tBusDelete>;

u16 carrierId(tBench& carrier) { return carrier.driver->getCarrierInfo()->carrierID; }

// A started carrier with a card of the type in each slot given, one device per group of slots.
void startWithDevices(tBench& carrier, const std::vector<std::vector<u32>>& devices, bool simulated = false)
{
    tStatus2 status;
    if (!simulated)
        for (const auto& slots : devices)
            for (u32 slot : slots) carrier.putCard(slot, 1, kCardType);
    carrier.start(status);
    u8 tag = 0xA0;
    for (const auto& slots : devices) {
        std::vector<tCardInfo> cards;
        for (u32 slot : slots) {
            tCardInfo card = tBench::card(slot, simulated ? 1 : 0);
            card.productID = kCardType;
            cards.push_back(card);
        }
        tDeviceInfo device = tBench::device(cards, tag++);
        device.deviceType = kCardType;
        carrier.addDevice(device, status);
    }
    ASSERT_EQ(status.getCode(), 0);
}

TEST(TesselBus, RefusesEverythingBeforeItIsInitialised)
{
    tLeakCheck leaks;
    tTesselBus bus;
    auto refused = [&](auto&& operation) {
        tStatus2 status;
        u32 answer = operation(status);
        EXPECT_EQ(status.getCode(), -225400);
        return answer;
    };
    EXPECT_EQ(refused([&](tStatus2& s) { return bus.getProductID(s); }), 0xFFFFFFFFu);
    EXPECT_EQ(refused([&](tStatus2& s) { return bus.isCommandFIFOEmpty(s); }), 0u);
    EXPECT_EQ(refused([&](tStatus2& s) { return bus.getCarrierSlot(1, s); }), 0xFFFFFFFFu);
    EXPECT_EQ(refused([&](tStatus2& s) { return bus.reservePower(1, 0, 10, s); }), 0u);
    EXPECT_EQ(refused([&](tStatus2& s) { return bus.getPowerFlagA(1, 0, s); }), 1u);
    EXPECT_EQ(refused([&](tStatus2& s) { return bus.makeMarkerCommand(s); }), 0xFFFFFFFFu);
    refused([&](tStatus2& s) {
        bus.acquireAnalogBus(s);
        return 0u;
    });
}

// Cards are numbered in slot order: slots 5, 2 and 4 are cards 3, 1 and 2.
TEST(TesselBus, NumbersTheCardsInSlotOrderAndChecksCardAndSupply)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier;
    startWithDevices(carrier, {{5, 2, 4}});
    tStatus2 status;
    tBusPtr bus(tTesselBus::create(carrierId(carrier), 2, status));
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(bus->getCardCount(status), 3u);
    EXPECT_EQ(bus->getCarrierSlot(1, status), 2u);
    EXPECT_EQ(bus->getCarrierSlot(3, status), 5u);
    EXPECT_EQ(bus->makeRelayCommand(3, 1, 1, 3, 3, 3, status), 0x044001FDu);
    EXPECT_EQ(bus->getProductID(status), kCardType);
    u32 close = 0;
    u32 open = 0;
    bus->getMaxRelayTimes(&close, &open, status);
    EXPECT_EQ(close, 300u);
    EXPECT_EQ(open, 100u);
    EXPECT_EQ(status.getCode(), 0);
    for (u32 card : {0u, 4u}) {
        tStatus2 refused;
        EXPECT_EQ(bus->getCarrierSlot(card, refused), 0xFFFFFFFFu);
        EXPECT_EQ(refused.getCode(), -225400) << card;
    }
    tStatus2 supply;
    EXPECT_EQ(bus->reservePower(1, 1, 10, supply), 0u);
    EXPECT_EQ(supply.getCode(), -225400);
}

// With every thread lent, a second bus of a device fails; its close gives back nothing of what
// the device's first bus holds.
TEST(TesselBus, ABusThatFailedToInitialiseTakesNothingFromAnother)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier;
    startWithDevices(carrier, {{1}, {2}, {3}, {4}, {5}, {6}});
    tStatus2 status;
    std::vector<tBusPtr> buses;
    for (u32 device = 1; device <= 6; ++device)
        buses.emplace_back(tTesselBus::create(carrierId(carrier), device, status));
    ASSERT_EQ(status.getCode(), 0);
    iTesselBus& first = *buses[0];
    EXPECT_EQ(first.reservePower(1, 0, 50, status), 1u);
    first.acquireAnalogBus(status);
    first.reserveAnalogBusLine(3, tReservationMode::kExclusive, status);
    first.releaseAnalogBus(status);
    ASSERT_EQ(status.getCode(), 0);

    tStatus2 lent;
    EXPECT_EQ(tTesselBus::create(carrierId(carrier), 1, lent), nullptr);
    EXPECT_EQ(lent.getCode(), -235416);
    EXPECT_EQ(carrier.slotAnswer(nCarrierControl::kGetSlotPowerUsage, 1, status), 50u);
    EXPECT_EQ(carrier.answer(nCarrierControl::kQueryLine, tBytes().u32(2).u32(3).u32(1), status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(TesselBus, ACloseOnAnErrorDoesNothingAndAClosedBusOpensAgain)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier;
    startWithDevices(carrier, {{3}});
    tStatus2 status;
    tBusPtr bus(tTesselBus::create(carrierId(carrier), 3, status));
    ASSERT_NE(bus, nullptr);
    tStatus2 failed;
    failed.setCode(-1, "test", __FILE__, __LINE__);
    bus->close(failed);
    EXPECT_EQ(bus->getCardCount(status), 1u);
    bus->close(status);
    tStatus2 closed;
    bus->getCardCount(closed);
    EXPECT_EQ(closed.getCode(), -225400);
    bus->initialize(carrierId(carrier), 3, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(bus->getCarrierSlot(1, status), 3u);
}

TEST(TesselBus, ASimulatedDeviceTouchesNoHardwareAndCannotLeaveSimulation)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tBench carrier({.simulated = true});
    startWithDevices(carrier, {{2}}, true);
    tStatus2 status;
    tBusPtr bus(tTesselBus::create(carrierId(carrier), 2, status));
    ASSERT_NE(bus, nullptr);
    iTesselBus::tWords words;
    words.pushBack(bus->makeRelayCommand(1, 0, 1, 3, 3, 3, status));
    u64 time = 99;
    carrier.model.clearLog();
    bus->writeCommands(words, &time, status);
    EXPECT_EQ(time, 0u);
    EXPECT_TRUE(carrier.model.writes().empty());
    EXPECT_EQ(bus->isCommandFIFOEmpty(status), 1u);
    EXPECT_EQ(bus->getCommandFIFOStatus(status), 0u);
    EXPECT_EQ(bus->readSlotRam(1, 5, status), 0u);
    bus->relayCountCommand(5, status);
    EXPECT_EQ(status.getCode(), 0);
    tStatus2 leave;
    bus->setSimulated(0, leave);
    EXPECT_EQ(leave.getCode(), -200856);
    EXPECT_EQ(bus->isSimulated(status), 1u);
}

}  // namespace
