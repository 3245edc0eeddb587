// The Tessel device driver on a carrier model, driven as the framework drives it: created by name,
// initialised on the node that the carrier made, configured, and sent its requests by code.
#include "registry/registries.h"
#include "status/tIntrinsicTypeReportable.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/tesselDeviceBench.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVTest;
using nQVTESK100::tStatus2;
using tBench = tTesselDeviceBench;

u32 valueItem(const tStatus2& status, u64 index)
{
    return nQVULM100::brokerCast<nQVTESK100::tUnsignedReportable>(&status.getDescription()->itemAt(index))->values()[0];
}

TEST(TesselDeviceDriver, ConnectsAndDisconnectsOnANonLatchingCardWithItsPower)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3});
    tStatus2 status;
    device.configure(status);
    ASSERT_EQ(status.getCode(), 0);
    device.connect(1, 2, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(device.closed(1, 2));
    EXPECT_FALSE(device.closed(1, 1));
    EXPECT_EQ(device.slotPower(1), 50u);
    device.disconnect(1, 2, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_FALSE(device.closed(1, 2));
    EXPECT_EQ(device.slotPower(1), 0u);
}

// Slot 3 is 2 in bits 20-25; the card's close time is 300 microseconds, 3000 tenths.
TEST(TesselDeviceDriver, PulsesALatchingRelayAndThenReleasesEveryCoilOfItsBank)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3}, {.nonLatching = false});
    tStatus2 status;
    device.configure(status);
    device.requests->resetSwitch(status);  // the transition that the first request would make
    ASSERT_EQ(status.getCode(), 0);
    std::vector<u32> before = device.executedWords();
    device.connect(1, 2, status);
    EXPECT_EQ(status.getCode(), 0);
    std::vector<u32> words = device.executedWords();
    words.erase(words.begin(), words.begin() + static_cast<long>(before.size()));
    EXPECT_EQ(words, (std::vector<u32>{0x042000DF, 0x08000000, 0x10000BB8, 0x04200000, 0x08000000, 0x100001F4}));
    EXPECT_TRUE(device.closed(1, 2));
    EXPECT_EQ(device.slotPower(1), 0u);  // a latching relay holds no power
    device.disconnect(1, 2, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_FALSE(device.closed(1, 2));
}

// The slot budget of power class 1 is 8800, 176 relays of 50. A call that closes 180 is refused as
// a whole: no word runs, no relay stays recorded closed, no power stays booked, and the refusal
// names the slot, the card and the number of relays that the slot cannot hold.
TEST(TesselDeviceDriver, ARefusalOfTheSlotsBudgetNamesItAndLeavesNothingBehind)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({4}, {.banks = 45});
    tStatus2 status;
    device.configure(status);
    device.requests->resetSwitch(status);
    ASSERT_EQ(status.getCode(), 0);
    u64 executed = device.executedWords().size();
    device.moveRelays(1, 0, 180, true, status);
    ASSERT_EQ(status.getCode(), -201416);
    ASSERT_EQ(status.getDescription()->itemCount(), 4u);
    EXPECT_EQ(valueItem(status, 1), 4u);  // the slot
    EXPECT_EQ(valueItem(status, 2), 1u);  // the card
    EXPECT_EQ(valueItem(status, 3), 177u);
    EXPECT_EQ(device.executedWords().size(), executed);
    EXPECT_EQ(device.slotPower(1), 0u);
    tStatus2 query;
    auto states = device.requests->relayStates({tBench::relay(1, 0), tBench::relay(1, 179)}, query);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].position, 10437u);  // open
    EXPECT_EQ(states[1].position, 10437u);
}

