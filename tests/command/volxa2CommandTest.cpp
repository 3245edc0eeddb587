// The VOLXA2 command class: register words (bank in bits 26 to 28, its closed mask below), and the
// scan lists of the multiplexer topologies, where every connected channel is one channel-select
// word (bits 0 to 5 the channel, 0x40 the cold-junction channel, 0x80 one-wire, 0x100 four-wire).
#include "command/tActionTableSpecification.h"
#include "command/tVOLXA2Command.h"
#include "status/tStatus.h"
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

// The topology name decides how relays become a channel. A two-wire relay number is the channel,
// so k1 gives 0x40000001. A four-wire channel is relay n closed with relay n + 16, so k3 and k19
// give 0x40000103. A one-wire channel gains 32 while "hlselect" is closed, so k5 gives 0x400000A5,
// channel 37.
constexpr std::u16string_view kTwoWire = u"K31/2-Wire 32x1 Mux";
constexpr std::u16string_view kFourWire = u"K32/4-Wire 16x1 Mux";
constexpr std::u16string_view kOneWire = u"K31/1-Wire 64x1 Mux";
// A register word for bank 7 with all eight relays closed is 0x1C0000FF, so no register word
// reaches bit 29: a value of 0x20000000 or more in an expected list is a control or channel-select
// word.
constexpr u32 kWait = 0x80000000;
constexpr u32 kSettle = 0xA0000000;
constexpr u32 kDelayStep = 0x60000000;

