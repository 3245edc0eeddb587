// A word that cannot be stored is an error, never a silent loss: each allocation that a call makes
// fails in turn, and the call answers -50352. A relay-action call then leaves the relay state as it
// found it.
#include "platform/vek/allocatorControl.h"
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"

#include <functional>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tTopology;

// Runs `call` with its n-th allocation failing, n = 1, 2, ... until a run makes no allocation fail;
// `check` sees each outcome with the allocator disarmed. Returns how many runs failed one.
u64 failEachAllocation(const std::function<void()>& call, const std::function<void(bool fired, u64 n)>& check)
{
    for (u64 n = 1;; ++n) {
        nQVVEK100::nTest::failAllocation(n);
        call();
        bool fired = nQVVEK100::nTest::injectedFailures() != 0;
        nQVVEK100::nTest::failAllocation(0);
        check(fired, n);
        if (!fired) return n - 1;
    }
}

struct tCase {
    const char* className;
    std::vector<tStep> steps;
    u64 words;  // when every allocation succeeds
    std::function<void(tTopology&)> adjust = {};
};

TEST(CommandStorage, AWordThatCannotBeStoredIsAnError)
{
    auto oneClosedPerGroup = [](tTopology& d) {
        for (u32 relay : {0u, 4u, 8u, 12u}) d.relay(relayName(relay)).closed();
    };
    const tCase cases[] = {
        // 0x0002 with the settle flag, 0x0102 with the settle and trigger flags, 0x3200, 0x0202.
        {"nQVKOR100::tPXIA1Command",
            {closeRelay(1), settle(), closeRelay(9), generateTrigger(), waitForTrigger(), closeRelay(17)}, 4},
        {"nQVKOR100::tVOLXA2Command", {closeRelay(1), settle(), closeRelay(9), generateTrigger()}, 4},
        {"nQVKOR100::tK2XCommand", {closeRelay(1), settle(), closeRelay(2), openRelay(3)}, 4},
        {"nQVKOR100::tK23Command", {closeRelay(1), settle(), closeRelay(2), openRelay(3)}, 4},
        {"nQVKOR100::tVOLXA1K53Command", {closeRelay(1), settle(), closeRelay(2)}, 3},
        {"nQVKOR100::tVOLXA1K51Command", {closeRelay(1), settle(), closeRelay(5)}, 3, oneClosedPerGroup},
        // Bank words of banks 0, 1 and 2, the settle word, the template word and the delay word.
        {"nQVKOR100::nCA2CommandSeeds::tM47Command",
            {closeRelay(0), settle(), closeRelay(9), delay(5000), closeRelay(17)}, 6},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.className);
        tLeakCheck leaks;
        tTopology device;
        declareRelays(device, 24);
        if (c.adjust) c.adjust(device);
        tSwitchStatePtr state = load(device);
        tCommandPtr command = createCommand(c.className);
        tRelayActions actions = actionsOf(c.steps);
        nQVHost::tRelayStateImage before = relayStateOf(*state);
        std::vector<u32> words;
        tStatus2 status;
        u64 points = failEachAllocation(
            [&] {
                tCommandList list;  // a fresh list each time, so that every word takes its allocation
                status.clear();
                command->getImmediateCommands(actions, list, *state, 0, status);
                words = wordsOf(list);
            },
            [&](bool fired, u64 n) {
                if (fired) {
                    EXPECT_EQ(status.getCode(), kStatusOutOfMemory) << n;
                    EXPECT_EQ(relayStateOf(*state), before) << n;
                } else {
                    EXPECT_EQ(status.getCode(), 0);
                    EXPECT_EQ(words.size(), c.words);
                }
            });
        EXPECT_GT(points, 0u);
    }
}

// Transitions and scan lists report a lost word the same way.
TEST(CommandStorage, TransitionsAndScanListsReportALostWord)
{
    tLeakCheck leaks;
    tTopology device;
    for (u32 n = 0; n < 96; ++n)
        if (n < 56 || n > 58) device.relay(relayName(n), n);
    device.relay(u"cjtemp", 56);
    device.relay(u"1wire", 57);
    device.relay(u"hlselect", 58);
    device.topologyName(u"K31/2-Wire 32x1 Mux");
    tSwitchStatePtr state = load(device);
    auto sweep = [&](const char* className, const std::function<void(iCommand&, tCommandList&, tStatus2&)>& call) {
        SCOPED_TRACE(className);
        tCommandPtr command = createCommand(className);
        std::vector<u32> words;
        tStatus2 status;
        u64 points = failEachAllocation(
            [&] {
                tCommandList list;
                status.clear();
                call(*command, list, status);
                words = wordsOf(list);
            },
            [&](bool fired, u64 n) {
                EXPECT_EQ(status.getCode(), fired ? kStatusOutOfMemory : 0) << n;
                if (!fired) {
                    EXPECT_FALSE(words.empty());
                }
            });
        EXPECT_GT(points, 0u);
    };
    auto transition = [](iCommand& command, tCommandList& words, tStatus2& status, tSwitchState& switchState) {
        command.getSwitchStateTransitionCommands(words, switchState, tSwitchStateTransition::kFromKnownState,
            tSwitchStateTransitionOptimizationType::kReset, status);
    };
    // The K2X word holds four banks: its transition runs on relays 0 to 31.
    tTopology k2xDevice;
    declareRelays(k2xDevice, 32);
    tSwitchStatePtr k2xState = load(k2xDevice);
    for (const char* className : {"nQVKOR100::tPXIA1Command", "nQVKOR100::tVOLXA2Command", "nQVKOR100::tK2XCommand",
             "nQVKOR100::tVOLXA1K53Command", "nQVKOR100::tCA2K54Command"})
        sweep(className, [&](iCommand& command, tCommandList& words, tStatus2& status) {
            bool k2x = std::string_view(className) == "nQVKOR100::tK2XCommand";
            transition(command, words, status, k2x ? *k2xState : *state);
        });
    tRelayActions scan = actionsOf({waitForTrigger(), closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(1),
        settle(), closeRelay(2), generateTrigger(), waitForTrigger()});
    for (const char* className : {"nQVKOR100::tVOLXA2Command", "nQVKOR100::tPXIA1Command"})
        sweep(className, [&](iCommand& command, tCommandList& words, tStatus2& status) {
            command.getScanningCommands(scan, nullptr, words, *state, status);
        });
}

}  // namespace