// The slot has room for two relays. Each drive is booked as it comes: a word that would hold a
// third relay is refused, although a later word of the call would open one. A refusal takes back
// what the earlier drives of its call booked, and still names the slot.
TEST(TesselDeviceDriver, EachDriveIsHeldToTheBudgetAsItComes)
{
    using nQVHost::nActionType::kCloseRelay;
    using nQVHost::nActionType::kOpenRelay;
    struct tCase {
        const char* what;
        u32 closedFirst;  // relays 0 to n - 1, closed by an earlier call
        std::vector<nQVHost::tRelayRequest> actions;
    };
    const tCase cases[] = {
        {"a close before the open that would make room", 2,
            {{kCloseRelay, tBench::relay(1, 4)}, {kOpenRelay, tBench::relay(1, 0)}}},
        {"a second drive of the card after one that was booked", 0,
            {{kCloseRelay, tBench::relay(1, 0)}, {kCloseRelay, tBench::relay(1, 4)},
                {kCloseRelay, tBench::relay(1, 5)}}},
    };
    for (const tCase& c : cases) {
        tTesselCachesWarm warm;
        tLeakCheck leaks;
        tBench device({3}, {.banks = 2});
        tStatus2 status;
        device.configure(status);
        device.requests->resetSwitch(status);
        ASSERT_EQ(status.getCode(), 0) << c.what;
        const u32 limit = device.carrier.slotAnswer(nQVTESSEL100::nCarrierControl::kGetSlotPowerLimit, 3, status);
        const u32 used = device.slotPower(1);
        nQVTESSEL100::tSlotPrimitive* slot = device.carrier.driver->getSlotPrimitive(3, status);
        const u32 held = limit - used - 2 * 50;
        ASSERT_EQ(slot->reservePower(held, status), 1u) << c.what;
        device.moveRelays(1, 0, c.closedFirst, true, status);
        ASSERT_EQ(status.getCode(), 0) << c.what;
        const u64 executed = device.executedWords().size();

        tStatus2 refused;
        device.requests->executeRelayActions(c.actions, refused);
        EXPECT_EQ(refused.getCode(), -201416) << c.what;
        EXPECT_EQ(device.executedWords().size(), executed) << c.what;
        EXPECT_EQ(device.slotPower(1), used + held + c.closedFirst * 50) << c.what;
        for (u32 relay : {0u, 1u, 4u, 5u})
            EXPECT_EQ(device.closed(1, relay), relay < c.closedFirst) << c.what << ", relay " << relay;
        slot->releasePower(held, status);
        EXPECT_EQ(status.getCode(), 0) << c.what;
    }
}

// A driver configured for a card type that draws nothing per relay has no count of relays to name.
TEST(TesselDeviceDriver, ARefusalOnACardTypeThatDrawsNothingNamesNoRelays)
{
    tTesselCachesWarm warm;
    tStatus2 status;
    nQVTESSEL100::tTesselCapabilitiesManagerGenerated::getCapabilities(30087, status);  // kept until unload
    tLeakCheck leaks;
    tBench unpowered({4}, {.banks = 45});
    unpowered.configuration.productID = 30087;
    tStatus2 refused;
    unpowered.configure(refused);
    unpowered.moveRelays(1, 0, 180, true, refused);
    ASSERT_EQ(refused.getCode(), -201416);
    EXPECT_EQ(valueItem(refused, 3), 0u);
}

// Each card's slot holds 112 relays easily, the carrier's 10000 not both: the second card's
// booking is refused by the carrier, and the first card's is taken back.
TEST(TesselDeviceDriver, ARefusalOfTheCarriersBudgetNamesTheCarrierAndTakesBackEveryCard)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({2, 5}, {.banks = 28});
    tStatus2 status;
    device.configure(status);
    ASSERT_EQ(status.getCode(), 0);
    std::vector<nQVHost::tRelayRequest> actions;
    for (u32 i = 0; i < 100; ++i) actions.push_back({nQVHost::nActionType::kCloseRelay, tBench::relay(1, i)});
    for (u32 i = 0; i < 110; ++i) actions.push_back({nQVHost::nActionType::kCloseRelay, tBench::relay(2, i)});
    device.requests->executeRelayActions(actions, status);
    ASSERT_EQ(status.getCode(), -201355);
    ASSERT_EQ(status.getDescription()->itemCount(), 3u);
    EXPECT_EQ(status.getDescription()->usageAt(1), 402u);  // the carrier's GUID
    EXPECT_EQ(valueItem(status, 2), 10000u);
    EXPECT_EQ(device.slotPower(1), 0u);
    EXPECT_EQ(device.slotPower(2), 0u);
    EXPECT_FALSE(device.closed(1, 0));
}