// Channel relays k0 to k31, "cjtemp", "1wire" and "hlselect" in bank 7, another relay in bank 5.
tTopology multiplexer(std::u16string_view topology, u32 breakMode = 10110)
{
    // The relay number fixes bank and bit: number / 8 is the bank, number % 8 the bit, so "cjtemp"
    // at 56 is bank 7, bit 0 and "hlselect" at 58 is bit 2. Bank 4 has no relay here, yet a
    // transition still writes a word for it.
    tTopology device;
    declareRelays(device, 32);
    device.relay(u"cjtemp", 56);
    device.relay(u"1wire", 57);
    device.relay(u"hlselect", 58);
    device.relay(u"other", 40);
    device.relay(u"k48", 48);
    device.topologyName(std::u16string(topology));
    device.breakMode(breakMode);
    device.deviceGUID({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    return device;
}

class VOLXA2Command : public ::testing::Test {
protected:
    // Replaces state and command together, so that no scan tracking of an earlier device stays in
    // use. It leaves words and status as they are: a test that loads twice clears words itself.
    void loadDevice(const tTopology& device)
    {
        state = load(device);
        command = createCommand("nQVKOR100::tVOLXA2Command");
    }

    // Declared first, so that it is built before the other members and destroyed after them, when
    // the state, the command and the word list are already gone.
    tLeakCheck leaks;
    tSwitchStatePtr state;
    tCommandPtr command;
    tCommandList words;
    tStatus2 status;
};

// k13 is bank 1, bit 5. With k8 closed already the mask is 0x01 | 0x20 = 0x21 and the word 1 << 26
// | 0x21 = 0x04000021: a bank's word carries its whole mask, so one without bit 0 would record k8
// as open. The wait adds no word here, so five actions make four words.
TEST_F(VOLXA2Command, ImmediateActionsWriteWholeBanks)
{
    tTopology device = multiplexer(u"K31/Independent");
    device.relay(u"k8").closed();
    loadDevice(device);
    EXPECT_EQ(command->getImmediateCommands(
                  actionsOf({closeRelay(13), waitForTrigger(), settle(), closeRelay(2), generateTrigger()}), words,
                  *state, 1, status),
        0u);
    EXPECT_EQ(wordsOf(words), (tWords{0x04000021, kSettle, 0x00000004, 0x20000000}));
    EXPECT_EQ(closedOf(*state, 1), 0x21u);
    EXPECT_EQ(status.getCode(), 0);

    nQVHost::tRelayStateImage before = relayStateOf(*state);
    // k3 is known and comes first, but the unknown k64 fails the call as a whole: k3 must not stay
    // recorded as closed.
    command->getImmediateCommands(actionsOf({closeRelay(3), closeRelay(u"k64")}), words, *state, 0, status);
    EXPECT_EQ(status.getCode(), kStatusRelayUnknown);
    EXPECT_EQ(relayStateOf(*state), before);
    status.clear();
    command->getImmediateCommands(0, 1, 1, *state, words, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
}

// Here k64 exists, so the refusal is about its bank: 64 / 8 = 8 does not fit in three bits. 8 <<
// 26 would be 0x20000000, the word an immediate list uses for a trigger.
TEST_F(VOLXA2Command, RefusesBanksBeyondTheRegisterField)
{
    tTopology device = multiplexer(kTwoWire);
    device.relay(u"k64", 64);
    loadDevice(device);
    nQVHost::tRelayStateImage before = relayStateOf(*state);
    command->getImmediateCommands(actionsOf({closeRelay(3), closeRelay(u"k64")}), words, *state, 0, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(relayStateOf(*state), before);
}

// Both lists clear bank 6 and settle the select relays of bank 7 before banks 0 to 3 are written.
// With "hlselect" open, "1wire" is closed for a while beside "cjtemp" (0x1C000003), and bank 7 is
// then written again with its recorded mask (0x1C000001). With "hlselect" closed the recorded mask
// 0x1 | 0x4 = 0x5 goes out at once, so that list is one word shorter. Banks 6, 4 and 5 follow the
// second settle.
TEST_F(VOLXA2Command, TransitionsDriveAllEightBanks)
{
    struct tCase {
        bool hlselectClosed;
        tWords expected;
    };
    // Bank 7: cjtemp closed (bit 0), 1wire is bit 1, hlselect bit 2; bank 1 holds 0x01.
    const tCase cases[] = {
        {false,
            {0x18000000, 0x1C000003, kSettle, 0x1C000001, 0, 0x04000001, 0x08000000, 0x0C000000, kSettle, 0x18000000,
                0x10000000, 0x14000000, kSettle}},
        {true,
            {0x18000000, 0x1C000005, kSettle, 0, 0x04000001, 0x08000000, 0x0C000000, kSettle, 0x18000000, 0x10000000,
                0x14000000, kSettle}},
    };
    for (const tCase& c : cases) {
        tTopology device = multiplexer(kOneWire);
        device.relay(u"cjtemp").closed();
        device.relay(u"k8").closed();
        if (c.hlselectClosed) device.relay(u"hlselect").closed();
        loadDevice(device);
        words.clear();
        words.pushBack(0);  // transitions append
        command->getSwitchStateTransitionCommands(words, *state, tSwitchStateTransition::kFromUnknownState,
            tSwitchStateTransitionOptimizationType::kReset, status);
        tWords expected = c.expected;
        expected.insert(expected.begin(), 0);
        EXPECT_EQ(wordsOf(words), expected);
    }
    EXPECT_EQ(status.getCode(), 0);
}

// A case that stops after its words is well formed under break mode 10110. One that needs another
// break mode must give its code too, since the values are filled in order.
struct tScanCase {
    std::u16string_view topology;
    std::vector<tStep> steps;
    tWords expected;  // when the list is well formed
    i32 code = 0;
    u32 breakMode = 10110;
};

class VOLXA2Scan : public VOLXA2Command, public ::testing::WithParamInterface<tScanCase> { };

TEST_P(VOLXA2Scan, FollowsTheBreakBeforeMakePattern)
{
    const tScanCase& c = GetParam();
    loadDevice(multiplexer(c.topology, c.breakMode));
    command->getScanningCommands(actionsOf(c.steps), nullptr, words, *state, status);
    EXPECT_EQ(status.getCode(), c.code);
    if (c.code == 0) {
        EXPECT_EQ(wordsOf(words), c.expected);
    }
    // Raised codes carry the device GUID.
    if (c.code > -223000 && c.code < 0) {
        // Ends the case on a null description before the next line reads through it. The range
        // goes by value: -200193 would lie inside it, -223100 outside.
        ASSERT_NE(status.getDescription(), nullptr);
        EXPECT_EQ(status.getDescription()->usageAt(0), nUsage::kDriverGUID);
    }
}

// A trigger after a select adds no word, and neither does an open; the settle or pass-through
// after an open becomes kSettle. The closes of a four-wire pair fold into one select word in
// either order. With "1wire" closed, channel 5 gives 0x40000000 | 0x80 | 0x20 | 5 = 0x400000A5
// when "hlselect" is closed and 0x40000085 when it is open. A delay becomes kDelayStep, without
// its length of 500.
INSTANTIATE_TEST_SUITE_P(WellFormed, VOLXA2Scan,
    ::testing::Values(tScanCase{kTwoWire,
                          {waitForTrigger(), closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(1), settle(),
                              closeRelay(2), generateTrigger(), waitForTrigger()},
                          {kWait, 0x40000001, kWait, kSettle, 0x40000002, kWait}},
        tScanCase{kTwoWire,
            {closeRelay(u"cjtemp"), generateTrigger(), waitForTrigger(), openRelay(u"cjtemp"), passThrough()},
            {0x40000040, kWait, kSettle}},
        tScanCase{kFourWire,
            {waitForTrigger(), closeRelay(3), closeRelay(19), generateTrigger(), waitForTrigger(), openRelay(3),
                openRelay(19), settle()},
            {kWait, 0x40000103, kWait, kSettle}},
        tScanCase{kFourWire,
            {closeRelay(19), closeRelay(3), generateTrigger(), waitForTrigger(), openRelay(19), openRelay(3), settle()},
            {0x40000103, kWait, kSettle}},
        tScanCase{kOneWire,
            {waitForTrigger(), closeRelay(u"hlselect"), closeRelay(u"1wire"), closeRelay(5), generateTrigger(),
                waitForTrigger(), openRelay(5), settle()},
            {kWait, 0x400000A5, kWait, kSettle}},
        tScanCase{kOneWire,
            {waitForTrigger(), openRelay(u"hlselect"), closeRelay(u"1wire"), closeRelay(5), generateTrigger(),
                waitForTrigger()},
            {kWait, 0x40000085, kWait}},
        // The close of "cjtemp" alone appends nothing while "hlselect" is unknown.
        tScanCase{kOneWire,
            {openRelay(u"1wire"), closeRelay(u"cjtemp"), openRelay(u"hlselect"), generateTrigger(), waitForTrigger()},
            {0x40000040, kWait}},
        tScanCase{kTwoWire, {waitForTrigger(), delay(500), closeRelay(1), generateTrigger(), waitForTrigger()},
            {kWait, kDelayStep, 0x40000001, kWait}}));

// The code depends on the break mode as well as on the steps. Closing 2 straight after the open of
// 1 is out of pattern under 10110 but an unknown break mode under 0; a trigger straight after the
// open gives kStatusTriggerAfterOpen under 10110 and kStatusNoSettleAfterOpen under 10227. Relay
// 20 is refused beside 3 because the partner of 3 is 19.
INSTANTIATE_TEST_SUITE_P(OutOfPattern, VOLXA2Scan,
    ::testing::Values(tScanCase{kTwoWire, {}, {}, kStatusEmptyScanList},
        tScanCase{kTwoWire, {settle(), closeRelay(1)}, {}, kStatusScanOutOfPattern},
        tScanCase{kTwoWire, {closeRelay(u"hlselect"), closeRelay(1)}, {}, kStatusScanOutOfPattern},
        tScanCase{
            kTwoWire, {waitForTrigger(), closeRelay(1), generateTrigger(), settle()}, {}, kStatusScanOutOfPattern},
        tScanCase{kFourWire, {closeRelay(3), closeRelay(20), generateTrigger()}, {}, kStatusScanOutOfPattern},
        tScanCase{
            kOneWire, {closeRelay(u"1wire"), closeRelay(u"cjtemp"), generateTrigger()}, {}, kStatusScanOutOfPattern},
        tScanCase{kOneWire, {closeRelay(u"hlselect"), closeRelay(u"cjtemp"), openRelay(u"1wire"), generateTrigger()},
            {}, kStatusScanOutOfPattern},
        tScanCase{kTwoWire, {closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(1), closeRelay(2)}, {},
            kStatusScanOutOfPattern},
        tScanCase{kTwoWire, {closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(1), closeRelay(2)}, {},
            kStatusUnknownBreakMode, 0},
        tScanCase{u"K31/Independent", {closeRelay(1)}, {}, kStatusTopologyWithoutScan},
        tScanCase{kTwoWire, {closeRelay(u"other"), generateTrigger()}, {}, kStatusNotAChannel},
        tScanCase{kTwoWire,
            {closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(1), settle(), closeRelay(u"other")}, {},
            kStatusNotAChannel},
        tScanCase{kFourWire, {closeRelay(3), closeRelay(u"other"), generateTrigger()}, {}, kStatusNotAChannel},
        tScanCase{kTwoWire, {waitForTrigger(), closeRelay(1), generateTrigger()}, {}, kStatusScanEndsEarly},
        tScanCase{kTwoWire, {closeRelay(1), settle()}, {}, kStatusNoTriggerAfterSelect},
        tScanCase{kOneWire, {closeRelay(u"hlselect"), settle()}, {}, kStatusNoTriggerAfterSelect},
        tScanCase{kTwoWire, {closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(1), generateTrigger()}, {},
            kStatusNoSettleAfterOpen, 10227},
        tScanCase{kTwoWire, {closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(1), waitForTrigger()}, {},
            kStatusWaitAfterOpen},
        tScanCase{kTwoWire, {closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(2), settle()}, {},
            kStatusOpenNotConnected},
        tScanCase{
            kTwoWire, {closeRelay(1), generateTrigger(), waitForTrigger(), closeRelay(2)}, {}, kStatusOpenNotConnected},
        tScanCase{kTwoWire, {closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(1), generateTrigger()}, {},
            kStatusTriggerAfterOpen}));

// The delay word holds no length, so the length is looked for in the state's timing information.
// One value serves the whole list: the first delay fills it with 500 and the later 700 leaves it
// alone.
TEST_F(VOLXA2Command, ADelaySetsTheScanDelayOnlyWhenItHasNone)
{
    tTopology device = multiplexer(kTwoWire);
    loadDevice(device);
    command->getScanningCommands(
        actionsOf({waitForTrigger(), delay(500), closeRelay(1), generateTrigger(), waitForTrigger(), openRelay(1),
            settle(), waitForTrigger(), delay(700), closeRelay(2), generateTrigger(), waitForTrigger()}),
        nullptr, words, *state, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(state->getTimingInfoRef(status).getScanConDelay(), 500u);
}

// In one-wire mode an open of "hlselect" before a channel and "1wire" moves behind them, so the
// select word comes with it; the row table counts each word in the row of the action that made it.
TEST_F(VOLXA2Command, ReordersTheSelectRelaysOfOneWireEntries)
{
    loadDevice(multiplexer(kOneWire));
    tActionTableSpecification rows;
    rows.setNumberOfRows(3, status);
    // The counts cover the five actions of the list, 1 + 1 + 3: the close of "1wire", the trigger
    // and the wait share row 2.
    for (u64 row = 0; row < 3; ++row) rows.setRelayActionCountForRow(row, row == 2 ? 3 : 1, status);
    command->getScanningCommands(
        actionsOf({openRelay(u"hlselect"), closeRelay(5), closeRelay(u"1wire"), generateTrigger(), waitForTrigger()}),
        &rows, words, *state, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(wordsOf(words), (tWords{0x40000085, kWait}));
    EXPECT_EQ(std::vector<u32>(rows.getHwCommandCounts().begin(), rows.getHwCommandCounts().end()),
        (std::vector<u32>{0, 0, 2}));

    // An open of "hlselect" before "1wire" and "cjtemp" moves behind "cjtemp", whose select word
    // then comes with "hlselect": from the second place of the copy.
    loadDevice(multiplexer(kOneWire));
    words.clear();
    rows.setNumberOfRows(6, status);
    for (u64 row = 0; row < 6; ++row) rows.setRelayActionCountForRow(row, 1, status);
    command->getScanningCommands(actionsOf({waitForTrigger(), openRelay(u"hlselect"), openRelay(u"1wire"),
                                     closeRelay(u"cjtemp"), generateTrigger(), waitForTrigger()}),
        &rows, words, *state, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(wordsOf(words), (tWords{kWait, 0x40000040, kWait}));
    // The waits count in rows 0 and 5. The select word counts in row 2, which is the row of the
    // open of "1wire" in the list as given, not that of the moved "hlselect".
    EXPECT_EQ(std::vector<u32>(rows.getHwCommandCounts().begin(), rows.getHwCommandCounts().end()),
        (std::vector<u32>{1, 0, 1, 0, 0, 1}));
}

TEST_F(VOLXA2Command, KeepsWhatAScanListLeavesRecorded)
{
    loadDevice(multiplexer(kFourWire));
    auto* volxa2 = nQVULM100::brokerCast<tVOLXA2Command>(command.get());
    ASSERT_NE(volxa2, nullptr);
    // A reference, so the checks after the next call read what that scan list left behind.
    const tVOLXA2Command::tScanTracking& tracking = volxa2->scanTracking();
    EXPECT_EQ(tracking.closedChannel, 0u);
    EXPECT_EQ(tracking.wireMode, 0u);
    EXPECT_EQ(tracking.channelState, 2u);

    // The first close of a pair is left pending when the list breaks off; the next list cannot
    // begin with the second open of that pair, having no first one.
    command->getScanningCommands(actionsOf({closeRelay(3), settle()}), nullptr, words, *state, status);
    EXPECT_EQ(status.getCode(), kStatusScanOutOfPattern);
    EXPECT_EQ(tracking.pairPending, 1u);
    EXPECT_EQ(tracking.hlselectRelay, 58u);
    status.clear();
    command->getScanningCommands(actionsOf({openRelay(19), settle()}), nullptr, words, *state, status);
    EXPECT_EQ(status.getCode(), kStatusScanOutOfPattern);
}

}  // namespace
