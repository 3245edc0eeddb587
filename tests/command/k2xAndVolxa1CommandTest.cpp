// The chassis modules that take whole words: K2X and K23 (pairs of a mask and levels, K23
// active-low) and the A1 modules K51, K52 (one closed relay in each group of four) and K53.
#include "tests/command/commandTesting.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

// Lets one test go through several modules by reloading the device, state and command. The words
// and status members carry over between loads, so a test that expects an error must clear status
// itself before its next call.
class WordModules : public tCommandTest {
protected:
    // Declares k0 to k15, which are banks 0 and 1, and runs adjust before loading, since the
    // switch state is built from the finished topology.
    void loadDevice(const char* className, const std::function<void(tTopology&)>& adjust = {})
    {
        // Starts from an empty topology so that relays closed by an earlier load do not leak into
        // this one.
        device = tTopology();
        declareRelays(device, 16);
        if (adjust) adjust(device);
        state = load(device);
        command = createCommand(className);
    }
    // Returns the words and leaves the status in the fixture, so callers can check either a good
    // word or a refusal.
    std::vector<u32> transition()
    {
        command->getSwitchStateTransitionCommands(words, *state, tSwitchStateTransition::kFromUnknownState,
            tSwitchStateTransitionOptimizationType::kReset, status);
        return wordsOf(words);
    }
};

TEST_F(WordModules, K2XAndK23DifferInPolarity)
{
    struct tCase {
        std::vector<tStep> steps;
        tWords k2x;
        tWords k23;
    };
    // In the first case the mask 0x28 names bits 3 and 5, and only bit 3 is closed, so K2X sends
    // 0x08 and K23 its complement 0xFFFFFFF7. After a settle K23 clears bit 2 in levels that start
    // at 0, which leaves 0x0.
    const tCase cases[] = {
        {{closeRelay(3), openRelay(5)}, {0x28, 0x08}, {0x28, 0xFFFFFFF7}},
        // Both restart their levels at 0 after a settle.
        {{closeRelay(1), settle(), closeRelay(2)}, {0x2, 0x2, 0x4, 0x4}, {0x2, 0xFFFFFFFD, 0x4, 0x0}},
        {{settle()}, {0, 0}, {0, 0xFFFFFFFF}},
        {{delay(5), generateTrigger()}, {}, {}},
    };
    for (bool k23 : {false, true}) {
        loadDevice(k23 ? "nQVKOR100::tK23Command" : "nQVKOR100::tK2XCommand");
        for (const tCase& c : cases) EXPECT_EQ(run(c.steps), k23 ? c.k23 : c.k2x) << k23;
        // The cases share one relay state, so k3 from the first and k1 and k2 from the second add
        // up to 0x0E. Polarity changes the words only, not the recorded state.
        EXPECT_EQ(closedOf(*state, 0), 0x0Eu);
        // A marker word: the last case left the list empty, and the 9 shows that scanning neither
        // clears the list nor appends to it.
        words.pushBack(9);
        command->getScanningCommands(actionsOf({closeRelay(0)}), nullptr, words, *state, status);
        EXPECT_EQ(wordsOf(words), tWords{9});
        EXPECT_EQ(status.getCode(), 0);
        command->getImmediateCommands(0, 1, 1, *state, words, status);
        EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
        // The status outlives the loop pass, so the expected error must not reach the K23 run.
        status.clear();
    }
}

TEST_F(WordModules, K2XTransitionsDriveEveryBankInOnePair)
{
    for (bool k23 : {false, true}) {
        loadDevice(k23 ? "nQVKOR100::tK23Command" : "nQVKOR100::tK2XCommand", [](tTopology& d) {
            d.relay(relayName(0)).closed();
            d.relay(relayName(15)).closed();
        });
        // Banks are packed eight bits each, so k15 is bit 15 and the two closed relays give
        // 0x8001; K23 inverts all 32 bits.
        EXPECT_EQ(transition(), (tWords{0x0000FFFF, k23 ? ~0x00008001u : 0x00008001u}));
    }
    tTopology empty;
    state = load(empty);
    // The command is still the K23 of the last pass, hence levels of all ones beside a mask of 0.
    EXPECT_EQ(transition(), (tWords{0, 0xFFFFFFFF}));
}

