// The Tessel device command over a bus that writes down what it is asked. The bus makes words of
// its own, easy to read: relay 0x4C0B3210 (card C, bank B, then the codes of relays 3 to 0 as hex
// digits), marker 0x8, settle marker 0xC, delay 0xD000000 + microseconds.
#include "caps/tTesselCapabilitiesManagerGenerated.h"
#include "command/tTesselDeviceCommand.h"
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"
#include "tests/support/tesselBusStub.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVTest;
using nQVTESK100::tStatus2;

constexpr u32 kMarker = 0x8;
constexpr u32 kSettleMarker = 0xC;
constexpr u32 kCardType = 29968;  // 50 a closed relay

constexpr u32 delayWord(u32 micros) { return 0xD000000 + micros; }

struct tRecordingBus final : tTesselBusStub {
    u32 makeRelayCommand(u32 card, u32 bank, u32 a0, u32 a1, u32 a2, u32 a3, tStatus2&) noexcept override
    {
        return 0x40000000 | card << 20 | bank << 16 | a3 << 12 | a2 << 8 | a1 << 4 | a0;
    }
    u32 makeMarkerCommand(tStatus2&) noexcept override { return kMarker; }
    u32 makeSettleMarkerCommand(tStatus2&) noexcept override { return kSettleMarker; }
    u32 makeDelayCommand(u32 time, tStatus2&) noexcept override { return delayWord(time); }
    u32 getProductID(tStatus2&) noexcept override { return kCardType; }
    void getMaxRelayTimes(u32* close, u32* open, tStatus2&) noexcept override
    {
        *close = closeTime;
        *open = openTime;
    }
    u32 reservePower(u32 card, u32, u32 amount, tStatus2&) noexcept override
    {
        log.push_back("reserve " + std::to_string(card) + " " + std::to_string(amount));
        return refusedCard == card ? 0 : 1;
    }
    u32 releasePower(u32 card, u32, u32 amount, tStatus2&) noexcept override
    {
        log.push_back("release " + std::to_string(card) + " " + std::to_string(amount));
        return 1;
    }
    void releaseAllPower(u32 card, u32, tStatus2&) noexcept override
    {
        log.push_back("release all " + std::to_string(card));
    }
    void takeBackPower(u32 card, u32, nQVTESSEL100::tPowerBooking booking, u32 amount, tStatus2&) noexcept override
    {
        const char* what = booking == nQVTESSEL100::tPowerBooking::kReserved ? "reserved " : "released ";
        log.push_back("take back " + std::string(what) + std::to_string(card) + " " + std::to_string(amount));
    }

    u32 closeTime = 300;
    u32 openTime = 100;
    u32 refusedCard = 0;
    std::vector<std::string> log;
};

// A device of two cards with relays k0 to k3 on card 1 and k1024 to k1027 on card 2, bank 0.
class tTesselCommand : public ::testing::Test {
protected:
    tTesselCommand() { command = createCommand(nQVKOR100::tTesselDeviceCommand::kClassName); }

    nQVKOR100::tTesselDeviceCommand& tessel()
    {
        return *nQVULM100::brokerCast<nQVKOR100::tTesselDeviceCommand>(command->___ULMGetTObject());
    }
    tSwitchStatePtr device(bool nonLatching, void (*shape)(nQVHost::tTopology&) = nullptr)
    {
        nQVHost::tTopology topology(nQVHost::tRelayStateKind::kTessel);
        topology.nonLatchingSwitch(nonLatching ? 1 : 0);
        for (u32 card = 0; card < 2; ++card)
            for (u32 i = 0; i < 4; ++i) topology.relay(relayName(card << 10 | i), card << 10 | i);
        topology.timing().closeSettling = 700;
        topology.timing().openSettling = 100;
        if (shape != nullptr) shape(topology);
        tStatus2 status;
        tessel().setDevice(&bus, status);
        return load(topology);
    }
    std::vector<u32> run(nQVKOR100::tSwitchState& state, const std::vector<tStep>& steps, tStatus2& status,
        u32* result = nullptr, u32 counting = 0)
    {
        nQVKOR100::tCommandList words;
        u32 answer = command->getImmediateCommands(actionsOf(steps), words, state, counting, status);
        if (result != nullptr) *result = answer;
        return wordsOf(words);
    }

    // The card's capability record stays until unload: it is made before the leak check.
    struct tWarm {
        tWarm()
        {
            tStatus2 status;
            nQVTESSEL100::tTesselCapabilitiesManagerGenerated::getCapabilities(kCardType, status);
        }
    } warm;
    tLeakCheck leaks;
    tRecordingBus bus;
    tCommandPtr command;
};

