// The FIFO supervisor driven as the framework drives it, over a device in the registries with a
// FIFO double: the words it builds from its settings, the run of a scan to its one is-done event,
// its refusals, and what it gives back. The poll timer runs on the virtual clock.
#include "supervisors/scanLock.h"
#include "supervisors/tFIFOSupervisor.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/leakCheck.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVFENRA100::tPrimitiveTask;
using nQVFENRA100::tSupervisorMap;
using nQVFENRA110::tSoftwareAction;
using nQVFENRA110::tSoftwareActionStream;
using nQVULM100::brokerCast;
using tCalls = std::vector<std::string>;
using tEvents = std::vector<tSoftwareActionStream::tEvent>;
using tWords = std::vector<u32>;
namespace nTest = nQVVEK100::nTest;

// Names the class a task creates. The refusal cases also use it as a class that exists but is no
// command.
constexpr const char* kFIFOSupervisor = "nQVKOR100::tFIFOSupervisor";
constexpr tSoftwareActionStream::tEvent kIsDone{tSoftwareAction::tKind::kIsDoneEvent, 0};
constexpr tSoftwareActionStream::tEvent statusEvent(i32 code) { return {tSoftwareAction::tKind::kStatusEvent, code}; }

// Bank 2 of the CA1 command: relays 16 to 19 present, 1 closed and 2 open; the trigger wait 112.
constexpr u32 kCom0 = 0x020000A9;
// Each relay takes two bits, relay 16 lowest. The byte 0xA9 reads 2, 2, 2, 1 from relay 19 down,
// so only relay 16 is closed (com to ch0). 0xA6 reads 2, 2, 1, 2, so only relay 17 is closed (com
// to ch1).
constexpr u32 kCom1 = 0x020000A6;
constexpr u32 kWait112 = 0x2C000028;

class FIFOSupervisor : public tVirtualClockTest {
protected:
    // A supervisor with the scan settings of the device, configured and, when asked, reserved.
    struct tScan {
        // Errors are kept in status and not asserted here, so a test can build a scan that is
        // meant to be refused and then look at the code.
        explicit tScan(const tFIFOSettings& settings, bool reserve = true)
        {
            task.configure(&settings, status);
            if (reserve) task.reserve(map, status);
        }
        tFIFOSupervisor& supervisor() { return *brokerCast<tFIFOSupervisor>(task.object()); }
        tSoftwareActionStream& stream() { return task.facade().stream(); }
        // Collects errors in the shared status. Tests that expect a refusal pass a status of their
        // own, so this one can still be checked for a clean run at the end.
        u32 control(u32 code) { return task.control(code, status); }

        tPrimitiveTask task{kFIFOSupervisor};
        tSupervisorMap map;
        tStatus2 status;
    };

    // Members are destroyed in reverse order: the device goes before the leak check, and the
    // registries, set up before the check began, go last. Scans are locals of the test bodies, so
    // they end before the device does.
    tRegistriesWarm ready;
    tLeakCheck leaks;
    tScanDevice device;
    tStatus2 status;
};

TEST_F(FIFOSupervisor, BuildsTheScanWordsOnceOnACopyOfTheSwitchState)
{
    // Not reserved: the words are built while configuring, before anything of the device is held.
    tScan scan(scanSettings(device), false);
    ASSERT_EQ(scan.status.getCode(), 0);
    // Applied twice (initialize and deploy), the words are there once.
    EXPECT_EQ(wordsOf(scan.supervisor().scanWords()), (tWords{kCom0, kWait112, kCom1, kWait112}));
    EXPECT_EQ(closedOf(*device.state, 2), 0u) << "the device's model is not changed";
    // One prepare for each time the settings were applied. The second pass replaces the words of
    // the first, otherwise there would be eight and not four.
    EXPECT_EQ(device.fifo->calls(), (tCalls{"prepare", "prepare"}));
    EXPECT_FALSE(device.anythingTaken());
    EXPECT_EQ(scan.supervisor().settings().getTerminalActionsHeld(), 0u) << "kept by shallow copy";

    // A channel named as an accessory terminal may carry the route: usage 10441 on the copy only.
    tFIFOSettings settings = scanSettings(device);
    nQVVEK100::tVector<tName> accessory;
    accessory.pushBack(tName(u"ch2"));
    settings.setAccessoryAdditionalEmptyTerminals(accessory, status);
    scan.task.supervisor()->deploy(&settings, status);
    EXPECT_EQ(status.getCode(), 0);
    // The device's own channel still has the usage of a fresh channel image, so the accessory
    // marking did not leak out of the copy.
    EXPECT_EQ(device.state->getSwitchChannelsRef(status).getSwitchChannelDataRef(u"ch2", status).usage,
        nQVHost::tChannelImage{}.usage);
}