TEST_F(WordModules, K51AndK52EncodeOneClosedRelayPerGroup)
{
    // Closes the first relay of every group, because a group with none closed is refused.
    auto closedGroups = [](tTopology& d) {
        for (u32 relay : {0u, 4u, 8u, 12u}) d.relay(relayName(relay)).closed();
    };
    loadDevice("nQVKOR100::tVOLXA1K51Command", closedGroups);
    EXPECT_EQ(transition(), (tWords{0xFFFF6060, 0}));
    EXPECT_EQ(run({closeRelay(2), closeRelay(1), settle(), closeRelay(13)}), (tWords{0xFFFF6061, 0, 0xFFFF2061}));
    // Closing k2 and then k1 leaves only k1 in its group, and k4 is untouched: bits 1 and 4 make
    // 0x12. k13 belongs to bank 1.
    EXPECT_EQ(closedOf(*state, 0), 0x12u);
    loadDevice("nQVKOR100::tVOLXA1K52Command", closedGroups);
    EXPECT_EQ(transition(), (tWords{0xFFFF8181, 0}));

    // Opening is done by closing another relay of the group.
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    // The valid close comes first, so an unchanged state shows that the refused open discards the
    // whole call.
    run({closeRelay(1), openRelay(4)});
    EXPECT_EQ(status.getCode(), kStatusUnsupported);
    EXPECT_EQ(relayStateOf(*state), before);
    status.clear();
    command->getScanningCommands(actionsOf({closeRelay(1)}), nullptr, words, *state, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    status.clear();
    command->getImmediateCommands(0, 1, 1, *state, words, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
}

// A group without its closed relay cannot be encoded; the update that made the word stays.
TEST_F(WordModules, K51RefusesAGroupWithoutItsClosedRelay)
{
    // Only the first group is valid at the start. Closing k5 fills the second, but the groups of
    // k8 and k12 stay empty, so the word is still refused.
    loadDevice("nQVKOR100::tVOLXA1K51Command", [](tTopology& d) { d.relay(relayName(0)).closed(); });
    run({closeRelay(5)});
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(closedOf(*state, 0), 0x21u);
    status.clear();
    transition();
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
}

TEST_F(WordModules, K53CarriesTheMaskAndItsComplement)
{
    loadDevice("nQVKOR100::tVOLXA1K53Command", [](tTopology& d) {
        d.relay(relayName(0)).closed();
        d.relay(relayName(2)).closed();
    });
    EXPECT_EQ(transition(), (tWords{0xFFFFFA05, 0}));
    // Closing k1 and k3 on top of k0 and k2 gives mask 0x0F with complement 0xF0 above it; opening
    // k0 after the settle gives 0x0E and 0xF1. The 0 between them belongs to the settle.
    EXPECT_EQ(run({closeRelay(1), closeRelay(3), settle(), openRelay(0)}), (tWords{0xFFFFF00F, 0, 0xFFFFF10E}));
    // A relay of bank 1 changes the relay state; the word shows bank 0 only.
    EXPECT_EQ(run({closeRelay(9)}), tWords{0xFFFFF10E});
    EXPECT_EQ(closedOf(*state, 1), 0x02u);

    // Mask 0x3 with levels 0x1 closes k0 and opens k1, turning 0x0E into 0x0D.
    command->getImmediateCommands(0, 0x3, 0x1, *state, words, status);
    EXPECT_EQ(wordsOf(words), tWords{0xFFFFF20D});
    EXPECT_EQ(status.getCode(), 0);
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    command->getImmediateCommands(0, 0x80000001, 0xFFFFFFFF, *state, words, status);  // bank 3 is absent
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(relayStateOf(*state), before);
}

}  // namespace