// A call that fails after its first drive was booked gives the booking back with the relay state,
// whichever action ends it.
TEST(TesselDeviceDriver, AFailedCallGivesBackThePowerOfItsEarlierDrives)
{
    using nQVHost::nActionType::kCloseRelay;
    struct tCase {
        u32 type;
        i32 code;
    };
    const tCase cases[] = {
        {nQVHost::nActionType::kConnect, -223100},  // a type that no relay-action list holds
        {nQVHost::nActionType::kWaitForTrigger, -200193},
    };
    for (const tCase& c : cases) {
        tTesselCachesWarm warm;
        tLeakCheck leaks;
        tBench device({3}, {.banks = 2});
        tStatus2 status;
        device.configure(status);
        device.requests->resetSwitch(status);
        ASSERT_EQ(status.getCode(), 0) << c.type;
        const u64 executed = device.executedWords().size();

        tStatus2 failed;
        device.requests->executeRelayActions(
            {{kCloseRelay, tBench::relay(1, 0)}, {c.type, tBench::relay(1, 4)}}, failed);
        EXPECT_EQ(failed.getCode(), c.code) << c.type;
        EXPECT_EQ(device.slotPower(1), 0u) << c.type;
        EXPECT_EQ(device.executedWords().size(), executed) << c.type;
        tStatus2 query;
        auto states = device.requests->relayStates({tBench::relay(1, 0)}, query);
        ASSERT_EQ(states.size(), 1u) << c.type;
        EXPECT_EQ(states[0].position, nQVHost::kRelayOpen) << c.type;
    }
}

// A card of class 2 joins the simulated carrier and brings its limit down to 3900, below the 4000
// that the device's 80 closed relays hold. A call that opens one relay and then closes another is
// refused at the close; the open's release is taken back although the budget is still over its
// limit, since the relay that the restored record keeps closed still draws its power.
TEST(TesselDeviceDriver, ARefusalOverABudgetThatFellBelowItsUseTakesBackTheCallsReleases)
{
    using nQVHost::nActionType::kCloseRelay;
    using nQVHost::nActionType::kOpenRelay;
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3}, {.simulated = true, .banks = 21});
    tStatus2 status;
    device.configure(status);
    device.moveRelays(1, 0, 80, true, status);
    device.carrier.addDevice(tCarrierDriverBench::device({tCarrierDriverBench::card(5, 1, 2)}, 0xD5), status);
    ASSERT_EQ(status.getCode(), 0);
    const u32 limit = device.carrier.slotAnswer(
        nQVTESSEL100::nCarrierControl::kGetCarrierPowerLimit, nQVTESSEL100::nCarrierControl::kAnySlot, status);
    ASSERT_EQ(limit, 3900u);

    tStatus2 refused;
    device.requests->executeRelayActions(
        {{kOpenRelay, tBench::relay(1, 0)}, {kCloseRelay, tBench::relay(1, 80)}}, refused);
    EXPECT_EQ(refused.getCode(), -201355);
    EXPECT_EQ(device.slotPower(1), 4000u);
    EXPECT_EQ(device.carrier.slotAnswer(nQVTESSEL100::nCarrierControl::kGetCarrierPowerUsage,
                  nQVTESSEL100::nCarrierControl::kAnySlot, status),
        4000u);
    tStatus2 query;
    auto states = device.requests->relayStates({tBench::relay(1, 0), tBench::relay(1, 80)}, query);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].position, nQVHost::kRelayClosed);
    EXPECT_EQ(states[1].position, nQVHost::kRelayOpen);
    EXPECT_EQ(status.getCode(), 0);
}

