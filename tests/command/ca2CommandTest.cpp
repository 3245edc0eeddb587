// The CA2 command class through one of its seeds (K41: drive limit 24, command time 3000, typical
// immediate time 416, template 0x2A1A0000). Words are written out by hand from the word format:
// bank in bits 16 to 22, two bits per relay index, 3 leaves a relay alone.
#include "command/tActionTableSpecification.h"
#include "platform/vek/allocatorControl.h"
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"

#include <functional>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

constexpr const char* kK41 = "nQVKOR100::nCA2CommandSeeds::tK41Command";
constexpr u32 kAllLeave = 0xFFFF;

// A bank word with the given codes at the given indices and 3 elsewhere.
u32 bankWord(u32 bank, std::initializer_list<std::pair<u32, u32>> codes)
{
    u32 word = kAllLeave;
    for (auto [index, code] : codes) word = (word & ~(3u << (2 * index))) | code << (2 * index);
    return bank << 16 | word;
}

class CA2Command : public ::testing::Test {
protected:
    // Three full banks; the close settling time makes a settle delay of 5000 - 3000 + 416 = 2416.
    // `adjust` changes the device before it is loaded.
    void loadDevice(bool latching, const char* className = kK41, const std::function<void(tTopology&)>& adjust = {})
    {
        device = tTopology();
        declareRelays(device, 24);
        device.nonLatchingSwitch(latching ? 0 : 1);
        device.timing().closeSettling = 5000;
        if (adjust) adjust(device);
        state = load(device);
        command = createCommand(className);
    }
    u32 run(const std::vector<tStep>& steps, u32 usageCounting = 0)
    {
        return command->getImmediateCommands(actionsOf(steps), words, *state, usageCounting, status);
    }
    void scan(const std::vector<tStep>& steps)
    {
        command->getScanningCommands(actionsOf(steps), nullptr, words, *state, status);
    }

    tLeakCheck leaks;
    tTopology device;
    tSwitchStatePtr state;
    tCommandPtr command;
    tCommandList words;
    tStatus2 status;
};

TEST_F(CA2Command, MergesARunOfOneBankIntoOneWord)
{
    loadDevice(true);
    EXPECT_EQ(run({closeRelay(11), closeRelay(13)}), 0u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(wordsOf(words), tWords{bankWord(1, {{3, 1}, {5, 1}})});
    EXPECT_EQ(closedOf(*state, 1), 0x28u);
    EXPECT_EQ(drivenOf(*state, 1), 0x28u);
}

TEST_F(CA2Command, OpensWithTheCodeOfTheRelayKind)
{
    for (bool latching : {false, true}) {
        SCOPED_TRACE(latching);
        loadDevice(latching, kK41, [](tTopology& d) { d.relay(relayName(11)).closed(); });
        run({openRelay(11)});
        EXPECT_EQ(wordsOf(words), tWords{bankWord(1, {{3, latching ? 2u : 0u}})});
        EXPECT_EQ(closedOf(*state, 1), 0u);
    }
}

// Merging keeps the later code for a relay that two actions drive: ANDing the codes would turn
// "open, close" into 0 and leave the relay open while the relay state says closed.
TEST_F(CA2Command, TheLaterActionOnARelayWins)
{
    struct tCase {
        bool latching;
        std::vector<tStep> steps;
        u32 code;
        u32 closed;
    };
    const tCase cases[] = {
        {false, {openRelay(11), closeRelay(11)}, 1, 0x08},
        {false, {closeRelay(11), openRelay(11)}, 0, 0x00},
        {true, {openRelay(11), closeRelay(11)}, 1, 0x08},
        {true, {closeRelay(11), openRelay(11)}, 2, 0x00},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.code);
        loadDevice(c.latching);
        run(c.steps);
        EXPECT_EQ(wordsOf(words), tWords{bankWord(1, {{3, c.code}})});
        EXPECT_EQ(closedOf(*state, 1), c.closed);
    }
}

