/*
 * Switch states are loaded from the stream of a modelled device, compared with the model, and
 * driven against recording doubles. richDevice builds the model and loadSwitchState turns its
 * stream into a state. tWiredSwitchState adds a command, an immediate-mode primitive and a module
 * status that write to one shared log, so a test can check which calls were made and in what
 * order. Much turns on whether the state of the hardware is known, which isDirty reports as 0.
 * Other tests cut the stream short, make allocations fail or break the links inside the matrix.
 */
#include "connectionState/tSwitchState.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/primitiveDoubles.h"
#include "tests/support/switchStates.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVHost::tRelayStateKind;
using nQVHost::tTopology;
using nQVTest::loadSwitchState;
using nQVULM100::tGUID;

const std::array<u8, 16> kDeviceBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const tGUID kDevice(kDeviceBytes);

// Every section of the stream holds something: a matrix with routing columns and analog-bus
// lines, a MUX, independent relays, established routes, cached actions, every scalar changed.
tTopology richDevice(tRelayStateKind kind = tRelayStateKind::kRegisterBased)
{
    tTopology d(kind);
    // With 4 columns, kr1c2 gets the number 1 * 4 + 2 = 6, which a test looks up after loading.
    d.matrix({.rows = 3, .columns = 4, .columnLines = {1, 2, 3, 4}});
    d.reserveForRouting({u"c2", u"c3"});
    d.multiplexer({.inputs = 3});
    d.independentRelays({.relays = 2, .relayPrefix = u"s"});
    d.channel(u"r0").sourceChannel();
    d.channel(u"r2").sharingCapable().analogBusSharing().relays({u"kr2c0", u"kr2c1"}).furtherValue(7);
    d.connection(u"r1", u"c0")
        .lazyClose(u"s0")
        .antiConnection(u"s1")
        .connectActions({{6, 111, 0, u"s1"}, {7, 111, 0, u"kr1c0"}, {7, 111, 0, u"s0"}});
    d.relay(u"kr0c0").value(-3).counted().usageCount(2).closed(2);
    d.usageCounting();
    d.bank(9, 0x55);
    // These two paths have the indices 0 and 1; a test below uses 2 as the first index that names
    // no path.
    d.establish({u"r0", u"c2", u"r1"});
    d.establish({u"com", u"ch1"});
    d.hardwareStateValid(1);
    d.timing().openSettling = 100;
    d.timing().closeSettling = 300;
    d.timing().scanDelay = 20;
    d.topologyName(u"Matrix/3x4");
    d.resetBeforeScanning(0);
    d.nonLatchingSwitch(1);
    d.breakMode(2);
    d.driveLimitOverride(24);
    d.deviceGUID(kDeviceBytes);
    return d;
}

TEST(SwitchState, LoadsAndSerialisesBackTheSameContent)
{
    for (auto kind : {tRelayStateKind::kRegisterBased, tRelayStateKind::kTessel}) {
        nQVTest::tLeakCheck leaks;
        tTopology device = richDevice(kind);
        tStatus2 status;
        auto state = loadSwitchState(device, status);
        ASSERT_EQ(status.getCode(), 0) << device.relayStateClassName();

        // Contents are compared and not bytes, because the entries of a map can come out in
        // another order although nothing is lost.
        EXPECT_EQ(nQVTest::contentOf(*state), nQVHost::normalized(device.image()));
        // Read back what it wrote: the chains of its maps come reversed, the content does not.
        tStatus2 again;
        auto reloaded = loadSwitchState(nQVTest::serialized(*state, again), device.relayStateClassName(), again);
        ASSERT_EQ(again.getCode(), 0);
        EXPECT_EQ(nQVTest::contentOf(*reloaded), nQVHost::normalized(device.image()));

        EXPECT_EQ(state->isDirty(status), 0u);
        EXPECT_EQ(state->getDeviceGUID(status), kDevice);
        EXPECT_EQ(state->getTopologyNameRef(status).str(), u"Matrix/3x4");
        EXPECT_EQ(state->getTimingInfoRef(status).getCloseSettlingTime(), 300u);
        EXPECT_EQ(state->getRelayDriveLimitOverrideRef(status), 24);
        EXPECT_EQ(state->getBreakMode(status), 2u);
        EXPECT_EQ(state->getRelayNamesAndIDRef(status).getRelayNumber(u"KR1C2", status), 6u);
        EXPECT_EQ(status.getCode(), 0);
    }
}

