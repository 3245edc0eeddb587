// Seeded random action lists on CA2 devices: the words the command makes, played onto a model of the
// module written from the word format, must leave every relay where the relay state records it.
#include "host/models/tCA2RelayModule.h"
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"

#include <random>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tCA2RelayModule;
using nQVHost::tTopology;

// Four banks of eight. More relays than the K41 limit of 24, so a random list on a non-latching
// switch can pass that limit.
constexpr u32 kRelays = 32;

// Checks the model alone against hand-written words, because the random test below takes its
// contact positions as the truth.
TEST(CA2RelayModule, FollowsTheWordFormat)
{
    tCA2RelayModule latching(true);
    // 0xFFFD holds code 1 at index 0 and closes relay 0; 0x0001FFFE holds code 2 at index 0 of
    // bank 1 and opens relay 8. The last word drops the coils without moving a contact.
    latching.play({0x0000FFFD, 0x2A1A0000, 0x2F000100, 0x0001FFFE, 0x3C000BB8, 0x3F000000});
    EXPECT_TRUE(latching.isClosed(0));
    EXPECT_FALSE(latching.isClosed(8));
    EXPECT_EQ(latching.energisedCoils(), 0u);
    latching.play({0x0000FFFC, 0x3D000000});  // code 0 leaves a latching relay alone
    EXPECT_TRUE(latching.isClosed(0));
    latching.play(0x3E000000);
    EXPECT_FALSE(latching.isClosed(0));

    tCA2RelayModule nonLatching(false);
    // 0xFFF5 closes relays 16 and 17. 0xFFF8 then has code 0 for 16, which opens it, and code 2
    // for 17, which a non-latching relay ignores.
    nonLatching.play({0x0002FFF5, 0x0002FFF8});
    EXPECT_FALSE(nonLatching.isClosed(16));
    EXPECT_TRUE(nonLatching.isClosed(17));
    nonLatching.play(0x3D000000);
    EXPECT_FALSE(nonLatching.isClosed(17));
    // Bit 23 lies just above the bank field, so this is no bank word. The model throws on it
    // instead of skipping it, which makes a malformed word fail the random test.
    EXPECT_THROW(nonLatching.play(0x00800000), nQVHost::tUnknownWord);
    EXPECT_THROW(nonLatching.play(0x31000000), nQVHost::tUnknownWord);
}

struct tVariant {
    bool latching;
    bool counting;
    bool scanning;
};

std::string describe(const tVariant& v)
{
    return std::string(v.latching ? "latching" : "non-latching") + (v.counting ? ", counting" : "") +
        (v.scanning ? ", scanning" : ", immediate");
}

// `%` on raw mt19937 output, not a library distribution, makes a seed give the same list with
// every standard library. Adding or removing a draw changes the lists of all seeds.
std::vector<tStep> randomSteps(std::mt19937& random)
{
    std::vector<tStep> steps;
    u32 length = 1 + random() % 24;
    for (u32 i = 0; i < length; ++i) {
        u32 relay = random() % kRelays;
        switch (random() % 10) {
        case 0: steps.push_back(settle()); break;
        case 1: steps.push_back(delay(random() % 20000)); break;
        case 2: steps.push_back(generateTrigger(random() % 2 == 0 ? 1 : 112)); break;
        case 3: steps.push_back(waitForTrigger(1)); break;
        case 4:
        case 5:
        case 6: steps.push_back(openRelay(relay)); break;
        default: steps.push_back(closeRelay(relay)); break;
        }
    }
    return steps;
}

// Tells whether usage counting on a latching switch must fail: a list without an open or close is
// still expected to succeed there.
bool hasRelayAction(const std::vector<tStep>& steps)
{
    for (const tStep& step : steps)
        if (step.type == tAction::kOpenRelay || step.type == tAction::kCloseRelay) return true;
    return false;
}

class CA2OnTheModule : public ::testing::TestWithParam<tVariant> { };

TEST_P(CA2OnTheModule, LeavesEveryRelayWhereTheRelayStateRecordsIt)
{
    const tVariant& variant = GetParam();
    tLeakCheck leaks;
    u32 refusedLists = 0;
    for (u32 seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(describe(variant) + ", seed " + std::to_string(seed));
        std::mt19937 random(seed);
        tTopology device;
        tCA2RelayModule module(variant.latching);
        declareRelays(device, kRelays);
        device.nonLatchingSwitch(variant.latching ? 0 : 1);
        device.timing().closeSettling = 4000;
        if (variant.counting) device.usageCounting();
        for (u32 relay = 0; relay < kRelays; ++relay) {
            // A relay in use is always closed, and an unused one in a quarter of cases: 2/3 + 1/3
            // * 1/4 = 3/4, so on average 24 of 32 start closed, right at the limit.
            u32 uses = random() % 3;
            bool closed = uses != 0 || random() % 4 == 0;  // a few closed without a count
            if (variant.counting) device.relay(relayName(relay)).counted().usageCount(uses);
            if (closed) device.relay(relayName(relay)).closed();
            // The model must start from the same contacts as the relay state, since relays that no
            // word drives are compared too.
            module.setContact(relay, closed);
        }
        tSwitchStatePtr state = load(device);
        // K41: a limit of 24 closed relays, or of 24 energised coils.
        tCommandPtr command = createCommand("nQVKOR100::nCA2CommandSeeds::tK41Command");
        std::vector<tStep> steps = randomSteps(random);
        nQVHost::tRelayStateImage before = relayStateOf(*state);

        tCommandList words;
        tStatus2 status;
        u32 refused = 0;
        if (variant.scanning)
            command->getScanningCommands(actionsOf(steps), nullptr, words, *state, status);
        else
            refused = command->getImmediateCommands(actionsOf(steps), words, *state, variant.counting ? 1 : 0, status);

        if (variant.latching && variant.counting && hasRelayAction(steps)) {
            EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
            EXPECT_EQ(relayStateOf(*state), before);
            continue;
        }
        // A scan list reports the limit through the status, an immediate list through its return
        // value with empty words. Either way the relay state must be back as it was, and there is
        // nothing to play.
        if (status.getCode() == kStatusDriveLimitExceeded || refused != 0) {
            ++refusedLists;
            EXPECT_EQ(relayStateOf(*state), before);
            EXPECT_TRUE(variant.scanning || words.empty());
            continue;
        }
        ASSERT_EQ(status.getCode(), 0);
        module.play(wordsOf(words));
        // Relay 19, for example, is bit 3 of bank 2.
        for (u32 relay = 0; relay < kRelays; ++relay)
            EXPECT_EQ(module.isClosed(relay), (closedOf(*state, relay / 8) >> (relay % 8) & 1) != 0)
                << "relay " << relay;
    }
    // Without a single refusal the branch above would go untested. Latching switches are exempt:
    // passing the limit there adds a hold word instead of refusing the list.
    if (!variant.latching) {
        EXPECT_GT(refusedLists, 0u) << "no list reached the drive limit";
    }
}

// Latching with counting appears only for immediate lists, the one call here that takes a usage
// counting argument.
INSTANTIATE_TEST_SUITE_P(Variants, CA2OnTheModule,
    ::testing::Values(tVariant{false, false, false}, tVariant{false, true, false}, tVariant{true, false, false},
        tVariant{true, true, false}, tVariant{false, false, true}, tVariant{false, true, true},
        tVariant{true, false, true}));

}  // namespace