// Relay kx, numbered 0x8001, has a bit above the card fields: it would drive relay 1 of card 1 while
// the relay state records a relay of its own. Every road refuses it before anything moves.
TEST(TesselDeviceDriver, ARelayNumberBeyondTheCardFieldsIsRefusedOnEveryRoad)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3});
    device.topology.hardwareStateValid(1);
    device.topology.channel(u"cx");
    device.topology.channel(u"nx");
    device.topology.relay(u"kx", 0x8001);
    device.topology.connection(u"cx", u"nx").relays(u"kx");
    tStatus2 status;
    device.configure(status);
    ASSERT_EQ(status.getCode(), 0);
    const u64 executed = device.executedWords().size();

    tStatus2 connect;
    device.requests->connect(u"cx", u"nx", connect);
    EXPECT_EQ(connect.getCode(), -223100);
    tStatus2 again;  // the refused connect left no route behind
    device.requests->connect(u"cx", u"nx", again);
    EXPECT_EQ(again.getCode(), -223100);
    tStatus2 count;
    device.requests->relayCounts({u"kx"}, count);
    EXPECT_EQ(count.getCode(), -223100);
    tStatus2 preset;
    device.requests->setForName(1028, u"kx", 40, preset);
    EXPECT_EQ(preset.getCode(), -223100);
    tStatus2 reset;
    device.requests->resetSwitch(reset);
    EXPECT_EQ(reset.getCode(), -223100);

    EXPECT_EQ(device.executedWords().size(), executed);
    EXPECT_FALSE(device.closed(1, 1));
    EXPECT_EQ(device.carrier.model.ramWord(3, 1), 0u);
}

TEST(TesselDeviceDriver, AnswersItsOwnRequestsAndRefusesDeployAndRecreation)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({2, 6});
    tStatus2 status;
    device.configure(status);
    ASSERT_EQ(status.getCode(), 0);
    // 1013 reads back what 1012 set on the slots; 1038 gives the cards' records.
    device.requests->setU32(1012, 2000, status);
    EXPECT_EQ(device.requests->getU32(1013, status), 2000u);
    std::vector<u8> times = device.requests->send(1038, std::nullopt, tCarrierDriverBench::kGrowable, status);
    EXPECT_EQ(times, (std::vector<u8>{0x2C, 1, 0, 0, 100, 0, 0, 0}));  // 300 and 100
    std::vector<u8> typeAndCards = device.requests->send(1037, std::nullopt, tCarrierDriverBench::kGrowable, status);
    EXPECT_EQ(typeAndCards, (std::vector<u8>{0x10, 0x75, 0, 0, 2, 0, 0, 0}));  // 29968, two cards
    EXPECT_EQ(status.getCode(), 0);
    for (auto [code, expected] : {std::pair{1005u, -200193}, {1023u, -200193}, {1027u, -223103}}) {
        tStatus2 refused;
        device.requests->send(code, std::vector<u8>{}, tCarrierDriverBench::kGrowable, refused);
        EXPECT_EQ(refused.getCode(), expected) << code;
    }
}

TEST(TesselDeviceDriver, ASimulatedDeviceTakesItsTimesFromTheCardsCapabilities)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({1}, {.simulated = true});
    tStatus2 status;
    device.configure(status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(device.requests->getU32(1013, status), 500u);
    EXPECT_EQ(device.requests->getU32(1018, status), 1u);
    device.connect(1, 0, status);
    EXPECT_EQ(status.getCode(), 0);
    // A simulated card cannot leave simulation.
    tStatus2 refused;
    device.requests->setU32(1017, 0, refused);
    EXPECT_EQ(refused.getCode(), -200856);
    EXPECT_EQ(device.requests->getU32(1018, status), 1u);
}