TEST(SwitchState, IndexesChannelsAsTheStreamFormatSays)
{
    // Enough channels for the name table to split buckets.
    tTopology device;
    for (u32 i = 0; i < 1500; ++i) device.channel(nQVHost::numbered(u"ch", i));
    tStatus2 status;
    auto state = loadSwitchState(device, status);
    ASSERT_EQ(status.getCode(), 0);
    const tConnectionStateMatrix& matrix = state->getConnectionStateMatrixRef(status);
    // The expected index comes from the model's own table order, not from the order in which the
    // channels were added.
    std::vector<nQVHost::tText> order = device.channelsByIndex();
    ASSERT_EQ(matrix.channelCount(), order.size());
    for (u32 i = 0; i < order.size(); ++i) ASSERT_EQ(matrix.indexOf(order[i]), i) << nQVHost::narrow(order[i]);
}

TEST(SwitchState, EveryTruncationOfAValidStreamFailsWithoutLeaking)
{
    tTopology device = richDevice();
    std::vector<u8> stream = device.stream();
    for (size_t size = 0; size < stream.size(); ++size) {
        // One check for each size, destroyed after the state, so memory kept by a half-loaded
        // state is charged to the cut that caused it.
        nQVTest::tLeakCheck leaks;
        tStatus2 status;
        auto state = loadSwitchState(
            std::vector<u8>(stream.begin(), stream.begin() + size), device.relayStateClassName(), status);
        EXPECT_TRUE(status.isFatal()) << "the stream cut after " << size << " of " << stream.size() << " bytes";
    }
}

TEST(SwitchState, EveryFailedAllocationWhileLoadingFailsWithoutLeaking)
{
    tTopology device = richDevice();
    std::vector<u8> stream = device.stream();
    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        nQVTest::tLeakCheck leaks;
        nQVFENRA100::tParameterBlock block;
        block.load(stream.data(), stream.size());
        tStatus2 status;
        point.arm();
        // The allocation of the object itself can be the one that fails. Then the pointer is null
        // and no constructor has run to set the status, which is why the code is checked only when
        // there is a state.
        nQVTest::tSwitchStatePtr state(new tSwitchState(device.relayStateClassName(), status));
        if (state != nullptr) state->deserialize(block, status);
        bool failed = nQVVEK100::nTest::injectedFailures() != 0;
        if (failed && state != nullptr) {
            EXPECT_EQ(status.getCode(), -50352) << "allocation " << point.n;
        }
    });
    EXPECT_GT(points, 50u);
}

TEST(SwitchState, RefusesABlockWhoseMatrixDoesNotIndexItsChannels)
{
    using nQVHost::tSwitchStateImage;
    struct tCase {
        const char* what;
        void (*edit)(tSwitchStateImage&);
    };
    // Each edit is applied to a fresh image and breaks one link between the tables of the matrix.
    // In the last two, rows is one past the last channel index, and 2 is one past the two paths of
    // the device.
    const tCase cases[] = {
        {"a channel missing from the table", [](tSwitchStateImage& i) { i.matrix.keys.pop_back(); }},
        {"a table entry without a row", [](tSwitchStateImage& i) { i.matrix.keys.push_back(u"ghost"); }},
        {"a path through no channel", [](tSwitchStateImage& i) { i.matrix.paths[0].push_back(i.matrix.rows); }},
        {"a path text of no path", [](tSwitchStateImage& i) { i.matrix.pathTexts[0].index = 2; }},
    };
    tTopology device = richDevice();
    for (const tCase& c : cases) {
        nQVTest::tLeakCheck leaks;
        tSwitchStateImage image = device.image();
        c.edit(image);
        tStatus2 status;
        auto state = loadSwitchState(nQVHost::encode(image), device.relayStateClassName(), status);
        EXPECT_EQ(status.getCode(), -223100) << c.what;
    }
}