TEST_F(FIFOSupervisor, RunsAScanFromItsSettingsToOneIsDoneEvent)
{
    {
        // The inner block ends the scan before the last check, so the device must be free after
        // both the release and the destruction.
        tScan scan(scanSettings(device));
        ASSERT_EQ(scan.status.getCode(), 0);
        EXPECT_TRUE(scan.stream().isOpen());
        EXPECT_TRUE(device.anythingTaken());

        scan.control(tFIFOSupervisor::kLoad);
        EXPECT_EQ(device.fifo->loaded(), (tWords{kCom0, kWait112, kCom1, kWait112}));
        EXPECT_EQ(device.fifo->continuous(), 0u);
        EXPECT_TRUE(device.log.empty()) << "a valid hardware state is not reset";

        scan.control(tFIFOSupervisor::kStart);
        scan.control(tFIFOSupervisor::kStart);  // rearms the same timer
        // Two starts, one timer thread.
        EXPECT_EQ(nTest::liveThreads(), 1u);
        letThreadsRun();
        // One advance of 31 is enough for one poll. The FIFO double is not done yet, so the poll
        // posts nothing and the timer is set again.
        advance(31);
        EXPECT_TRUE(scan.stream().events().empty()) << "not done yet: rearmed";
        EXPECT_EQ(scan.control(tFIFOSupervisor::kIsDone), 0u);
        device.fifo->done = 1;
        EXPECT_EQ(scan.control(tFIFOSupervisor::kIsDone), 1u);
        advance(31);
        // The advance before this one posts the event. This longer one would show a second event
        // if the timer had been set again.
        advance(100);
        EXPECT_EQ(scan.stream().events(), tEvents{kIsDone});

        scan.control(tFIFOSupervisor::kStop);
        EXPECT_EQ(nTest::liveThreads(), 0u);
        scan.control(tFIFOSupervisor::kEndScan);
        EXPECT_EQ(scan.status.getCode(), 0);
        scan.task.release(scan.status);
        EXPECT_EQ(scan.status.getCode(), 0);
        EXPECT_FALSE(scan.stream().isOpen());
        // calls() lists actions only. The done questions asked by the timer and by kIsDone are not
        // in it, though count() can find them.
        EXPECT_EQ(device.fifo->calls(), (tCalls{"prepare", "prepare", "load", "start", "start", "stop", "end"}));
    }
    EXPECT_FALSE(device.anythingTaken());
}

TEST_F(FIFOSupervisor, ResetsADirtyDeviceBeforeTheLoad)
{
    tStatus2 own;
    device.state->setDirty(own);
    // Drops what setDirty itself may have logged, so the log compared below starts at the
    // configuration of the scan.
    device.log.clear();
    tScan scan(scanSettings(device, 1));
    scan.control(tFIFOSupervisor::kLoad);
    ASSERT_EQ(scan.status.getCode(), 0);
    // The CA1 reset word, then the device's recorded state (bank 2 with no relay closed) and its
    // settle word.
    EXPECT_EQ(device.log,
        (tCallLog{"invalidate",
            "write " + std::to_string(0x3E000000) + " " + std::to_string(0x02000000) + " " +
                std::to_string(0x2F000588)}));
    EXPECT_EQ(device.fifo->continuous(), 1u);
    EXPECT_EQ(device.state->isDirty(own), 0u);
}

