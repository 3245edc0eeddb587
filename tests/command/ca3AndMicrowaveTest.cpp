// The CA3 timing (settles are zero-length delay words, delays measured against the settling time)
// and the latching microwave generator (a settle delay and a power-down word after every relay word).
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

constexpr u32 kLeaveAll = 0xFFFF;

u32 closeWord(u32 relay)
{
    return (relay >> 3) << 16 | (kLeaveAll & ~(3u << (2 * (relay & 7)))) | 1u << (2 * (relay & 7));
}

class Generators : public ::testing::Test {
protected:
    void loadDevice(const char* className, u32 nonLatching, u32 openSettling, u32 closeSettling)
    {
        device = tTopology();
        declareRelays(device, 16);
        device.nonLatchingSwitch(nonLatching);
        device.timing().openSettling = openSettling;
        device.timing().closeSettling = closeSettling;
        state = load(device);
        command = createCommand(className);
    }
    std::vector<u32> run(const std::vector<tStep>& steps)
    {
        command->getImmediateCommands(actionsOf(steps), words, *state, 0, status);
        return wordsOf(words);
    }
    std::vector<u32> scan(const std::vector<tStep>& steps)
    {
        command->getScanningCommands(actionsOf(steps), nullptr, words, *state, status);
        return wordsOf(words);
    }

    tLeakCheck leaks;
    tTopology device;
    tSwitchStatePtr state;
    tCommandPtr command;
    tCommandList words;
    tStatus2 status;
};

TEST_F(Generators, CA3SettlesOnItsOwn)
{
    // M24/26: no drive limit, command time 1800, template 0.
    loadDevice("nQVKOR100::nCA2CommandSeeds::tM24And26Command", 1, 3000, 0xFFFFFFFF);
    EXPECT_EQ(run({settle()}), tWords{0x2F000000});
    EXPECT_EQ(run({closeRelay(0), delay(10000)}), (tWords{closeWord(0), 0x00000000, 0x2F000000 | 7000}));
    EXPECT_EQ(run({settle(), delay(10000)}), (tWords{0x2F000000, 0x00000000, 0x2F000000 | 7000}));
    EXPECT_EQ(run({settle(), delay(1000)}), (tWords{0x2F000000, 0x2F000000 | 1000}));
    command->getSwitchStateTransitionCommands(
        words, *state, tSwitchStateTransition::kFromKnownState, tSwitchStateTransitionOptimizationType::kReset, status);
    EXPECT_EQ(wordsOf(words).back(), 0x2F000000u);
    EXPECT_EQ(status.getCode(), 0);
}