TEST_F(CA2Command, MeasuresADelayAgainstTheCommandTime)
{
    loadDevice(false);
    // After a settle the template word is skipped for a delay shorter than the command time.
    run({settle(), delay(2000)});
    EXPECT_EQ(wordsOf(words), (tWords{0x2F000970, 0x2F0007D0}));
    run({closeRelay(0), delay(2000)});
    EXPECT_EQ(wordsOf(words), (tWords{bankWord(0, {{0, 1}}), 0x2A1A0000, 0x2F000000}));
    run({closeRelay(0), delay(10000), generateTrigger(112), waitForTrigger(1000)});
    EXPECT_EQ(
        wordsOf(words), (tWords{bankWord(0, {{0, 1}}), 0x2A1A0000, 0x2F001B58, 0x2F000970, 0x2D000008, 0x2C000021}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CA2Command, PowersLatchCoilsDownInScanLists)
{
    loadDevice(true);
    scan({closeRelay(0), settle(), delay(5000), waitForTrigger(1)});
    EXPECT_EQ(wordsOf(words),
        (tWords{bankWord(0, {{0, 1}}), 0x2F000970, 0x3F000000, 0x2A1A0000, 0x2F0007D0, 0x3F000000, 0x2C000006,
            0x3F000000}));
    // In immediate mode only when the switch state asks for it, with a second settle delay.
    run({closeRelay(0), settle()});
    EXPECT_EQ(wordsOf(words), (tWords{bankWord(0, {{0, 1}}), 0x2F000970}));
    state->setPwrDownLatchRelaysAfterSettling(1, status);
    run({closeRelay(1), settle()});
    EXPECT_EQ(wordsOf(words), (tWords{bankWord(0, {{1, 1}}), 0x2F000970, 0x3F000000, 0x2F000970}));
    EXPECT_EQ(status.getCode(), 0);
}

// A settle delay that the command words already cover is 0, not a wrapped 24-bit value.
TEST_F(CA2Command, ClampsTheSettleDelayAtZero)
{
    loadDevice(false, kK41, [](tTopology& d) { d.timing().closeSettling = 1000; });
    run({settle()});
    EXPECT_EQ(wordsOf(words), tWords{0x2F000000});
}

// An unset close settling time counts as none; read as a time it would make over an hour of delay
// words.
TEST_F(CA2Command, ASettleWithoutASettlingTimeWaitsOnlyTheTypicalTime)
{
    loadDevice(false, "nQVKOR100::nCA2CommandSeeds::tXX43Command",
        [](tTopology& d) { d.timing().closeSettling = nQVHost::kNotSet; });
    run({settle()});
    EXPECT_EQ(wordsOf(words), tWords{0x2F000000 | 52});
}

TEST_F(CA2Command, ASettleWithoutACloseSettlingTimeWaitsTheOpenOne)
{
    loadDevice(false, "nQVKOR100::nCA2CommandSeeds::tXX43Command", [](tTopology& d) {
        d.timing().closeSettling = nQVHost::kNotSet;
        d.timing().openSettling = 1000;
    });
    run({settle()});
    EXPECT_EQ(wordsOf(words), tWords{0x2F000000 | (1000 + 52)});
}

// A delay word holds 24 bits of microseconds: the longest that fits is one word, a longer one
// continues in further words.
TEST_F(CA2Command, SplitsADelayBeyondTwentyFourBits)
{
    struct tCase {
        u32 micros;  // after the command time
        tWords delays;
    };
    const tCase cases[] = {
        {0xFFFFFF, {0x2FFFFFFF}},
        {0x1000000, {0x2FFFFFFF, 0x2F000001}},
        {0x1000005, {0x2FFFFFFF, 0x2F000006}},
    };
    loadDevice(false);
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.micros);
        run({closeRelay(0), delay(c.micros + 3000)});
        tWords expected{bankWord(0, {{0, 1}}), 0x2A1A0000};
        expected.insert(expected.end(), c.delays.begin(), c.delays.end());
        EXPECT_EQ(wordsOf(words), expected);
    }
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CA2Command, InsertsAHoldWordAfterTheCoilThatPassesTheLimit)
{
    loadDevice(true, "nQVKOR100::nCA2CommandSeeds::tM21Command");  // limit 8, command time 3000
    std::vector<tStep> steps;
    for (u32 relay = 0; relay < 10; ++relay) steps.push_back(closeRelay(relay));
    EXPECT_EQ(run(steps), 0u);
    // The ninth coil passes the limit: bank 0 stops counting as driven; the tenth merges into the
    // bank-1 word across the hold word.
    EXPECT_EQ(wordsOf(words), (tWords{0x00005555, bankWord(1, {{0, 1}, {1, 1}}), 0x3C000BB8}));
    EXPECT_EQ(drivenOf(*state, 0), 0u);
    EXPECT_EQ(drivenOf(*state, 1), 0x03u);
}