// The first stream has a null GUID and leaves the state without one, the second supplies kDevice,
// and initialize then puts another in its place. Loading kDevice once more must not displace it: a
// GUID that is already set wins over the stream.
TEST(SwitchState, AdoptsTheStreamsDeviceGUIDOnlyWhenItHasNone)
{
    nQVTest::tLeakCheck leaks;
    const tGUID other(std::array<u8, 16>{9});
    tTopology withGUID = richDevice();
    tTopology withoutGUID = richDevice();
    withoutGUID.deviceGUID({});
    nQVFENRA100::tParameterBlock block;

    tStatus2 status;
    tSwitchState state(withGUID.relayStateClassName(), status);
    withoutGUID.writeTo(block);
    state.deserialize(block, status);
    EXPECT_TRUE(state.getDeviceGUID(status).isNull());
    withGUID.writeTo(block);
    state.deserialize(block, status);
    EXPECT_EQ(state.getDeviceGUID(status), kDevice);

    nQVTest::tCallLog log;
    nQVTest::tRecordingCommand command(log);
    nQVTest::tRecordingImmediate immediate(log);
    nQVTest::tRecordingModuleStatus moduleStatus(log);
    state.initialize(&command, &immediate, &moduleStatus, other, status);
    withGUID.writeTo(block);
    state.deserialize(block, status);
    EXPECT_EQ(state.getDeviceGUID(status), other);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(SwitchState, ConstructionFailsForAClassThatIsNoRelayState)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 unknown;
    tSwitchState a("nQVKOR100::tNoSuchRelayState", unknown);
    EXPECT_EQ(unknown.getCode(), -50101);
    EXPECT_FALSE(a.hasRelayState());

    tStatus2 wrong;
    // This class exists but is no relay state. Its name must match to the letter, the blank before
    // the bracket included, or the lookup would end in -50101 as above and the wrong type would go
    // untested.
    tSwitchState b("nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u32 >", wrong);
    EXPECT_EQ(wrong.getCode(), -89000);
    EXPECT_FALSE(b.hasRelayState());

    tStatus2 abstract;
    tSwitchState c("nQVKOR100::tRelayState", abstract);
    EXPECT_EQ(abstract.getCode(), -88306);
}

// A switch state of the rich device with its three references set to recording doubles.
struct tWiredSwitchState {
    explicit tWiredSwitchState(u32 hardwareStateValid = 0)
    {
        tTopology device = richDevice();
        device.hardwareStateValid(hardwareStateValid);
        state = loadSwitchState(device, status);
        // initialize adds nothing to the log, so a test can compare the whole log from its first
        // call on.
        state->initialize(&command, &immediate, &moduleStatus, kDevice, status);
        EXPECT_EQ(status.getCode(), 0);
    }

    // The doubles refer to the log and the state points at the doubles. This order builds each
    // after what it uses and destroys the state first.
    nQVTest::tCallLog log;
    nQVTest::tRecordingCommand command{log};
    nQVTest::tRecordingImmediate immediate{log};
    nQVTest::tRecordingModuleStatus moduleStatus{log};
    tStatus2 status;
    nQVTest::tSwitchStatePtr state;
};

const std::string kWords = "write 16777217 33554434";

// initializeHardware resets only a dirty state, while resetSwitch runs on a clean one too. A reset
// treats the hardware as unknown whatever was known before, so the transition entry is 1 0 both
// times.
TEST(SwitchState, ResetDrivesTheRecordedStateAndMarksTheHardwareKnown)
{
    nQVTest::tLeakCheck leaks;
    tWiredSwitchState wired;
    tSwitchState& state = *wired.state;
    tStatus2 status;
    EXPECT_EQ(state.isDirty(status), 1u);
    state.initializeHardware(status);
    EXPECT_EQ(wired.log, (nQVTest::tCallLog{"invalidate", "transition 1 0", kWords}));
    EXPECT_EQ(state.isDirty(status), 0u);

    wired.log.clear();
    state.initializeHardware(status);  // clean: nothing to do
    EXPECT_TRUE(wired.log.empty());

    // A primitive that leaves the relays to settle asks for a settle wait after the words.
    wired.immediate.settleWait = 1;
    state.resetSwitch(status);
    EXPECT_EQ(wired.log, (nQVTest::tCallLog{"invalidate", "transition 1 0", kWords, "settle"}));
    EXPECT_EQ(status.getCode(), 0);

    // Under a status that holds an error these calls do nothing, and isDirty answers 1 although
    // the reset above left the hardware known.
    tStatus2 failed;
    failed.setBareCode(-1);
    wired.log.clear();
    state.resetSwitch(failed);
    state.restoreSwitchState(tSwitchStateTransitionOptimizationType::kExplicit, failed);
    state.setDirty(failed);
    EXPECT_TRUE(wired.log.empty());
    EXPECT_EQ(state.isDirty(failed), 1u);
}

