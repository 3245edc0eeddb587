// The CA1 command class: bank words carry the bank in bits 24 to 29 and a code per relay (1 closed,
// 2 open, 0 absent); bank 34 takes its closed mask. Command time 4000, typical time 416, template
// 0x23000000.
#include "tests/command/commandTesting.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

class CA1Command : public tCommandTest {
protected:
    // Bank 2 full, two relays of bank 34; close settling 5000 gives a settle delay of 1416.
    void SetUp() override
    {
        for (u32 relay = 16; relay < 24; ++relay) device.relay(relayName(relay), relay);
        device.relay(relayName(272), 272);
        device.relay(relayName(273), 273).closed();
        device.timing().closeSettling = 5000;
        state = load(device);
        command = createCommand("nQVKOR100::tCA1Command");
    }
};

TEST_F(CA1Command, EncodesTimingActions)
{
    struct tCase {
        std::vector<tStep> steps;
        tWords expected;
    };
    const tCase cases[] = {
        {{delay(1000)}, {0x23000000, 0x2F000000}},
        {{delay(10000)}, {0x23000000, 0x2F000000 | 6000}},
        {{settle()}, {0x2F000000 | 1416}},
        {{waitForTrigger(112)}, {0x2C000000 | 40}},
        {{generateTrigger(1001)}, {0x2F000000 | 1416, 0x2D000004}},
        {{generateTrigger(2)}, {0x2F000000 | 1416, 0x2D000000}},
        {{waitForTrigger(0), waitForTrigger(3), waitForTrigger(118), waitForTrigger(7)},
            {0x2C000004, 0x2C000003, 0x2C00002E, 0x2C000000}},
    };
    for (const tCase& c : cases) EXPECT_EQ(run(c.steps), c.expected);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CA1Command, DrivesAWholeBankWithEachWord)
{
    // Relays 0 and 1 of bank 2 close, the six others stay open: one word for both actions.
    EXPECT_EQ(run({closeRelay(16), closeRelay(17)}), tWords{0x0200AAA5});
    EXPECT_EQ(closedOf(*state, 2), 0x03u);
    // Bank 34 takes its closed mask; a settle between two words keeps them apart.
    EXPECT_EQ(run({closeRelay(272), settle(), openRelay(273)}), (tWords{0x22000003, 0x2F000588, 0x22000001}));
    EXPECT_EQ(closedOf(*state, 34), 0x01u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(command->getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(status), 4000u);
}

TEST_F(CA1Command, ScanListsAreImmediateLists)
{
    command->getScanningCommands(actionsOf({closeRelay(16), waitForTrigger(1)}), nullptr, words, *state, status);
    EXPECT_EQ(wordsOf(words), (tWords{0x0200AAA9, 0x2C000006}));
}

TEST_F(CA1Command, TransitionsResetFirstOrOpenBankByBank)
{
    run({closeRelay(16)});
    command->getSwitchStateTransitionCommands(
        words, *state, tSwitchStateTransition::kFromKnownState, tSwitchStateTransitionOptimizationType::kReset, status);
    // Bank 34 gets no word after the reset word, though relay 1 of it is closed.
    EXPECT_EQ(wordsOf(words), (tWords{0x3E000000, 0x02000001, 0x2F000588}));
    command->getSwitchStateTransitionCommands(words, *state, tSwitchStateTransition::kFromKnownState,
        tSwitchStateTransitionOptimizationType::kExplicit, status);
    EXPECT_EQ(wordsOf(words), (tWords{0x0200AAA8, 0x2F000588, 0x22000002, 0x02000001, 0x2F000588}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CA1Command, RefusesRawRegisterWords)
{
    command->getImmediateCommands(0, 1, 1, *state, words, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
}

// A bank whose number is a word kind (44 is a trigger wait) or does not fit six bits cannot be
// told apart from the other words.
TEST_F(CA1Command, RefusesBanksItsWordsCannotCarry)
{
    for (u32 relay : {44u * 8, 64u * 8}) {
        device.relay(relayName(relay), relay);
        state = load(device);
        nQVHost::tRelayStateImage before = relayStateOf(*state);
        status.clear();
        run({closeRelay(16), closeRelay(relay)});
        EXPECT_EQ(status.getCode(), kStatusInvalidArgument) << relay;
        EXPECT_EQ(relayStateOf(*state), before);
    }
}

TEST_F(CA1Command, RefusesARelayWhoseBankTheRelayStateLacks)
{
    device.relay(relayName(8), 8);
    nQVHost::tSwitchStateImage image = device.image();
    std::erase_if(image.relayState.banks, [](const nQVHost::tBankImage& bank) { return bank.number == 1; });
    state = loadSwitchState(nQVHost::encode(image), device.relayStateClassName(), status);
    ASSERT_EQ(status.getCode(), 0);
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    run({closeRelay(16), closeRelay(8)});
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(relayStateOf(*state), before);
}

}  // namespace