// A list of just the word whose coils passed the limit and its hold word still merges the next word
// for that bank into the bank word, not after the hold.
TEST_F(CA2Command, MergesAcrossTheHoldWordOfATwoWordList)
{
    loadDevice(true, "nQVKOR100::nCA2CommandSeeds::tM21Command", [](tTopology& d) {
        for (u32 relay = 16; relay < 24; ++relay) d.relay(relayName(relay)).driven();
    });
    EXPECT_EQ(run({closeRelay(0), closeRelay(1)}), 0u);
    EXPECT_EQ(wordsOf(words), (tWords{bankWord(0, {{0, 1}, {1, 1}}), 0x3C000BB8}));
    EXPECT_EQ(drivenOf(*state, 0), 0x03u);
    EXPECT_EQ(drivenOf(*state, 2), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

// Passing the limit stops other banks counting as driven; a list that then fails gives that back too.
TEST_F(CA2Command, AFailedListPutsBackTheDrivenCoilsOfOtherBanks)
{
    loadDevice(true, "nQVKOR100::nCA2CommandSeeds::tM21Command", [](tTopology& d) {
        for (u32 relay = 16; relay < 20; ++relay) d.relay(relayName(relay)).driven();
    });
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    run({closeRelay(0), closeRelay(1), closeRelay(2), closeRelay(3), closeRelay(4), closeRelay(u"unknown")});
    EXPECT_EQ(status.getCode(), kStatusRelayUnknown);
    EXPECT_EQ(relayStateOf(*state), before);
    EXPECT_EQ(drivenOf(*state, 2), 0x0Fu);
}

TEST_F(CA2Command, RefusesACloseBeyondTheDriveLimit)
{
    struct tCase {
        const char* className;
        i32 override;
        u32 closedBefore;  // relays k0 upwards
        bool refused;
    };
    const tCase cases[] = {
        {"nQVKOR100::nCA2CommandSeeds::tXX45Command", -2, 2, true},  // class limit 2
        {"nQVKOR100::nCA2CommandSeeds::tXX45Command", -2, 1, false},
        {"nQVKOR100::nCA2CommandSeeds::tXX45Command", -1, 20, false},
        {"nQVKOR100::nCA2CommandSeeds::tXX42Command", -2, 20, false},  // no class limit
        {kK41, 0, 0, true},
        {kK41, 3, 3, true},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.override));
        loadDevice(false, c.className, [&](tTopology& d) {
            for (u32 relay = 0; relay < c.closedBefore; ++relay) d.relay(relayName(relay)).closed();
            d.driveLimitOverride(c.override);
        });
        nQVHost::tRelayStateImage before = relayStateOf(*state);

        u32 refused = run({settle(), openRelay(23), closeRelay(22)});
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_EQ(refused != 0, c.refused);
        if (c.refused) {
            EXPECT_TRUE(words.empty());
            EXPECT_EQ(relayStateOf(*state), before);
        }
    }
}

// A refused close puts back what the list did before it: a repeated action and one that changed
// nothing are undone as they were done.
TEST_F(CA2Command, ARefusedListLeavesTheRelayStateAsItFoundIt)
{
    loadDevice(false, kK41, [](tTopology& d) {
        for (u32 relay : {0u, 1u, 9u}) d.relay(relayName(relay)).closed();
        d.driveLimitOverride(4);
    });
    nQVHost::tRelayStateImage before = relayStateOf(*state);

    EXPECT_EQ(
        run({closeRelay(2), closeRelay(2), openRelay(9), openRelay(9), openRelay(17), closeRelay(17), closeRelay(3)}),
        1u);
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(relayStateOf(*state), before);
}