TEST(SwitchState, RestoreTellsWhetherTheHardwareStateIsKnown)
{
    nQVTest::tLeakCheck leaks;
    for (u32 valid : {0u, 1u}) {
        tWiredSwitchState wired(valid);
        tStatus2 status;
        // In the transition entry the first number is 1 when the hardware state is unknown, and
        // the second is 1 for kExplicit and 0 for kReset. Unlike a reset, a restore uses what is
        // known and logs no invalidate.
        wired.state->restoreSwitchState(tSwitchStateTransitionOptimizationType::kExplicit, status);
        std::string transition = valid != 0 ? "transition 0 1" : "transition 1 1";
        EXPECT_EQ(wired.log, (nQVTest::tCallLog{transition, kWords})) << valid;
        EXPECT_EQ(wired.state->isDirty(status), 0u);
    }

    // Restore needs no module status, and then waits for no settling.
    tWiredSwitchState wired;
    tStatus2 status;
    wired.immediate.settleWait = 1;
    // The primitive asks for a settle wait, so the log below lacks its settle entry only because
    // the module status is null.
    wired.state->initializeMembers(&wired.command, &wired.immediate, nullptr, kDevice, status);
    wired.state->restoreSwitchState(tSwitchStateTransitionOptimizationType::kReset, status);
    EXPECT_EQ(wired.log, (nQVTest::tCallLog{"transition 1 0", kWords}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST(SwitchState, OnlyACleanResetOrRestoreMarksTheHardwareKnown)
{
    struct tCase {
        const char* what;
        u32 validBefore;
        // The codes that the doubles return for the three steps, in the order the steps run; code
        // and dirtyAfter are the outcome, the same for reset and restore.
        i32 transitionCode, writeCode, settleCode;
        i32 code;
        u32 dirtyAfter;
    };
    // Unknown hardware becomes known only when the transition, the write and the settle wait all
    // end with code 0; even a positive warning prevents it. Known hardware becomes unknown when
    // the write fails, but stays known after a warning, a failed settle wait or a failure before
    // any write.
    const tCase cases[] = {
        {"a warning of the write", 0, 0, 5, 0, 5, 1},
        {"a warning of the write on known hardware", 1, 0, 5, 0, 5, 0},
        {"a failed write", 1, 0, -200221, 0, -200221, 1},
        {"a failed settle wait after a clean write", 1, 0, 0, -200221, -200221, 0},
        {"a failed settle wait on unknown hardware", 0, 0, 0, -200221, -200221, 1},
        {"no words", 1, -223100, 0, 0, -223100, 0},
    };
    for (bool reset : {true, false}) {
        for (const tCase& c : cases) {
            nQVTest::tLeakCheck leaks;
            tWiredSwitchState wired(c.validBefore);
            wired.command.transitionCode = c.transitionCode;
            wired.immediate.writeCode = c.writeCode;
            wired.immediate.settleWait = 1;
            wired.moduleStatus.settleCode = c.settleCode;
            tStatus2 status;
            if (reset)
                wired.state->resetSwitch(status);
            else
                wired.state->restoreSwitchState(tSwitchStateTransitionOptimizationType::kReset, status);
            EXPECT_EQ(status.getCode(), c.code) << c.what;
            // status can hold the error of the case, and isDirty would then answer 1 whatever the
            // state is.
            tStatus2 fresh;
            EXPECT_EQ(wired.state->isDirty(fresh), c.dirtyAfter) << c.what << (reset ? " (reset)" : " (restore)");
        }
    }
}

TEST(SwitchState, AFailedResetNamesTheDeviceAndAFailedRestoreDoesNot)
{
    nQVTest::tLeakCheck leaks;
    tWiredSwitchState wired;
    wired.immediate.writeCode = -200221;
    tStatus2 status;
    wired.state->resetSwitch(status);
    ASSERT_NE(status.getDescription(), nullptr);
    u64 at = 0;
    // The search needs its own status because the one examined holds an error. A nonzero result
    // means that at is the position of an item, so it is asserted before itemAt is called.
    tStatus2 lookup;
    ASSERT_NE(status.getDescription()->findMatchingUsageType(nUsage::kDriverGUID, at, lookup), 0u);
    auto* item = nQVULM100::brokerCast<nQVTESK100::tGUIDReportable>(&status.getDescription()->itemAt(at));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->guid(), kDevice);

    tStatus2 restore;
    wired.state->restoreSwitchState(tSwitchStateTransitionOptimizationType::kReset, restore);
    EXPECT_EQ(restore.getCode(), -200221);
    ASSERT_NE(restore.getDescription(), nullptr);
    at = 0;
    EXPECT_EQ(restore.getDescription()->findMatchingUsageType(nUsage::kDriverGUID, at, lookup), 0u);
}

TEST(SwitchState, RefusesToDriveHardwareWithoutItsReferences)
{
    nQVTest::tLeakCheck leaks;
    tWiredSwitchState wired(1);
    tSwitchState& state = *wired.state;
    tStatus2 status;
    iCommand* command = &wired.command;
    iImmediateModePrimitive* immediate = &wired.immediate;
    iModuleStatus* moduleStatus = &wired.moduleStatus;
    struct tCase {
        iCommand* command;
        iImmediateModePrimitive* immediate;
        iModuleStatus* moduleStatus;
        i32 reset, restore, dirty;
    };
    // A reset needs all three references, a restore the first two, and setDirty only the module
    // status. initialize refuses if one of them is missing.
    const tCase cases[] = {
        {nullptr, immediate, moduleStatus, -223100, -223100, 0},
        {command, nullptr, moduleStatus, -223100, -223100, 0},
        {command, immediate, nullptr, -223100, 0, -223100},
    };
    for (const tCase& c : cases) {
        state.initializeMembers(c.command, c.immediate, c.moduleStatus, kDevice, status);
        tStatus2 reset, restore, dirty, initialize;
        state.resetSwitch(reset);
        state.restoreSwitchState(tSwitchStateTransitionOptimizationType::kReset, restore);
        // In the last case the restore has just succeeded, so this call has to mark the state
        // dirty again even though it ends in an error itself.
        state.setDirty(dirty);
        state.initialize(c.command, c.immediate, c.moduleStatus, kDevice, initialize);
        EXPECT_EQ(reset.getCode(), c.reset);
        EXPECT_EQ(restore.getCode(), c.restore);
        EXPECT_EQ(dirty.getCode(), c.dirty);
        EXPECT_EQ(initialize.getCode(), -223100);
        EXPECT_EQ(state.isDirty(status), 1u);  // setDirty marks it first
    }
}

TEST(SwitchState, CopiesEverythingButTheBreakModeAndSharesItsReferences)
{
    nQVTest::tLeakCheck leaks;
    tWiredSwitchState wired(1);
    tStatus2 status;
    wired.state->setPwrDownLatchRelaysAfterSettling(1, status);
    tSwitchState copy(*wired.state, status);
    ASSERT_EQ(status.getCode(), 0);

    nQVHost::tSwitchStateImage original = nQVTest::contentOf(*wired.state);
    nQVHost::tSwitchStateImage copied = nQVTest::contentOf(copy);
    EXPECT_EQ(copied.breakMode, 0u);
    // The break mode goes from 2 to 0 in the copy; putting it back lets one comparison cover the
    // rest of the content.
    copied.breakMode = original.breakMode;
    EXPECT_EQ(copied, original);
    // The relay state is a separate object, while the three references are the same pointers, so
    // calls made through either state reach the same objects.
    EXPECT_NE(&copy.getRelayStateRef(status), &wired.state->getRelayStateRef(status));
    EXPECT_EQ(copy.getCommand(), wired.state->getCommand());
    EXPECT_EQ(copy.getImmediateModePrimitive(), wired.state->getImmediateModePrimitive());
    EXPECT_EQ(copy.getModuleStatus(), wired.state->getModuleStatus());
    EXPECT_EQ(copy.getPwrDownLatchRelaysAfterSettling(status), 1u);

    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        nQVTest::tLeakCheck copyLeaks;
        tStatus2 own;
        point.arm();
        // The copy is a local, so its constructor runs in each round and every failure can be
        // checked by its code, unlike the state made with new above.
        tSwitchState failing(*wired.state, own);
        bool failed = nQVVEK100::nTest::injectedFailures() != 0;
        if (failed) {
            EXPECT_EQ(own.getCode(), -50352) << "allocation " << point.n;
        }
    });
    EXPECT_GT(points, 10u);
}

}  // namespace