TEST_F(tTesselCommand, ANonLatchingBankTakesItsChangesInOneWordAndSettlesOnce)
{
    auto state = device(true);
    tStatus2 status;
    auto words = run(*state, {closeRelay(0), closeRelay(1), settle(), settle()}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(words, (std::vector<u32>{0x40103311, kMarker, kSettleMarker}));
    EXPECT_EQ(bus.log, (std::vector<std::string>{"reserve 1 100"}));
    // Two cards are two drives, with one marker after the last.
    words = run(*state, {openRelay(1), closeRelay(1024)}, status);
    EXPECT_EQ(words, (std::vector<u32>{0x40103303, 0x40203331, kMarker}));
}

// Each latching relay is pulsed for its time, then its bank let go; a settle after a close waits
// what the close settling time adds to the close time.
TEST_F(tTesselCommand, ALatchingRelayIsPulsedAlone)
{
    auto state = device(false);
    tStatus2 status;
    auto words = run(*state, {closeRelay(0), closeRelay(1), settle()}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(words,
        (std::vector<u32>{0x40103331, kMarker, delayWord(300), 0x40100000, kMarker, delayWord(50), 0x40103313, kMarker,
            delayWord(300), 0x40100000, kMarker, delayWord(50), delayWord(400)}));
    EXPECT_TRUE(bus.log.empty());
}

// 2000000 microseconds beyond the open time take two delay words, the first as long as one holds.
// An open settling time that is not set asks for no delay at all.
TEST_F(tTesselCommand, ALongSettleIsSplitAndAnUnsetOneIsNone)
{
    auto state = device(false, [](nQVHost::tTopology& t) { t.timing().openSettling = 2000100; });
    tStatus2 status;
    // The relay is open already: only the settle makes words.
    auto words = run(*state, {openRelay(2), settle()}, status);
    EXPECT_EQ(words, (std::vector<u32>{delayWord(1677721), delayWord(322279)}));

    auto unset = device(false, [](nQVHost::tTopology& t) { t.timing().openSettling = 0xFFFFFFFF; });
    words = run(*unset, {openRelay(2), settle()}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(words.empty());
}

// A refusal of the second card's power takes back the whole call: the first card's relay is
// recorded open again and its power given back.
TEST_F(tTesselCommand, ARefusedCallLeavesTheRelayStateAndThePowerAsTheyWere)
{
    auto state = device(true);
    auto before = relayStateOf(*state);
    bus.refusedCard = 2;
    tStatus2 status;
    u32 result = 0;
    auto words = run(*state, {closeRelay(0), settle(), closeRelay(1024), closeRelay(1025)}, status, &result);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(result, 1u);
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(relayStateOf(*state), before);
    EXPECT_EQ(bus.log, (std::vector<std::string>{"reserve 1 50", "reserve 2 100", "take back reserved 1 50"}));
}

TEST_F(tTesselCommand, TheDriveLimitOverrideTurnsThePowerCheckOffOrRefusesEveryDrive)
{
    auto unlimited = device(true, [](nQVHost::tTopology& t) { t.driveLimitOverride(-1); });
    tStatus2 status;
    run(*unlimited, {closeRelay(0)}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(bus.log.empty());

    auto limited = device(true, [](nQVHost::tTopology& t) { t.driveLimitOverride(5); });
    u32 result = 0;
    run(*limited, {closeRelay(0)}, status, &result);
    EXPECT_EQ(status.getCode(), -200077);
    EXPECT_EQ(result, 1u);
}

// An open that usage counting keeps closed leaves its relay's coil alone.
TEST_F(tTesselCommand, ACountedOpenThatLeavesTheRelayClosedDoesNotReleaseIt)
{
    auto state = device(true, [](nQVHost::tTopology& t) {
        t.usageCounting();
        t.relay(relayName(0)).counted().closed().usageCount(2);
        t.relay(relayName(1)).counted();
    });
    tStatus2 status;
    auto words = run(*state, {openRelay(0), closeRelay(1)}, status, nullptr, 1);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(words, (std::vector<u32>{0x40103313, kMarker}));
}

TEST_F(tTesselCommand, RefusesWhatATesselDeviceCannotDo)
{
    auto state = device(true);
    struct tCase {
        std::vector<tStep> steps;
        i32 code;
    };
    const tCase cases[] = {
        {{generateTrigger()}, -200193},
        {{waitForTrigger()}, -200193},
        {{delay(5)}, -200193},
        {{connect()}, -223100},
    };
    for (const tCase& c : cases) {
        tStatus2 status;
        u32 result = 7;
        run(*state, c.steps, status, &result);
        EXPECT_EQ(status.getCode(), c.code);
        EXPECT_EQ(result, 0u);
    }
    tStatus2 status;
    tessel().setDevice(nullptr, status);
    run(*state, {closeRelay(0)}, status);
    EXPECT_EQ(status.getCode(), -223156);
}

// A transition books each card's own closed relays, and drives no bank without relays.
TEST_F(tTesselCommand, ATransitionDrivesEveryBankAndBooksEachCardsPower)
{
    auto state = device(true, [](nQVHost::tTopology& t) {
        t.relay(relayName(0)).closed();
        t.relay(relayName(1024)).closed();
        t.relay(relayName(1025)).closed();
        t.bank(1);  // card 1, bank 1, without relays
    });
    tStatus2 status;
    nQVKOR100::tCommandList words;
    command->getSwitchStateTransitionCommands(words, *state, nQVKOR100::tSwitchStateTransition::kFromUnknownState,
        nQVKOR100::tSwitchStateTransitionOptimizationType::kExplicit, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(wordsOf(words), (std::vector<u32>{0x40100001, 0x40200011, kMarker}));
    EXPECT_EQ(bus.log, (std::vector<std::string>{"release all 1", "reserve 1 50", "release all 2", "reserve 2 100"}));
}

}  // namespace