TEST_F(CA2Command, AScanListBeyondTheDriveLimitIsAnError)
{
    loadDevice(false, kK41, [](tTopology& d) {
        d.deviceGUID({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
        d.driveLimitOverride(0);
    });
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    scan({waitForTrigger(1), closeRelay(5), settle()});
    EXPECT_EQ(status.getCode(), kStatusDriveLimitExceeded);
    ASSERT_NE(status.getDescription(), nullptr);
    EXPECT_EQ(status.getDescription()->usageAt(0), nUsage::kDriverGUID);
    EXPECT_EQ(relayStateOf(*state), before);
}

TEST_F(CA2Command, CountsUsageOnNonLatchingSwitches)
{
    loadDevice(false, kK41, [](tTopology& d) {
        d.usageCounting();
        for (u32 relay = 0; relay < 24; ++relay) d.relay(relayName(relay)).counted();
        d.relay(relayName(3)).closed().usageCount(2);
        d.relay(relayName(4)).closed().usageCount(1);
    });

    // Relay 3 stays in use by another connection, so its open must not reach the hardware.
    run({openRelay(3), closeRelay(5)}, 1);
    EXPECT_EQ(wordsOf(words), tWords{bankWord(0, {{5, 1}})});
    EXPECT_EQ(closedOf(*state, 0), 0x38u);

    // A counted open that changes nothing keeps the earlier real open of the same relay.
    run({openRelay(4), openRelay(4)}, 1);
    EXPECT_EQ(wordsOf(words), tWords{bankWord(0, {{4, 0}})});
    EXPECT_EQ(closedOf(*state, 0), 0x28u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CA2Command, UsageCountingNeedsANonLatchingSwitch)
{
    loadDevice(true, kK41, [](tTopology& d) { d.usageCounting(); });
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    run({closeRelay(1), closeRelay(2)}, 1);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(relayStateOf(*state), before);
}

// Bank 127 fills the seven bits of the bank field; it is a bank like any other.
TEST_F(CA2Command, EncodesTheHighestBank)
{
    loadDevice(false, kK41, [](tTopology& d) { d.relay(u"top", 127 * 8 + 7); });
    run({closeRelay(u"top")});
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(wordsOf(words), tWords{0x007F7FFF});
    EXPECT_EQ(closedOf(*state, 127), 0x80u);
}

TEST_F(CA2Command, FailsCleanlyOnRelaysItCannotEncode)
{
    device = tTopology();
    declareRelays(device, 16);
    device.relay(u"far", 1024);  // bank 128 would reach bit 23
    device.relay(u"lost", 20);
    nQVHost::tSwitchStateImage image = device.image();
    std::erase_if(image.relayState.banks, [](const nQVHost::tBankImage& bank) { return bank.number == 2; });
    state = loadSwitchState(nQVHost::encode(image), device.relayStateClassName(), status);
    ASSERT_EQ(status.getCode(), 0);
    command = createCommand(kK41);
    nQVHost::tRelayStateImage before = relayStateOf(*state);

    for (const char16_t* relay : {u"far", u"lost", u"unknown"}) {
        status.clear();
        run({closeRelay(3), closeRelay(std::u16string(relay))});
        EXPECT_EQ(status.getCode(), relay == std::u16string(u"unknown") ? kStatusRelayUnknown : kStatusInvalidArgument)
            << nQVHost::narrow(relay);
        EXPECT_EQ(relayStateOf(*state), before);
    }
}

// Each allocation of the call fails in turn: the call reports -50352 and puts the relay state back.
TEST_F(CA2Command, ReportsAWordThatCannotBeStored)
{
    loadDevice(false);
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    tRelayActions actions = actionsOf({closeRelay(0), settle(), closeRelay(9), delay(5000), closeRelay(17)});
    u64 failed = 0;
    for (u64 n = 1;; ++n) {
        tCommandList list;
        tStatus2 own;
        nQVVEK100::nTest::failAllocation(n);
        command->getImmediateCommands(actions, list, *state, 0, own);
        bool fired = nQVVEK100::nTest::injectedFailures() != 0;
        nQVVEK100::nTest::failAllocation(0);
        if (!fired) {
            EXPECT_EQ(own.getCode(), 0);
            EXPECT_EQ(list.size(), 6u);
            break;
        }
        ++failed;
        EXPECT_EQ(own.getCode(), kStatusOutOfMemory) << n;
        EXPECT_EQ(relayStateOf(*state), before) << n;
    }
    EXPECT_GT(failed, 0u);
}

TEST_F(CA2Command, WritesRawRegisterWords)
{
    for (bool latching : {false, true}) {
        SCOPED_TRACE(latching);
        loadDevice(latching);
        command->getImmediateCommands(0, 0x3, 0x1, *state, words, status);
        EXPECT_EQ(wordsOf(words), tWords{bankWord(0, {{0, 1}, {1, latching ? 2u : 0u}})});
        EXPECT_EQ(closedOf(*state, 0), 0x01u);
        command->getImmediateCommands(0, 0, 0, *state, words, status);
        EXPECT_TRUE(words.empty());
        EXPECT_EQ(status.getCode(), 0);
    }
}

TEST_F(CA2Command, RawRegisterWordsCheckEveryBankFirst)
{
    loadDevice(false);
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    // Register word 0 reaches banks 0 to 3; the device has banks 0 to 2.
    command->getImmediateCommands(0, 0x80000001, 0xFFFFFFFF, *state, words, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(relayStateOf(*state), before);

    status.clear();
    loadDevice(false, kK41, [](tTopology& d) { d.usageCounting(); });
    words.pushBack(1);
    command->getImmediateCommands(0, 1, 1, *state, words, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_TRUE(words.empty());
}

TEST_F(CA2Command, TransitionsBringTheHardwareToTheRecordedState)
{
    device.relay(relayName(2), 2).closed();
    device.relay(relayName(3), 3);
    device.relay(relayName(9), 9);
    device.timing().closeSettling = 5000;
    state = load(device);
    command = createCommand(kK41);
    ASSERT_NE(state, nullptr);

    struct tCase {
        u32 nonLatching;
        tSwitchStateTransitionOptimizationType optimization;
        tWords expected;
    };
    const tCase cases[] = {
        {1, tSwitchStateTransitionOptimizationType::kReset,
            {0x3D000000, bankWord(0, {{2, 1}}), bankWord(1, {}), 0x2F000970}},
        {0, tSwitchStateTransitionOptimizationType::kReset,
            {0x3E000000, bankWord(0, {{2, 1}}), bankWord(1, {}), 0x2F000970}},
        {1, tSwitchStateTransitionOptimizationType::kExplicit,
            {bankWord(0, {{3, 0}}), bankWord(1, {{1, 0}}), 0x2F000970, bankWord(0, {{2, 1}}), bankWord(1, {}),
                0x2F000970}},
        {0, tSwitchStateTransitionOptimizationType::kExplicit,
            {0x3D000000, bankWord(0, {{3, 2}}), bankWord(1, {{1, 2}}), 0x2F000970, bankWord(0, {{2, 1}}),
                bankWord(1, {}), 0x2F000970}},
    };
    for (const tCase& c : cases) {
        state->getIsNonLatchingSwitchRef(status) = c.nonLatching;
        command->getSwitchStateTransitionCommands(
            words, *state, tSwitchStateTransition::kFromUnknownState, c.optimization, status);
        EXPECT_EQ(wordsOf(words), c.expected);
        EXPECT_EQ(closedOf(*state, 0), 0x04u);
    }
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CA2Command, AnswersItsTypicalImmediateTime)
{
    loadDevice(false, "nQVKOR100::nCA2CommandSeeds::tM22Command");
    EXPECT_EQ(command->getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(status), 416u);
}

}  // namespace