TEST(TesselDeviceDriver, WithoutItsBusEveryRequestIsRefused)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({2}, {.initialize = false});
    tStatus2 status;
    i32 code = 0;
    nQVVEK100::iDevice* node = nQVVEK100::iDeviceTree::getDeviceTree().getDevice(device.nodeId(), code);
    node->setU32Attribute(4, 0x10000, status);
    device.requests->initialize(tBench::kGUID, device.nodeId(), status);
    EXPECT_EQ(status.getCode(), -223100);
    tStatus2 query;
    device.requests->getU32(1018, query);
    EXPECT_EQ(query.getCode(), -223156);
}

}  // namespace

namespace {

using namespace nQVTest;
using nQVTESK100::tStatus2;
using tBench = tTesselDeviceBench;

// Each close counts in the relay's slot-RAM word; a preset writes it.
TEST(TesselDeviceDriver, ReadsAndPresetsRelayCountsInTheSlotsMemory)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({2, 5});
    tStatus2 status;
    device.configure(status);
    device.connect(2, 3, status);
    device.disconnect(2, 3, status);
    device.connect(2, 3, status);
    ASSERT_EQ(status.getCode(), 0);
    auto counts = device.requests->relayCounts({tBench::relay(2, 3), tBench::relay(1, 3)}, status);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].count, 2u);
    EXPECT_EQ(counts[1].count, 0u);
    device.requests->setForName(1028, tBench::relay(2, 3), 40, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(device.carrier.model.ramWord(5, 3), 40u);
    EXPECT_EQ(device.requests->relayCounts({tBench::relay(2, 3)}, status).at(0).count, 40u);
}

// A stop deletes what the device's bus borrowed, and the device with its node: the carrier closes
// the bus first, which then refuses, and a reload finds no node to open it on.
TEST(TesselDeviceDriver, AStoppedCarrierClosesTheBusFirst)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3});
    tStatus2 status;
    device.configure(status);
    device.connect(1, 1, status);
    ASSERT_EQ(status.getCode(), 0);
    device.carrier.stop(status);
    EXPECT_EQ(status.getCode(), 0);
    for (u32 code : {1018u, 1037u, 1039u}) {
        tStatus2 refused;
        device.requests->send(code, std::nullopt, tCarrierDriverBench::kGrowable, refused);
        EXPECT_EQ(refused.getCode(), -225400) << code;
    }
    tStatus2 connect;
    device.connect(1, 0, connect);
    EXPECT_EQ(connect.getCode(), -225400);
    tStatus2 reload;
    device.requests->reload(device.configuration, device.topology, reload);
    EXPECT_TRUE(reload.isFatal());
}

TEST(TesselDeviceDriver, AReloadWithoutCapabilitiesEndsBeforeItClosesAnything)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3});
    tStatus2 status;
    device.requests->reload(device.configuration, device.topology, status);
    EXPECT_EQ(status.getCode(), -223100);
    tStatus2 still;
    EXPECT_EQ(device.requests->getU32(1018, still), 0u);
    EXPECT_EQ(still.getCode(), 0);
}

// The thread runs exactly while a real device's primitives want it: also when the device was
// configured in simulation and left it, and never after the driver went in simulation.
TEST(TesselDeviceDriver, TheThreadRunsWhileTheDeviceIsRealAndIsStoppedWhenItGoes)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    {
        tBench device({3});
        tStatus2 status;
        device.requests->setU32(1017, 1, status);
        device.configure(status);
        EXPECT_FALSE(device.threadRunning());
        device.requests->setU32(1017, 0, status);
        ASSERT_EQ(status.getCode(), 0);
        EXPECT_TRUE(device.threadRunning());
        device.connect(1, 1, status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_TRUE(device.closed(1, 1));

        device.requests->setU32(1017, 1, status);
        u32 lent = device.thread();
        device.destroy();
        EXPECT_FALSE(device.carrier.model.threadRunning(lent));
    }
}