TEST_F(FIFOSupervisor, SettingsThatCannotBeScannedLeaveNoWordsAndHoldNothing)
{
    // One change made to settings that are otherwise good, and the code it must be refused with.
    // The lambdas capture nothing, so a plain function pointer can hold them.
    struct tCase {
        const char* what;
        void (*change)(tFIFOSettings&, tStatus2&);
        i32 code;
    };
    const tCase cases[] = {
        {"another topology", [](tFIFOSettings& s, tStatus2& st) { s.setTopologyName(u"mux8", st); },
            kStatusTopologyMismatch},
        {"an unknown command class", [](tFIFOSettings& s, tStatus2& st) { s.setCommandClass("nQVKOR100::tNo", st); },
            kStatusInvalidArgument},
        {"a class that is no command", [](tFIFOSettings& s, tStatus2& st) { s.setCommandClass(kFIFOSupervisor, st); },
            kStatusInvalidArgument},
        {"a device that is not registered", [](tFIFOSettings& s, tStatus2& st) { s.setDeviceGUID(deviceGUID(9), st); },
            kStatusNoEntry},
        {"an unknown channel",
            [](tFIFOSettings& s, tStatus2& st) { s.setTerminalPathActions(requests({connect(u"com", u"ch7")}), st); },
            kStatusChannelUnknown},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        tScan scan(scanSettings(device), false);
        // The scan first gets four good words. Without them the empty list after the refusal would
        // prove nothing.
        ASSERT_EQ(scan.supervisor().scanWords().size(), 4u);
        tFIFOSettings settings = scanSettings(device);
        c.change(settings, status);
        tStatus2 refused;
        scan.task.supervisor()->deploy(&settings, refused);
        EXPECT_EQ(refused.getCode(), c.code);
        EXPECT_TRUE(scan.supervisor().scanWords().empty()) << "the words of earlier settings are gone";
        EXPECT_FALSE(device.anythingTaken());
    }
    // The topology mismatch names both topologies.
    tFIFOSettings settings = scanSettings(device);
    settings.setTopologyName(u"mux8", status);
    tScan scan(settings, false);
    // The settings' topology and the device's topology are reported under separate usages, so a
    // reader of the status can tell which side said mux8.
    EXPECT_EQ(reportedTexts(scan.status, nUsage::kSettingsTopology), std::vector<tText>{u"mux8"});
    EXPECT_EQ(reportedTexts(scan.status, nUsage::kDeviceTopology), std::vector<tText>{u"mux4"});

    tPrimitiveTask other(kFIFOSupervisor);
    tStatus2 wrongClass;
    // Null settings are refused with the same code as an object of the wrong class.
    other.supervisor()->initialize(nullptr, &other.facade(), wrongClass);
    EXPECT_EQ(wrongClass.getCode(), kStatusWrongClass);
}

// The command words fail on the second route, after the words of the first: none of them is kept,
// and a load that follows writes an empty list.
TEST_F(FIFOSupervisor, AListThatFailsPartWayLeavesNoWordsToLoad)
{
    nQVHost::tTopology topology;
    topology.topologyName(u"mux2");
    topology.channel(u"com");
    topology.relay(relayName(16), 16);
    // A bank spans eight relay numbers: 16 / 8 is bank 2 and 512 / 8 is bank 64.
    topology.relay(relayName(512), 512);  // bank 64, beyond what a CA1 word can carry
    topology.channel(u"ch0");
    topology.channel(u"ch1");
    topology.connection(u"com", u"ch0").relays(relayName(16));
    topology.connection(u"com", u"ch1").relays(relayName(512));
    tCallLog moduleLog;
    tRecordingModuleStatus moduleStatus(moduleLog);
    // The test keeps this pointer only to read what the double recorded and does not delete it.
    auto* fifo = new tRecordingFIFO;
    const tGUID guid = deviceGUID(3);
    tRegisteredDevice other(guid, topology, "nQVKOR100::tCA1Command", moduleStatus, fifo);

    tFIFOSettings settings = scanSettings(device);
    settings.setDeviceGUID(guid, status);
    settings.setTopologyName(u"mux2", status);
    // Only the route over relay 16, which can be encoded, so this first configuration succeeds
    // with two words: the route and the wait.
    settings.setTerminalPathActions(
        requests({connect(u"com", u"ch0"), request(tAction::kWaitForTrigger, u"", u"", {}, 112)}), status);
    tScan scan(settings, false);
    ASSERT_EQ(scan.status.getCode(), 0);
    ASSERT_EQ(scan.supervisor().scanWords().size(), 2u);

    // Adds the route to ch1 over relay 512. The route to ch0 comes first and still encodes, so the
    // failure comes when there are already words to drop.
    settings.setTerminalPathActions(twoStepScan(), status);
    tStatus2 failed;
    scan.task.supervisor()->deploy(&settings, failed);
    EXPECT_EQ(failed.getCode(), kStatusInvalidArgument);
    EXPECT_TRUE(scan.supervisor().scanWords().empty());

    scan.task.reserve(scan.map, scan.status);
    scan.control(tFIFOSupervisor::kLoad);
    EXPECT_EQ(scan.status.getCode(), 0);
    // The load is not skipped for an empty list: it reaches the FIFO once and replaces whatever
    // was loaded there.
    EXPECT_EQ(fifo->count("load"), 1u);
    EXPECT_TRUE(fifo->loaded().empty());
    scan.task.release(scan.status);
    EXPECT_FALSE(other.anythingTaken());
}