// Unset settling times count as none: the delay keeps all of its time.
TEST_F(Generators, ACA3DelayWithoutSettlingTimesKeepsItsTime)
{
    loadDevice("nQVKOR100::nCA2CommandSeeds::tM46Command", 1, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(run({closeRelay(0), delay(10000)}), (tWords{closeWord(0), 0x00000000, 0x2F000000 | 10000}));
    EXPECT_EQ(run({settle(), delay(1000)}), (tWords{0x2F000000, 0x00000000, 0x2F000000 | 1000}));
    EXPECT_EQ(status.getCode(), 0);
}

// Opening all eight relays of bank 0 makes the word 0x00000000, the template of these models, which
// the module takes as part of a delay word right after it. There it becomes two words, one for each
// half of the bank; before the template of a delay action it stays one word.
TEST_F(Generators, ABankWordThatEqualsTheTemplateIsKeptApartFromADelayWord)
{
    std::vector<tStep> openBank0;
    for (u32 relay = 0; relay < 8; ++relay) openBank0.push_back(openRelay(relay));
    auto then = [&](std::vector<tStep> steps) {
        steps.insert(steps.begin(), openBank0.begin(), openBank0.end());
        return steps;
    };
    constexpr u32 kLowHalf = 0x0000FF00;  // relays 0 to 3 open, 4 to 7 left alone
    constexpr u32 kHighHalf = 0x000000FF;
    struct tCase {
        const char* className;
        std::vector<tStep> steps;
        bool scanning;
        tWords words;
    } cases[] = {
        {"nQVKOR100::nCA2CommandSeeds::tM46Command", then({settle()}), false, {kLowHalf, kHighHalf, 0x2F000000}},
        {"nQVKOR100::nCA2CommandSeeds::tM46Command", then({generateTrigger(1)}), true,
            {kLowHalf, kHighHalf, 0x2F000000, 0x2D000006}},
        {"nQVKOR100::nCA2CommandSeeds::tM46Command", then({delay(5000)}), false,
            {0x00000000, 0x00000000, 0x2F000000 | 1000}},
        // The CA2 model with template 0: in a scan, the wait on source 4 never reaches the FIFO.
        {"nQVKOR100::nCA2CommandSeeds::tM38Command", then({waitForTrigger(0), settle()}), true,
            {kLowHalf, kHighHalf, 0x2C000004, 0x2F000000 | (4000 - 3000 + 416)}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.className);
        loadDevice(c.className, 1, 3000, 4000);
        EXPECT_EQ(c.scanning ? scan(c.steps) : run(c.steps), c.words);
        EXPECT_EQ(closedOf(*state, 0), 0u);
        EXPECT_EQ(status.getCode(), 0);
    }
}

TEST_F(Generators, CA3PowersDownWithoutASecondSettle)
{
    loadDevice("nQVKOR100::nCA2CommandSeeds::tM46Command", 0, 3000, 4000);
    state->setPwrDownLatchRelaysAfterSettling(1, status);
    // The power-down word leaves the skip flag set: the delay after it is shorter than the settling
    // time and gets no template word.
    EXPECT_EQ(run({closeRelay(0), settle(), delay(1000)}), (tWords{closeWord(0), 0x2F000000, 0x3F000000, 0x2F0003E8}));
    EXPECT_EQ(scan({closeRelay(1), delay(5000), waitForTrigger(1)}),
        (tWords{closeWord(1), 0x00000000, 0x2F0003E8, 0x3F000000, 0x2C000006, 0x3F000000}));
    EXPECT_EQ(status.getCode(), 0);
}

// The CA3 generator stops at the close that passes the limit; the relay state goes back as well.
TEST_F(Generators, CA3UndoesARefusedList)
{
    loadDevice("nQVKOR100::nCA2CommandSeeds::tM47Command", 1, 3000, 4000);  // limit 4
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    EXPECT_EQ(command->getImmediateCommands(actionsOf({closeRelay(0), closeRelay(1), closeRelay(8), settle(),
                                                closeRelay(9), closeRelay(10), closeRelay(11)}),
                  words, *state, 0, status),
        1u);
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(relayStateOf(*state), before);
    EXPECT_EQ(status.getCode(), 0);
}

// A scan list is refused as a whole when a close passes the drive limit, in the CA3 family and in
// the K54 and M42 classes alike: -200671 with the device GUID, no words, the relay state as it was.
TEST_F(Generators, AScanListBeyondTheDriveLimitIsAnError)
{
    for (const char* className :
        {"nQVKOR100::nCA2CommandSeeds::tM47Command", "nQVKOR100::tCA2K54Command", "nQVKOR100::tCA2M42Command"}) {
        SCOPED_TRACE(className);
        device = tTopology();
        declareRelays(device, 16);
        device.nonLatchingSwitch(1);
        device.driveLimitOverride(1);
        device.deviceGUID({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
        state = load(device);
        command = createCommand(className);
        nQVHost::tRelayStateImage before = relayStateOf(*state);
        status.clear();
        EXPECT_EQ(scan({waitForTrigger(1), closeRelay(5), settle(), closeRelay(9), settle()}), tWords{});
        EXPECT_EQ(status.getCode(), kStatusDriveLimitExceeded);
        ASSERT_NE(status.getDescription(), nullptr);
        EXPECT_EQ(status.getDescription()->usageAt(0), nUsage::kDriverGUID);
        EXPECT_EQ(relayStateOf(*state), before);
    }
}

TEST_F(Generators, MicrowaveSettlesAfterEveryRelayWord)
{
    // XX52: command time 15000; close settling 20000 gives 20000 - 15000 + 416 = 5416.
    constexpr u32 kSettle = 0x2F000000 | 5416;
    loadDevice("nQVKOR100::tXX52Command", 1, 3000, 20000);
    struct tCase {
        bool scanning;
        std::vector<tStep> steps;
        tWords expected;
    };
    const tCase cases[] = {
        {false, {closeRelay(0), closeRelay(8)}, {closeWord(0), kSettle, 0x3F000000, closeWord(8), kSettle, 0x3F000000}},
        {false, {closeRelay(0), settle()}, {closeWord(0), kSettle, 0x3F000000}},
        {true, {closeRelay(0), settle(), closeRelay(8), settle()},
            {closeWord(0), kSettle, 0x3F000000, closeWord(8), kSettle, 0x3F000000}},
        // Every relay counts as latching, whatever the switch state says: an open is a reset coil.
        {false, {openRelay(3)}, {0x0000FFBF, kSettle, 0x3F000000}},
        {false, {closeRelay(0), settle(), waitForTrigger(1)},
            {closeWord(0), kSettle, 0x3F000000, 0x2C000006, 0x3F000000}},
    };
    for (const tCase& c : cases) EXPECT_EQ(c.scanning ? scan(c.steps) : run(c.steps), c.expected);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(Generators, MicrowaveSettlesEveryConnection)
{
    loadDevice("nQVKOR100::tXX53Command", 0, 3000, 20000);
    auto typesAfter = [&](tAction::tType typeAfterLast) {
        tTerminalActions actions;
        for (int i = 0; i < 2; ++i) {
            tTerminalAction connect;
            connect.reset(status.statusCode);
            connect.type = tAction::kConnect;
            actions.pushBack(connect);
        }
        command->getCommandExpandedTerminalActions(typeAfterLast, actions, status);
        std::vector<u32> types;
        for (const tTerminalAction& action : actions) types.push_back(action.type);
        return types;
    };
    EXPECT_EQ(typesAfter(tAction::kSettle), (std::vector<u32>{8, 1, 8}));
    EXPECT_EQ(typesAfter(tAction::kConnect), (std::vector<u32>{8, 1, 8, 1}));
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