// What simulation recorded never reached the card; the first request after it drives it there.
TEST(TesselDeviceDriver, LeavingSimulationDrivesTheCardToTheRecordAtTheNextRequest)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3});
    tStatus2 status;
    device.configure(status);
    device.requests->setU32(1017, 1, status);
    device.connect(1, 2, status);
    device.requests->setU32(1017, 0, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_FALSE(device.closed(1, 2));
    device.connect(1, 1, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(device.closed(1, 1));
    EXPECT_TRUE(device.closed(1, 2)) << "the record holds k1_2 closed";
}

// The words go to the device's thread at once and only the settle waits on it: a thread that stays
// busy holds every word, and its settle timeout leaves the device free for the next request.
TEST(TesselDeviceDriver, ASettleTimeoutOnABusyThreadAsksForNoReset)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3});
    tStatus2 status;
    device.configure(status);
    device.requests->resetSwitch(status);
    ASSERT_EQ(status.getCode(), 0);
    device.carrier.model.failFrom(1, {.staysBusy = true});
    device.requests->executeSettled({{nQVHost::nActionType::kCloseRelay, tBench::relay(1, 2)}}, status);
    EXPECT_EQ(status.getCode(), nQVKOR100::kStatusTimeout);
    device.carrier.model.failFrom(1, {});
    tStatus2 next;
    device.connect(1, 1, next);
    EXPECT_EQ(next.getCode(), 0) << "no reset asked for";
    EXPECT_TRUE(device.closed(1, 1));
}

TEST(TesselDeviceDriver, ARefreshWithoutAPowerFaultChecksTheCards)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3});
    tStatus2 status;
    device.configure(status);
    device.requests->send(1001, std::vector<u8>{}, tCarrierDriverBench::kGrowable, status);
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace

namespace {

using namespace nQVTest;
using nQVTESK100::tStatus2;
using tBench = tTesselDeviceBench;

// An unidentified card leaves the carrier no power (it counts as a limit of 0), and a refused
// drive names the carrier of the unidentified card.
TEST(TesselDeviceDriver, ADriveRefusedWhileACardIsUnidentifiedNamesTheCarrier)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3}, {.erasedCards = {5}});
    tStatus2 status;
    device.configure(status);
    ASSERT_EQ(status.getCode(), 0);
    device.connect(1, 0, status);
    EXPECT_EQ(status.getCode(), -201422);
    ASSERT_NE(status.getDescription(), nullptr);
    EXPECT_EQ(status.getDescription()->usageAt(1), 402u);
    EXPECT_FALSE(device.closed(1, 0));
}

TEST(TesselDeviceDriver, RefusesACommandClassOfAnotherDevice)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({3});
    device.configuration.commandClass = "nQVKOR100::tPXIA1Command";
    tStatus2 status;
    device.configure(status);
    EXPECT_EQ(status.getCode(), -89000);
    EXPECT_EQ(nQVKOR100::switchStateRegistry().peek(tBench::kGUID), nullptr);  // nothing was loaded
}

}  // namespace

