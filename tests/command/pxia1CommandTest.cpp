// The PXIA1 command class: 16-bit words, bank in bits 8 to 13 and its closed mask in bits 0 to 7,
// settle after the word in bit 15, generate a trigger after it in bit 14.
#include "tests/command/commandTesting.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

class PXIA1Command : public tCommandTest {
protected:
    void SetUp() override
    {
        declareRelays(device, 48);
        state = load(device);
        command = createCommand("nQVKOR100::tPXIA1Command");
    }
};

TEST_F(PXIA1Command, MergesChangesAndRidesFlagsOnTheLastWord)
{
    struct tCase {
        std::vector<tStep> steps;
        tWords expected;
    };
    const tCase cases[] = {
        {{closeRelay(3), closeRelay(5), settle()}, {0x8028}},
        {{openRelay(3), openRelay(5), settle(), closeRelay(3), settle(), closeRelay(5)}, {0x8000, 0x8008, 0x0028}},
        {{openRelay(3), openRelay(5), closeRelay(1), closeRelay(9), closeRelay(2)}, {0x0006, 0x0102}},
        {{settle()}, {0xB800}},
        {{generateTrigger()}, {0xF800}},
        {{waitForTrigger(), settle()}, {0x3200, 0xB800}},
        {{openRelay(1), openRelay(2), openRelay(9), generateTrigger()}, {0x0000, 0xC100}},
        {{settle(), generateTrigger()}, {0xB800, 0xF800}},
    };
    for (const tCase& c : cases) EXPECT_EQ(run(c.steps), c.expected);
    EXPECT_EQ(closedOf(*state, 0), 0x00u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(PXIA1Command, ADelayOnlySetsTheAdvanceCompleteDelay)
{
    EXPECT_EQ(run({closeRelay(0), delay(1234)}), tWords{0x8001});
    EXPECT_EQ(state->getTimingInfoRef(status).getAdvCompleteDelay(), 1234u);
}

TEST_F(PXIA1Command, WritesRawRegisterWordsAndTransitions)
{
    command->getImmediateCommands(1, 0x00000101, 0x00000001, *state, words, status);
    EXPECT_EQ(wordsOf(words), (tWords{0x0401, 0x0500}));
    EXPECT_EQ(closedOf(*state, 4), 0x01u);

    tTopology sparse;
    sparse.relay(u"a", 0);
    sparse.relay(u"b", 16).closed();
    sparse.relay(u"c", 23).closed();
    state = load(sparse);
    command->getSwitchStateTransitionCommands(words, *state, tSwitchStateTransition::kFromUnknownState,
        tSwitchStateTransitionOptimizationType::kExplicit, status);
    EXPECT_EQ(wordsOf(words), (tWords{0x0000, 0x8200, 0x0000, 0x8281}));
    EXPECT_EQ(status.getCode(), 0);
}

// Banks 48 and up would reach the wait and flag-carrier codes; a bank the relay state lacks is not
// recorded either. Raw register words check all their banks before they record one.
TEST_F(PXIA1Command, RefusesBanksItCannotEncode)
{
    device.relay(u"high", 48 * 8);
    state = load(device);
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    run({closeRelay(1), closeRelay(u"high")});
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(relayStateOf(*state), before);

    status.clear();
    command->getImmediateCommands(1, 0x80000001, 0xFFFFFFFF, *state, words, status);  // banks 4 and 7
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(relayStateOf(*state), before);

    status.clear();
    command->getSwitchStateTransitionCommands(words, *state, tSwitchStateTransition::kFromUnknownState,
        tSwitchStateTransitionOptimizationType::kExplicit, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
}

}  // namespace