TEST_F(FIFOSupervisor, AnswersAndTriggersOnlyAnArmedScan)
{
    tScan scan(scanSettings(device));
    // The scan is reserved but neither loaded nor started, so each of the three is refused as not
    // ready. A fresh status per code keeps one refusal from hiding the next.
    for (u32 code : {u32{tFIFOSupervisor::kIsDone}, u32{tFIFOSupervisor::kIsWaitingForTrigger},
             u32{tFIFOSupervisor::kSoftwareTrigger}}) {
        tStatus2 refused;
        EXPECT_EQ(scan.task.control(code, refused), 0u) << code;
        EXPECT_EQ(refused.getCode(), kStatusFIFONotReady) << code;
    }
    scan.control(tFIFOSupervisor::kLoad);
    scan.control(tFIFOSupervisor::kStart);
    EXPECT_EQ(scan.control(tFIFOSupervisor::kIsWaitingForTrigger), 1u);
    device.fifo->waiting = 0;
    EXPECT_EQ(scan.control(tFIFOSupervisor::kIsWaitingForTrigger), 0u);
    scan.control(tFIFOSupervisor::kSoftwareTrigger);
    EXPECT_EQ(device.fifo->count("trigger"), 1u);

    // Without a hardware FIFO the answer is the sleep of one entry: (1 + 999) / 1000 milliseconds.
    device.fifo->hardwareFIFO = 0;
    tFIFOSettings settings = scanSettings(device);
    // Microseconds are rounded up to milliseconds: 1 gives (1 + 999) / 1000 = 1, which is the
    // 1'000'000 ns checked below. Rounding down would give no sleep at all.
    settings.setMaxScanlistEntryExecuteTime(1, status);
    tScan slow(settings, false);
    // Called on the supervisor directly while the first scan still holds the device, so the
    // refusal itself can be seen.
    slow.task.supervisor()->reserveResource(slow.status);
    ASSERT_EQ(slow.status.getCode(), kStatusEntryHeld) << "the first scan holds the device";
    scan.task.release(scan.status);
    // An error is not replaced by a later success, so the refusal has to be cleared before the
    // second try can be judged.
    slow.status.clear();
    slow.task.reserve(slow.map, slow.status);
    u64 before = nTest::virtualNowNs();
    // This scan was never loaded or started. Without a hardware FIFO it still answers 1, where the
    // scan above was refused as not ready.
    EXPECT_EQ(slow.control(tFIFOSupervisor::kIsWaitingForTrigger), 1u);
    EXPECT_GE(nTest::virtualNowNs() - before, 1'000'000u);
    EXPECT_EQ(slow.status.getCode(), 0);

    tStatus2 unknown;
    slow.task.control(0x104, unknown);
    EXPECT_EQ(unknown.getCode(), kStatusNoHandler);
    tStatus2 noOutput;
    // A question needs somewhere to put its answer, so null outputs are refused even though the
    // scan is reserved.
    slow.task.supervisor()->control(tFIFOSupervisor::kIsDone, nullptr, nullptr, noOutput);
    EXPECT_EQ(noOutput.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(scan.status.getCode(), 0);
}

TEST_F(FIFOSupervisor, RefusesControlsWithNothingReserved)
{
    tScan scan(scanSettings(device), false);
    // With nothing reserved all eight codes get the invalid argument code, questions included. The
    // not-ready code is for a scan that is reserved but not armed.
    for (u32 code : {1u, 2u, 3u, 4u, 0x100u, 0x101u, 0x102u, 0x103u}) {
        tStatus2 refused;
        scan.task.control(code, refused);
        EXPECT_EQ(refused.getCode(), kStatusInvalidArgument) << code;
    }
    tStatus2 link;
    scan.task.supervisor()->linkResource(link);
    EXPECT_EQ(link.getCode(), kStatusInvalidArgument);

    // Without a facade there is no holder to borrow for and no stream to post to.
    tPrimitiveTask alone(kFIFOSupervisor);
    tFIFOSettings settings = scanSettings(device);
    tStatus2 noFacade;
    alone.supervisor()->initialize(&settings, nullptr, noFacade);
    alone.supervisor()->reserveResource(noFacade);
    EXPECT_EQ(noFacade.getCode(), kStatusInvalidArgument);
    EXPECT_FALSE(device.anythingTaken());
    // Two prepares come from the task configured above and one from the initialize without a
    // facade. That initialize worked, and the refused reservation did not touch the FIFO.
    EXPECT_EQ(device.fifo->calls(), (tCalls{"prepare", "prepare", "prepare"}));
}

TEST_F(FIFOSupervisor, OneScanAtATimeHoldsTheScanLock)
{
    tScanDevice second(2);
    tScanDevice third(3);
    // Settings that ask for the scan lock, each for its own device, so that the lock is the only
    // thing two scans can collide on.
    auto locking = [](const tScanDevice& d) {
        tFIFOSettings settings = scanSettings(d);
        tStatus2 own;
        settings.setReserveHVAB(1, own);
        return settings;
    };
    // On the heap so that it can be destroyed in the middle of the test while other scans live on.
    auto first = std::make_unique<tScan>(locking(device));
    ASSERT_EQ(first->status.getCode(), 0);
    {
        // The block destroys the refused scan before the next try. If its release or destruction
        // freed a lock it never got, the third scan would be let in.
        tScan refused(locking(second));
        EXPECT_EQ(refused.status.getCode(), kStatusScanLockBusy);
        EXPECT_FALSE(second.anythingTaken()) << "the framework's release followed the refusal";
    }
    tScan stillRefused(locking(third));
    EXPECT_EQ(stillRefused.status.getCode(), kStatusScanLockBusy) << "the refused scan did not release the lock";
    first.reset();
    // The refused scan on the same third device still exists here. This reservation succeeds only
    // because that scan gave its device back.
    tScan after(locking(third), false);
    after.task.reserve(after.map, after.status);
    EXPECT_EQ(after.status.getCode(), 0);
    // The scan before this one holds the lock now, and a scan that does not ask for it is not held
    // up.
    tScan withoutLock(scanSettings(second));
    EXPECT_EQ(withoutLock.status.getCode(), 0) << "a scan that does not ask for the lock";
}

TEST_F(FIFOSupervisor, AbortRestoresTheDeviceAndEndsTheScan)
{
    tScan scan(scanSettings(device));
    scan.control(tFIFOSupervisor::kLoad);
    scan.control(tFIFOSupervisor::kStart);
    device.log.clear();
    // The wait for the FIFO to go idle times out. The abort must report that and still restore the
    // relays and post its events.
    device.fifo->failWith("idle", kStatusTimeout);
    tStatus2 abort;
    scan.task.control(tFIFOSupervisor::kAbort, abort);
    EXPECT_EQ(abort.getCode(), kStatusTimeout);
    EXPECT_EQ(device.fifo->count("idle 5000"), 1u);
    // Restored from its known state, explicitly: the words start with bank 2 all open.
    ASSERT_EQ(device.log.size(), 1u);
    // 0xAA is four pairs of 2, so relays 16 to 19 are each told to open. The reset before a load
    // writes 0x02000000 instead, with no relay named.
    EXPECT_EQ(device.log[0].rfind("write " + std::to_string(0x020000AA) + " ", 0), 0u) << device.log[0];
    EXPECT_EQ(scan.stream().events(), (tEvents{statusEvent(kStatusTimeout), kIsDone}));

    // The one is-done event of the start is posted: neither the timer nor a second abort adds one.
    device.fifo->failWith("idle", 0);
    // Makes any poll that still runs find the scan done, so a second event would show up if the
    // abort had left the timer armed.
    device.fifo->done = 1;
    advance(31);
    scan.control(tFIFOSupervisor::kAbort);
    EXPECT_EQ(scan.stream().isDoneEvents(), 1u);
}

TEST_F(FIFOSupervisor, CancelStopsAbortsAndEndsTheScanEvenWhenTheAbortFails)
{
    // The first round has a clean idle wait and the second one that times out. Both must make the
    // same three calls in the same order, and only the code reported differs.
    for (i32 idle : {0, kStatusTimeout}) {
        tScan scan(scanSettings(device));
        scan.control(tFIFOSupervisor::kLoad);
        scan.control(tFIFOSupervisor::kStart);
        device.fifo->clearCalls();
        device.fifo->failWith("idle", idle);
        tStatus2 cancel;
        scan.task.cancel(cancel);
        EXPECT_EQ(cancel.getCode(), idle);
        EXPECT_EQ(device.fifo->calls(), (tCalls{"stop", "idle 5000", "end"})) << idle;
        EXPECT_EQ(nTest::liveThreads(), 0u);
        // Frees the device so that the next round can reserve it.
        scan.task.release(scan.status);
    }
    tScan idleTask(scanSettings(device), false);
    device.fifo->clearCalls();
    idleTask.task.cancel(status);
    EXPECT_TRUE(device.fifo->calls().empty()) << "nothing held, nothing to cancel";
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(FIFOSupervisor, StartCanWaitForTheSequencerToReachItsTrigger)
{
    // A limit of 200 microseconds: six looks 40 microseconds apart, then the timeout, then a last
    // look. `from` is the look from which the sequencer waits; `failFrom` the one from which it
    // cannot be read.
    struct tCase {
        u32 from;
        u32 failFrom;
        i32 code;
    };
    // Looks fall at 0, 40, 80, 120, 160 and 200 microseconds, and the seventh is the last one
    // after the timeout. With {4, 99} three looks say no and the fourth, at 120, ends the wait.
    // With {7, 7} the last look cannot be read, so the timeout stands. With {99, 3} the third look
    // fails and its own code is returned, long before the limit.
    const tCase cases[] = {
        {1, 99, 0}, {4, 99, 0}, {7, 99, 0},  // the last look withdraws the timeout
        {7, 7, kStatusTimeout},  // ... only when it is clean
        {99, 99, kStatusTimeout}, {99, 3, kStatusModuleAbsent},  // an error ends the wait at once
    };
    for (const tCase& c : cases) {
        // Gives each case its own number in a failure message: {4, 99} shows as 499 and {7, 7} as
        // 707.
        SCOPED_TRACE(c.from * 100 + c.failFrom);
        tFIFOSettings settings = scanSettings(device);
        settings.setStartEnforcesWaitingForTrigger(1, status);
        settings.setMaxScanlistEntryExecuteTime(200, status);
        tScan scan(settings);
        device.fifo->waitingFrom(c.from, c.failFrom, kStatusModuleAbsent);
        tStatus2 start;
        scan.control(tFIFOSupervisor::kLoad);
        // Uses its own status, so an expected failure does not stay in the one the stop below is
        // given.
        scan.task.control(tFIFOSupervisor::kStart, start);
        EXPECT_EQ(start.getCode(), c.code);
        // The double is readable again and its calls are cleared, so the count below shows just
        // what the timer asks after the start.
        device.fifo->waitingFrom(1, 99, 0);
        device.fifo->clearCalls();
        advance(31);
        EXPECT_EQ(device.fifo->count("done?"), c.code == 0 ? 1u : 0u) << "only a clean start arms the timer";
        scan.control(tFIFOSupervisor::kStop);
    }
}

TEST_F(FIFOSupervisor, ReportsAFailedQuestionAsAStatusEventThenIsDone)
{
    tScan scan(scanSettings(device));
    scan.control(tFIFOSupervisor::kLoad);
    scan.control(tFIFOSupervisor::kStart);
    letThreadsRun();
    device.fifo->failWith("done?", kStatusModuleAbsent);
    advance(31);
    EXPECT_EQ(scan.stream().events(), (tEvents{statusEvent(kStatusModuleAbsent), kIsDone}));
    // Long enough for further polls. After an error the scan counts as ended, so the same failure
    // is not reported again and again.
    advance(100);
    EXPECT_EQ(scan.stream().events().size(), 2u) << "not rearmed";
}

TEST_F(FIFOSupervisor, StaysArmedWhenItsIsDoneEventCouldNotBePosted)
{
    tScan scan(scanSettings(device));
    scan.control(tFIFOSupervisor::kLoad);
    scan.control(tFIFOSupervisor::kStart);
    letThreadsRun();
    scan.stream().refuseWrites(true);
    device.fifo->done = 1;
    // The poll finds the scan done but cannot post. If it disarmed the scan anyway, nobody would
    // ever hear that it ended.
    advance(31);
    EXPECT_TRUE(scan.stream().events().empty());
    scan.stream().refuseWrites(false);
    scan.control(tFIFOSupervisor::kAbort);
    EXPECT_EQ(scan.stream().events(), tEvents{kIsDone}) << "the abort posts what the timer could not";
}

TEST_F(FIFOSupervisor, GivesBackWhatItHoldsWhenItsEntryIsRemoved)
{
    tScan scan(scanSettings(device));
    scan.control(tFIFOSupervisor::kLoad);
    scan.control(tFIFOSupervisor::kStart);
    letThreadsRun();
    device.fifo->clearCalls();
    // Only the switch state entry is removed, yet the supervisor gives back everything it holds,
    // with the same stop, idle and end as a cancel.
    switchStateRegistry().remove(device.guid);  // as a reload of the driver would
    EXPECT_EQ(scan.task.facade().removalNotices(), 1u);
    EXPECT_EQ(device.fifo->calls(), (tCalls{"stop", "idle 5000", "end"}));
    EXPECT_FALSE(device.anythingTaken());
    EXPECT_EQ(nTest::liveThreads(), 0u);
    EXPECT_FALSE(scan.stream().isOpen());
    tStatus2 after;
    // The facade lives on without a reservation, so controls are refused just as before a first
    // reserve.
    scan.task.control(tFIFOSupervisor::kLoad, after);
    EXPECT_EQ(after.getCode(), kStatusInvalidArgument);
}

TEST_F(FIFOSupervisor, NeverLosesWhatItHolds)
{
    tScanDevice other(2);
    {
        // Destroyed while reserved and running: everything is given back.
        tScan scan(scanSettings(device));
        scan.control(tFIFOSupervisor::kLoad);
        scan.control(tFIFOSupervisor::kStart);
        // No stop, end or release comes first: the destruction alone must end the timer thread and
        // free the device.
        scan.task.destroy();
        EXPECT_FALSE(device.anythingTaken());
        EXPECT_EQ(nTest::liveThreads(), 0u);
    }
    {
        // Settings of another device while reserved are refused and change nothing: the words
        // loaded are the held device's, and the release gives back the first device.
        tScan scan(scanSettings(device));
        tStatus2 own;
        // Mask 0x4 is bit 2 of bank 2, relay 18. The other device starts from a different state,
        // so that words built from its model can be told from those of the held device.
        other.state->getRelayStateRef(own).setClosedRelaysOfBank(2, 0x4, own);  // com to ch2 closed there
        tFIFOSettings moved = scanSettings(other);
        tStatus2 refused;
        scan.task.supervisor()->deploy(&moved, refused);
        EXPECT_EQ(refused.getCode(), kStatusInvalidArgument);
        EXPECT_EQ(scan.supervisor().settings().getDeviceGUID(own), device.guid);
        scan.control(tFIFOSupervisor::kLoad);
        // The refused settings did not rebuild the words, and the other device's FIFO never
        // received a load.
        EXPECT_EQ(device.fifo->loaded(), (tWords{kCom0, kWait112, kCom1, kWait112}));
        EXPECT_TRUE(other.fifo->loaded().empty());
        tStatus2 again;
        // Refused although the same supervisor is the holder, and the refusal must not give back
        // what the first reservation took.
        scan.task.supervisor()->reserveResource(again);
        EXPECT_EQ(again.getCode(), kStatusInvalidArgument) << "a second reservation";
        EXPECT_TRUE(device.anythingTaken());
        scan.task.release(scan.status);
        EXPECT_EQ(scan.status.getCode(), 0);
        EXPECT_FALSE(device.anythingTaken());
        EXPECT_FALSE(other.anythingTaken());
    }
    {
        // A facade without a stream: -89000, and the release that follows leaves nothing held.
        tPrimitiveTask task(kFIFOSupervisor);
        task.facade().offerStream(false);
        tFIFOSettings settings = scanSettings(device);
        tSupervisorMap map;
        task.configure(&settings, status);
        // The reservation fails for want of a stream, and what it had already taken must be free
        // again when this call returns.
        task.reserve(map, status);
        EXPECT_EQ(status.getCode(), kStatusWrongClass);
        EXPECT_FALSE(device.anythingTaken());
    }
}

}  // namespace