namespace {

using namespace nQVTest;
using nQVTESK100::tStatus2;
using tBench = tTesselDeviceBench;

// Two devices whose relays use analog-bus line 3: while one holds it, the other finds no free route
// and moves nothing; once it is given back, the other connects.
TEST(TesselDeviceDriver, DevicesOfACarrierShareItsAnalogBusLines)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tBench device({2}, {.otherCards = {5}, .busLines = {3}});
    tStatus2 status;
    device.configure(status);
    tTesselDriverOn other(device.carrier, 5, {.busLines = {3}});
    device.connect(1, 0, status);
    ASSERT_EQ(status.getCode(), 0);
    auto freeFor = [&](u32 deviceId) {
        return device.carrier.answer(
            nQVTESSEL100::nCarrierControl::kQueryLine, tBytes().u32(deviceId).u32(3).u32(1), status);
    };
    EXPECT_EQ(freeFor(5), 0u);
    EXPECT_EQ(freeFor(2), 1u);
    tStatus2 refused;
    other.requests->connect(tBench::common(1, 1), tBench::contact(1, 1), refused);
    EXPECT_EQ(refused.getCode(), -200180);  // no free route
    EXPECT_FALSE(device.carrier.model.relayClosed(5, 0, 1));
    device.disconnect(1, 0, status);
    other.requests->connect(tBench::common(1, 1), tBench::contact(1, 1), status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(device.carrier.model.relayClosed(5, 0, 1));
}

// When the channel at the end of the route owns the relay on the line, a route blocked by the other
// device names the channel and the line: -201352 while the line is held alone, -201436 while it is
// shared in the mode of one line and the other device claims two.
TEST(TesselDeviceDriver, ARouteBlockedByAnotherDevicesLineNamesTheLine)
{
    struct tCase {
        bool sharing;
        std::vector<u32> otherLines;
        i32 code;
    };
    const tCase cases[] = {{false, {3}, -201352}, {true, {3, 4}, -201436}};
    for (const tCase& c : cases) {
        tTesselCachesWarm warm;
        tLeakCheck leaks;
        tBench device({2}, {.otherCards = {5}, .busLines = {3}, .onTheBus = true, .sharing = c.sharing});
        tStatus2 status;
        device.configure(status);
        tTesselDriverOn other(device.carrier, 5, {.busLines = c.otherLines, .onTheBus = true, .sharing = c.sharing});
        device.connect(1, 0, status);
        ASSERT_EQ(status.getCode(), 0);
        tStatus2 refused;
        other.requests->connect(tBench::common(1, 1), tBench::contact(1, 1), refused);
        EXPECT_EQ(refused.getCode(), c.code);
        ASSERT_NE(refused.getDescription(), nullptr);
        EXPECT_EQ(refused.getDescription()->usageAt(1), nQVKOR100::nUsage::kAnalogBusLine);
        EXPECT_EQ(valueItem(refused, 1), 3u);
        EXPECT_FALSE(device.carrier.model.relayClosed(5, 0, 1));
    }
}

}  // namespace

namespace {

using namespace nQVTest;
using nQVTESK100::tStatus2;
using tBench = tTesselDeviceBench;

// Every allocation of the bring-up and of a connect fails in turn: a connect that reports success
// has closed the relay, and the driver goes without a crash or a leak.
TEST(TesselDeviceDriver, AFailedAllocationAnywhereFailsCleanly)
{
    tTesselCachesWarm warm;
    u64 points = sweepAllocations([](const tFaultPoint& point) {
        tLeakCheck leaks;
        tBench device({3}, {.initialize = false});
        tStatus2 status;
        point.arm();
        device.requests->initialize(tBench::kGUID, device.nodeId(), status);
        device.configure(status);
        device.connect(1, 0, status);
        if (status.getCode() == 0) {
            EXPECT_TRUE(device.closed(1, 0));
        }
    });
    EXPECT_GT(points, 20u);
}

}  // namespace

namespace {

using namespace nQVTest;
using nQVTESK100::tStatus2;
using tBench = tTesselDeviceBench;

// The carrier goes first, by a removal of the device or by its own destruction: the driver is left
// with a closed bus, refuses, and goes later without a crash or a leak.
TEST(TesselDeviceDriver, OutlivesItsDeviceAndItsCarrier)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    for (bool destroyCarrier : {false, true}) {
        tBench device({3});
        tStatus2 status;
        device.configure(status);
        device.connect(1, 1, status);
        ASSERT_EQ(status.getCode(), 0);
        if (destroyCarrier)
            device.carrier.destroy();
        else
            device.carrier.removeDevice(3, status);
        EXPECT_EQ(status.getCode(), 0);
        tStatus2 refused;
        device.connect(1, 0, refused);
        EXPECT_EQ(refused.getCode(), -225400) << destroyCarrier;
        device.destroy();
    }
}

}  // namespace
