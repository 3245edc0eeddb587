// Module statuses against modelled modules on the virtual clock: the settle and busy waits of the
// core, the fault checks and waits of the CA2 and CA3 status register, the PXIA1 ready wait, and the
// module check of the chassis modules. Every wait that cannot end ends with its code in bounded
// virtual time.
#include "host/models/tChassisModules.h"
#include "host/models/tPXIA1Registers.h"
#include "hwPrimitives/moduleStatus/tChassisModuleStatus.h"
#include "hwPrimitives/moduleStatus/tCommonCA2AndCA3ModuleStatus.h"
#include "hwPrimitives/moduleStatus/tPXIA1ModuleStatus.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;
using nQVTest::makeStorage;
using nQVTest::tVirtualClock;

constexpr auto kWriteOnly = iHWStorage::kWriteOnly;
constexpr auto kReadOnly = iHWStorage::kReadOnly;

// Times are in microseconds, open before close. 0xFFFFFFFF serves as an unset time in the PXIA1
// cases below.
tTimingInfo settlingTimes(u32 open, u32 close)
{
    tTimingInfo timing;
    tStatus2 status;
    timing.setOpenSettlingTime(open, status);
    timing.setCloseSettlingTime(close, status);
    return timing;
}

// A CA module on the PXI bus with its status, refresh and command registers.
class CAModuleStatus : public ::testing::Test {
protected:
    // The architecture is a parameter so that the CA3 fixture can build on this one. The factory
    // must be initialized on the bench's device before the storages are made from it.
    explicit CAModuleStatus(tCAArchitecture architecture = tCAArchitecture::kCA2)
        : registers(architecture, false), bench(registers, 32)
    {
        tStatus2 status;
        factory.initialize(0, bench.device(), status);
        statusRegister = makeStorage(factory, tCARegisters::kStatus, kReadOnly);
        refresh = makeStorage(factory, tCARegisters::kRefresh, kReadOnly);
        command = makeStorage(factory, tCARegisters::kCommand, kWriteOnly);
    }

    // set32 only changes the storage's image; write then carries the image to the modelled
    // register, which is when the command starts.
    void writeCommand(u32 word)
    {
        tStatus2 status;
        command->set32(0, 32, word, status);
        command->write(status);
    }

    // The first member is destroyed last, after the storages, the factory and the bench.
    nQVTest::tLeakCheck leaks;
    // Declared ahead of bench, which is constructed with a reference to it; swapping the two would
    // hand over an object that does not exist yet.
    tCARegisters registers;
    nQVTest::tPXIBench bench;
    tPXIHWStorageFactory factory;
    nQVTest::tStoragePtr statusRegister;
    nQVTest::tStoragePtr refresh;
    nQVTest::tStoragePtr command;
    // The larger time is 2000, so a settle wait without a limit of its own allows 4000 in one
    // pass.
    tPassiveTimingPrimitive timing{settlingTimes(500, 2000)};
};

TEST_F(CAModuleStatus, AnIdleModuleEndsEveryWaitAtOnce)
{
    // The last two arguments say whether bit 13 and bit 26 must be set in a live module's status;
    // a CA2 needs the first only.
    tCA2ModuleStatusPXI moduleStatus(*statusRegister, *refresh, timing, 1, 0);
    tStatus2 status;
    u64 start = tVirtualClock::nowUs();
    moduleStatus.waitUntilSettled(status);
    moduleStatus.waitUntilNotBusy(10000, status);
    moduleStatus.waitForBit5Set(status);
    moduleStatus.waitForBit4Set(status);
    moduleStatus.waitForBit6Clear(status);
    moduleStatus.waitForBit2Clear(215000, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_FALSE(moduleStatus.settleTimerRunning());
    EXPECT_LT(tVirtualClock::nowUs() - start, 100u);
    // Six waits and six reads: a wait whose condition already holds looks once and does not
    // confirm it with a second read.
    EXPECT_EQ(registers.readsOf(tCARegisters::kStatus), 6u);
}

TEST_F(CAModuleStatus, ASettleWaitEndsSoonAfterTheRelaysSettle)
{
    tCA2ModuleStatusPXI moduleStatus(*statusRegister, *refresh, timing, 1, 0);
    // Longer than both nominal settling times, so the wait has to go on past its polling around
    // 500 and 2000.
    registers.settleTime = 7000;
    tStatus2 status;
    writeCommand(0x0000FFFD);  // bank 0, relay 0 closed
    u64 written = tVirtualClock::nowUs();
    // Restarted after the command is written, so that the time since the restart covers the
    // relays' movement.
    moduleStatus.restartSettleTimer(status);
    EXPECT_TRUE(moduleStatus.settleTimerRunning());
    // The limit is given because the default of twice 2000, that is 4000, would run out before the
    // relays settle at 7000.
    moduleStatus.waitUntilSettled(100000, status);
    u64 waited = tVirtualClock::nowUs() - written;
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_GE(waited, 7000u);
    // The wait may notice the end up to 500 late, which bounds how far apart its looks can be at
    // that point.
    EXPECT_LT(waited, 7500u);
    // A wait that succeeds also stops the timer, so the next one starts from a settled state.
    EXPECT_FALSE(moduleStatus.settleTimerRunning());
    EXPECT_TRUE(registers.isClosed(0));
}

TEST_F(CAModuleStatus, AModuleThatStaysBusyTimesOutAfterASecondFullWait)
{
    tCA2ModuleStatusPXI moduleStatus(*statusRegister, *refresh, timing, 1, 0);
    registers.faults.staysBusy = true;
    struct tCase {
        const char* wait;
        u64 atLeast;
        u64 atMost;
    };
    // A wait that runs out is made once more before it reports a timeout. For "not busy" that is
    // 10000 twice, 20000 in all; for "settled" it is 4000 twice, 8000 in all. The upper bounds add
    // room for the last interval and the register reads.
    for (tCase c : {tCase{"not busy", 2 * 10000, 2 * 10000 + 500}, tCase{"settled", 2 * 4000, 2 * 4000 + 2000}}) {
        SCOPED_TRACE(c.wait);
        tStatus2 status;
        u64 start = tVirtualClock::nowUs();
        // The first letter of the name picks the wait: n for "not busy", anything else for
        // "settled".
        if (c.wait[0] == 'n')
            moduleStatus.waitUntilNotBusy(10000, status);
        else
            moduleStatus.waitUntilSettled(status);  // twice the larger settling time: 4000
        u64 waited = tVirtualClock::nowUs() - start;
        EXPECT_EQ(status.getCode(), kStatusTimeout);
        EXPECT_GE(waited, c.atLeast);
        EXPECT_LE(waited, c.atMost);
    }
}

// With settling times of 5000 and 20000 microseconds, a module that stays busy is polled with halving
// intervals around 5000 (until 6000), looked at as often as the thread yields until 10000, polled
// again around 20000 (until 21000), and looked at as often as the thread yields until the limit.
TEST_F(CAModuleStatus, ASettleWaitPollsAroundEachSettlingTimeAndYieldsBetween)
{
    // Used in place of the fixture's timing; the wide gap between 5000 and 20000 leaves room for a
    // yielding stretch between the two polled ones.
    tPassiveTimingPrimitive times{settlingTimes(5000, 20000)};
    tCA2ModuleStatusPXI moduleStatus(*statusRegister, *refresh, times, 1, 0);
    registers.faults.staysBusy = true;
    tStatus2 status;
    // The intervals are measured against the timer, so it starts right before the clock reading to
    // which the looks are compared.
    moduleStatus.restartSettleTimer(status);
    u64 start = tVirtualClock::nowUs();
    registers.clearLog();
    moduleStatus.waitSettledWithin(30000, 5000, 20000, 1, status);  // no second pass
    EXPECT_EQ(status.getCode(), kStatusTimeout);
    std::vector<u64> looks;
    // The log is in nanoseconds and start in microseconds. Writes and other registers are left
    // out, as only reads of the status register count as looks.
    for (const nQVHost::tRegisterAccess& access : registers.log())
        if (!access.write && access.reg == tCARegisters::kStatus) looks.push_back(access.atNs / 1000 - start);
    // Fatal on failure: back() needs an entry, and a pause needs two.
    ASSERT_GE(looks.size(), 2u);
    // The wait looks again once its limit has passed, and does not give up on a reading taken
    // before it.
    EXPECT_GE(looks.back(), 30000u);
    // The longest pause that begins in each window: a first interval of half the time to the target,
    // or a yield. A spun interval lasts up to a twentieth more than its steps measure: the clock reads
    // between the steps move the virtual clock too.
    struct tWindow {
        // A pause belongs to the window in which it begins, even if it ends in a later one; from
        // is included and to is not.
        u64 from;
        u64 to;
        u64 longestAtLeast;
        u64 longestAtMost;
    };
    // At 0 the target 5000 is 5000 away, so the first pause is 2500, or 2625 with the twentieth
    // added. From 2500 on, half of the rest is 1250. At 10000 the next target is 10000 away, which
    // gives 5000 and then 2500. The windows bounded by 20 are the yielding stretches. Small gaps
    // between the windows keep a look near a boundary from being judged by the wrong bounds.
    for (tWindow w : {tWindow{0, 100, 2500, 2650}, tWindow{100, 6000, 1250, 1330}, tWindow{6100, 9900, 0, 20},
             tWindow{9950, 10100, 5000, 5300}, tWindow{10100, 21000, 2500, 2650}, tWindow{21100, 29900, 0, 20}}) {
        SCOPED_TRACE(w.from);
        u64 longest = 0;
        // Stops one short of the end, since the last look has no pause after it.
        for (u64 i = 0; i + 1 < looks.size(); ++i)
            if (looks[i] >= w.from && looks[i] < w.to) longest = std::max(longest, looks[i + 1] - looks[i]);
        EXPECT_GE(longest, w.longestAtLeast);
        EXPECT_LE(longest, w.longestAtMost);
    }
}

TEST_F(CAModuleStatus, InvalidateWaitsForAnIdleReadyModuleThenReadsTheRefreshRegister)
{
    tCA2ModuleStatusPXI moduleStatus(*statusRegister, *refresh, timing, 1, 0);
    registers.resetTime = 3000;
    // This word keeps the modelled module busy for resetTime, so invalidate finds it at work and
    // has to wait.
    writeCommand(0x3E000000);
    u64 written = tVirtualClock::nowUs();
    tStatus2 status;
    moduleStatus.invalidate(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_GE(tVirtualClock::nowUs() - written, 3000u);
    // The single read comes after the waiting; looks at the status register are not counted here.
    EXPECT_EQ(registers.readsOf(tCARegisters::kRefresh), 1u);

    registers.faults.staysBusy = true;
    u64 start = tVirtualClock::nowUs();
    moduleStatus.invalidate(status);
    EXPECT_EQ(status.getCode(), kStatusTimeout);
    // With a busy module invalidate gives up after ten virtual seconds, not after the settling
    // limits, and overruns them by less than a tenth of a second.
    EXPECT_GE(tVirtualClock::nowUs() - start, 10000000u);
    EXPECT_LT(tVirtualClock::nowUs() - start, 10100000u);

    // Idle is not enough: bit 9 must show the module ready.
    tStatus2 made;
    tHWStorageWithSimulation notReady(32, kReadOnly, iHWStorage::kVolatile, made);
    // 0x20B0 is the idle image 0x22B0 without bit 9 (0x200). Bit 0 is clear and bit 13 is set, so
    // neither the busy test nor the live check explains the timeout.
    notReady.set32(0, 32, 0x20B0, made);
    // One simulated storage stands for both registers, because the wait fails before the refresh
    // register matters.
    tCA2ModuleStatusPXI waiting(notReady, notReady, timing, 1, 0);
    tStatus2 never;
    waiting.invalidate(never);
    EXPECT_EQ(never.getCode(), kStatusTimeout);
}

// A wait that runs out looks once more on a status of its own: a module that is gone by then leaves
// the timeout, not its own error, and only a clean look that finds the bit withdraws the timeout.
TEST_F(CAModuleStatus, TheLastLookOfAWaitThatRanOutKeepsTheTimeoutUnlessItFindsTheBit)
{
    tCA2ModuleStatusPXI moduleStatus(*statusRegister, *refresh, timing, 1, 0);
    registers.faults.staysBusy = true;  // alive (bit 13), and bit 5 never comes
    // Counted from here because the fixture may have touched the registers already.
    u64 before = registers.accesses();
    tStatus2 stuck;
    moduleStatus.waitForBit5Set(stuck);
    EXPECT_EQ(stuck.getCode(), kStatusTimeout);
    // The virtual clock makes the wait repeatable, so this count tells which access is the last
    // look. If 10 accesses were made before and a wait takes 4, the next wait's last look is
    // access 14.
    u64 looks = registers.accesses() - before;  // the same wait again makes the same looks

    struct tCase {
        const char* lastLook;
        nQVHost::tFaults faults;
        i32 expected;
    };
    // All ones would by itself give kStatusModuleAbsent, so the first case shows that this error
    // does not replace the timeout. In the second the faults are gone at the last look, bit 5 is
    // found and the code returns to 0.
    const tCase cases[] = {
        {"reads all ones", {.staysBusy = true, .readsAllOnes = true}, kStatusTimeout}, {"finds the bit", {}, 0}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.lastLook);
        // Set again for each case, because the scheduled change of the previous one replaced these
        // faults.
        registers.faults = {.staysBusy = true};
        registers.faultsFromAccess(registers.accesses() + looks, c.faults);
        tStatus2 status;
        moduleStatus.waitForBit5Set(status);
        EXPECT_EQ(status.getCode(), c.expected);
        // Takes the schedule back, so that it cannot act during the next case.
        registers.faultsFromAccess(0, {});
    }
}

// The status-register checks, on simulated images.
TEST(CAStatusBits, FaultBitsAndMissingLiveBitsAreReported)
{
    nQVTest::tLeakCheck leaks;
    tPassiveTimingPrimitive timing{settlingTimes(500, 500)};
    struct tCase {
        u32 value;
        // One means the bit must be set in a live module; zero means it is not looked at.
        u32 bit13;
        u32 bit26;
        i32 code;
    };
    // All ones is an absent module even if no live bit is asked for, and bit 8 (0x100) is a fault.
    // If bit 13 is required, zero means absent, but 0x290, which has other bits set, fails the
    // register check. 0x22B0 has bit 13 and not bit 26, so it passes or fails by whether bit 26 is
    // required. Zero passes if neither bit is.
    const tCase cases[] = {
        {0xFFFFFFFF, 0, 0, kStatusModuleAbsent},
        {0x00000100, 0, 0, kStatusModuleFault},
        {0x00000000, 1, 0, kStatusModuleAbsent},
        {0x00000290, 1, 0, kStatusModuleRegisterCheck},
        {0x000022B0, 1, 1, kStatusModuleRegisterCheck},
        {0x000022B0, 1, 0, 0},
        {0x040022B0, 1, 1, 0},
        {0x00000000, 0, 0, 0},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.value);
        tStatus2 status;
        tHWStorageWithSimulation storage(32, kReadOnly, iHWStorage::kVolatile, status);
        storage.set32(0, 32, c.value, status);
        tCA2ModuleStatusPXI moduleStatus(storage, storage, timing, c.bit13, c.bit26);
        // The busy bit is returned even when the check fails: all ones gives 1 along with the
        // absent code. This call also sets the status that the next line examines.
        EXPECT_EQ(moduleStatus.isBusy(status), c.value & 1);
        EXPECT_EQ(status.getCode(), c.code);
    }
}

// The images the drivers seed when they simulate pass every busy test and wait at once.
TEST(SimulatedStatusImages, PassEveryWaitAtOnce)
{
    nQVTest::tLeakCheck leaks;
    tVirtualClock clock;
    tPassiveTimingPrimitive timing{settlingTimes(1000, 3000)};
    tStatus2 made;
    tHWStorageWithSimulation ca2(32, kReadOnly, iHWStorage::kVolatile, made);
    tHWStorageWithSimulation ca3(32, kReadOnly, iHWStorage::kVolatile, made);
    tHWStorageWithSimulation queue(32, kReadOnly, iHWStorage::kVolatile, made);
    tHWStorageWithSimulation ca1(32, kReadOnly, iHWStorage::kVolatile, made);
    tHWStorageWithSimulation pxia1(16, kReadOnly, iHWStorage::kVolatile, made);
    tHWStorageWithSimulation k5x(32, kReadOnly, iHWStorage::kVolatile, made);
    // 0x22B0 has bits 4, 5, 7, 9 and 13 set and bits 0, 2 and 6 clear: idle, ready, alive, and
    // with every bit the waits below look for already in place.
    ca2.set32(0, 32, 0x22B0, made);
    // The CA3 image adds bit 26 (0x04000000), which tCA3ModuleStatus is told to require.
    ca3.set32(0, 32, 0x040022B0, made);
    pxia1.set32(0, 16, 0x8009, made);
    k5x.set32(0, 32, 1, made);
    tVOLXHWStorageFactory factory;
    factory.initialize(1, nullptr, made);
    // The same 9 is passed to the chassis statuses below as the id to expect; a different number
    // would fail their module check.
    factory.setSimulatedModuleID(9);
    tGUID guid;

    tCA2ModuleStatusPXI ca2Status(ca2, ca2, timing, 1, 0);
    tCA3ModuleStatus ca3Status(ca3, ca3, timing, 1, 1, queue);
    tCA1ModuleStatus ca1Status(&ca1, timing, 9, &factory, &guid);
    tPXIA1ModuleStatus pxia1Status(pxia1, timing);
    tVOLXA1_K5XModuleStatus k5xStatus(&k5x, timing, 9, &factory, &guid);
    tVOLXA1_K2XModuleStatus k2xStatus(timing, 9, &factory, &guid);
    u64 start = tVirtualClock::nowUs();
    tStatus2 status;
    // Called through the common base, so each kind of module answers with its own overrides. All
    // share one status, and any error would show in the final check.
    for (tModuleStatus* each : std::initializer_list<tModuleStatus*>{
             &ca2Status, &ca3Status, &ca1Status, &pxia1Status, &k5xStatus, &k2xStatus}) {
        each->waitUntilSettled(status);
        // A limit of zero leaves no time to wait, so this passes only because the image is already
        // settled.
        each->waitUntilSettled(0, status);
        each->invalidate(status);
        each->checkModule(status);
        // The PXIA1 status is left out because it refuses this wait with kStatusInvalidArgument.
        if (each != &pxia1Status) each->waitUntilNotBusy(10000, status);
    }
    // The casts give the list a single element type, since the two statuses are of different
    // classes.
    for (tCommonCA2AndCA3ModuleStatus* each : {static_cast<tCommonCA2AndCA3ModuleStatus*>(&ca2Status),
             static_cast<tCommonCA2AndCA3ModuleStatus*>(&ca3Status)}) {
        each->waitForBit2Clear(215000, status);
        each->waitForBit4Set(status);
        each->waitForBit5Set(status);
        each->waitForBit6Clear(status);
    }
    pxia1Status.waitUntilReady(status);
    // The queue takes 127 words, so room for 127 exists only while it is empty, which its unseeded
    // storage stands for.
    ca3Status.waitForCommandFIFORoom(127, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_LT(tVirtualClock::nowUs() - start, 1000u);
}

class CA3ModuleStatus : public CAModuleStatus {
protected:
    CA3ModuleStatus() : CAModuleStatus(tCAArchitecture::kCA3)
    {
        // Runs after the base constructor, which has initialized the factory by then.
        queue = makeStorage(factory, tCARegisters::kQueueCount, kReadOnly);
    }
    nQVTest::tStoragePtr queue;
};

TEST_F(CA3ModuleStatus, RoomInTheQueueIsAwaitedForTheWordsToCome)
{
    tCA3ModuleStatus moduleStatus(*statusRegister, *refresh, timing, 1, 1, *queue);
    for (u32 i = 0; i < 126; ++i) writeCommand(0x2F000000);  // zero-length delays, each a word time
    tStatus2 status;
    u64 start = tVirtualClock::nowUs();
    // With at most 126 words waiting one more still fits in 127, so there is nothing to wait for.
    moduleStatus.waitForCommandFIFORoom(1, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_LT(tVirtualClock::nowUs() - start, 20u);

    writeCommand(0x2F000000);
    // The 127th word may have filled the queue; the wait must last until at least one word has
    // been taken out.
    moduleStatus.waitForCommandFIFORoom(1, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_LE(registers.queued(), 126u);
    EXPECT_EQ(registers.overruns, 0u);

    // A busy module takes no words from its queue, so the loop can fill it and the room asked for
    // does not come.
    registers.faults.staysBusy = true;
    while (registers.queued() < 127) writeCommand(0x2F000000);
    start = tVirtualClock::nowUs();
    moduleStatus.waitForCommandFIFORoom(10, status);  // within 11 times the larger settling time
    EXPECT_EQ(status.getCode(), kStatusTimeout);
    // Eleven times 2000 is 22000; the test allows 1000 beyond that.
    EXPECT_LT(tVirtualClock::nowUs() - start, 11 * 2000 + 1000u);
}

// A module that never gets to the awaited bit: each wait of the counter and read-back side ends
// with -200221 once its own limit has passed.
TEST_F(CA3ModuleStatus, EachStatusBitWaitEndsAtItsOwnLimit)
{
    tCA3ModuleStatus moduleStatus(*statusRegister, *refresh, timing, 1, 1, *queue);
    registers.faults.staysBusy = true;
    struct tCase {
        const char* wait;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*run)(tCA3ModuleStatus&, tStatus2&);
        u64 limit;
    };
    // The limit for bit 2 is the caller's argument; the others belong to the waits themselves and
    // range from 50 to 300000.
    const tCase cases[] = {
        {"bit 2 clear", [](tCA3ModuleStatus& m, tStatus2& s) { m.waitForBit2Clear(215000, s); }, 215000},
        {"bit 6 clear", [](tCA3ModuleStatus& m, tStatus2& s) { m.waitForBit6Clear(s); }, 300000},
        {"bit 5 set", [](tCA3ModuleStatus& m, tStatus2& s) { m.waitForBit5Set(s); }, 20000},
        {"bit 4 set", [](tCA3ModuleStatus& m, tStatus2& s) { m.waitForBit4Set(s); }, 20000},
        {"bit 24 set", [](tCA3ModuleStatus& m, tStatus2& s) { m.waitForBit24Set(s); }, 50},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.wait);
        tStatus2 status;
        u64 start = tVirtualClock::nowUs();
        c.run(moduleStatus, status);
        EXPECT_EQ(status.getCode(), kStatusTimeout);
        EXPECT_GE(tVirtualClock::nowUs() - start, c.limit);
        // The same 200 of overrun is allowed to all, so the wait of 50 may take up to 250.
        EXPECT_LE(tVirtualClock::nowUs() - start, c.limit + 200);
    }
}

TEST_F(CA3ModuleStatus, CommandsDoneWaitsTheLongLimitForALongWord)
{
    tCA3ModuleStatus moduleStatus(*statusRegister, *refresh, timing, 1, 1, *queue);
    registers.resetTime = 50000;  // longer than twice a settling time, well within the long limit
    writeCommand(0x3E000000);
    tStatus2 status;
    moduleStatus.waitForCommandsDone(0, 1, 1, status);
    EXPECT_EQ(status.getCode(), 0);
    // Success alone does not show that the long word was waited for; an empty queue does.
    EXPECT_EQ(registers.queued(), 0u);
}

class PXIA1ModuleStatus : public ::testing::Test {
protected:
    PXIA1ModuleStatus()
    {
        tStatus2 status;
        factory.initialize(0, bench.device(), status);
        // The PXIA1 registers are 16 bits wide, so both the bench and the storages are made with
        // that width.
        statusRegister = makeStorage(factory, nQVHost::tPXIA1Registers::kStatus, kReadOnly, 16);
    }
    nQVTest::tLeakCheck leaks;
    nQVHost::tPXIA1Registers registers;
    nQVTest::tPXIBench bench{registers, 16};
    tPXIHWStorageFactory factory;
    nQVTest::tStoragePtr statusRegister;
};

TEST_F(PXIA1ModuleStatus, WaitsThatCannotEndGiveTheirCodeInBoundedTime)
{
    registers.faults.staysBusy = true;
    struct tCase {
        tTimingInfo timing;
        // Twice the larger settling time, plus slack: 1000 gives 2000 and 800 more. With the close
        // time unset the open time 800 counts, giving 1600 and 800 more. With neither set only
        // slack of 500 remains.
        u64 atMost;
    };
    // An unset close settling time waits the larger settling time, or nothing.
    for (const tCase& c : {tCase{settlingTimes(600, 1000), 2000 + 800},
             tCase{settlingTimes(800, 0xFFFFFFFF), 1600 + 800}, tCase{tTimingInfo{}, 500}}) {
        tPassiveTimingPrimitive timing(c.timing);
        tPXIA1ModuleStatus moduleStatus(*statusRegister, timing);
        tStatus2 status;
        u64 start = tVirtualClock::nowUs();
        moduleStatus.waitUntilReady(status);
        EXPECT_EQ(status.getCode(), kStatusTimeout);
        EXPECT_LE(tVirtualClock::nowUs() - start, c.atMost);
    }
    tPassiveTimingPrimitive timing(settlingTimes(600, 1000));
    tPXIA1ModuleStatus moduleStatus(*statusRegister, timing);
    tStatus2 settled;
    // An explicit limit replaces the one derived from the timing, and running out gives the same
    // timeout.
    moduleStatus.waitUntilSettled(3000, settled);
    EXPECT_EQ(settled.getCode(), kStatusTimeout);
    tStatus2 busy;
    moduleStatus.waitUntilNotBusy(10000, busy);
    // The PXIA1 status refuses this wait as an invalid argument even for a busy module, where the
    // CA2 reports a timeout.
    EXPECT_EQ(busy.getCode(), kStatusInvalidArgument);
}

TEST_F(PXIA1ModuleStatus, ReadyAndSettledFollowTheModule)
{
    tPassiveTimingPrimitive timing(settlingTimes(600, 1000));
    tPXIA1ModuleStatus moduleStatus(*statusRegister, timing);
    // Below twice the larger settling time, 2000, so the wait without an explicit limit can
    // succeed.
    registers.settleTime = 700;
    tStatus2 status;
    auto command = makeStorage(factory, nQVHost::tPXIA1Registers::kCommand, kWriteOnly, 16);
    command->set32(0, 16, 0x8003, status);
    command->write(status);
    u64 written = tVirtualClock::nowUs();
    moduleStatus.waitUntilReady(status);
    // Must be checked before the settle wait, which moves the virtual clock past 700.
    EXPECT_LT(tVirtualClock::nowUs() - written, 700u);  // ready long before settled
    moduleStatus.waitUntilSettled(status);
    EXPECT_GE(tVirtualClock::nowUs() - written, 720u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(registers.isClosed(1));
}

// A chassis module's waits check that it is still in its slot.
TEST(ChassisModuleStatus, AnAbsentOrForeignModuleFailsTheModuleCheckOfEveryWait)
{
    nQVTest::tLeakCheck leaks;
    nQVHost::tK53Registers registers;
    nQVTest::tVOLXBench bench(registers);
    tVOLXHWStorageFactory factory;
    tStatus2 made;
    factory.initialize(0, bench.device(), made);
    auto statusRegister = makeStorage(factory, nQVHost::tK53Registers::kStatus, kReadOnly);
    tPassiveTimingPrimitive timing(settlingTimes(300, 300));
    tGUID guid(std::array<u8, 16>{7});
    // The id passed here is the one the bench answers with, so the module starts out as the
    // expected one.
    tVOLXA1_K5XModuleStatus moduleStatus(statusRegister.get(), timing, nQVTest::tVOLXBench::kModuleID, &factory, &guid);
    EXPECT_EQ(moduleStatus.isExpectedModule(made), 1u);
    // This first good check leaves an answer that later checks may reuse for a while.
    moduleStatus.waitUntilSettled(made);
    EXPECT_EQ(made.getCode(), 0);

    struct tCase {
        bool absent;
        i32 code;
    };
    for (tCase c : {tCase{true, kStatusModuleAbsent}, tCase{false, kStatusModuleMismatch}}) {
        // Without the step the earlier good answer would still stand, and the change of module
        // below would go unnoticed.
        nQVVEK100::nTest::advanceVirtualClock(3'000'000'000);  // past the trusted answer
        // Exactly one of the two faults is on per case: all ones reads as an empty slot, another
        // module's id as a mismatch.
        registers.faults.readsAllOnes = c.absent;
        registers.faults.otherModule = !c.absent;
        tStatus2 status;
        moduleStatus.waitUntilNotBusy(10000, status);
        EXPECT_EQ(status.getCode(), c.code);
        // Asked with the error already in the status, and the answer is still no.
        EXPECT_EQ(moduleStatus.isExpectedModule(status), 0u);
    }
}

}  // namespace

namespace {

using namespace nQVKOR100;

// A CA2 module in a chassis: the CA2 status checks, and the chassis module check before them.
TEST(CA2ModuleStatusVOLX, ChecksTheModuleInTheSlotBeforeItsStatusRegister)
{
    nQVTest::tLeakCheck leaks;
    nQVHost::tCARegisters registers(nQVHost::tCAArchitecture::kCA2, false);
    nQVTest::tVOLXBench bench(registers);
    tVOLXHWStorageFactory factory;
    tStatus2 status;
    factory.initialize(0, bench.device(), status);
    auto statusRegister = nQVTest::makeStorage(factory, nQVHost::tCARegisters::kStatus, iHWStorage::kReadOnly);
    auto refresh = nQVTest::makeStorage(factory, nQVHost::tCARegisters::kRefresh, iHWStorage::kReadOnly);
    // No settling times are set; the waits used here take their limits from elsewhere.
    tPassiveTimingPrimitive timing{tTimingInfo{}};
    tGUID guid(std::array<u8, 16>{3});
    tCA2ModuleStatusVOLX moduleStatus(
        *statusRegister, *refresh, timing, 1, nQVTest::tVOLXBench::kModuleID, &factory, &guid);
    moduleStatus.invalidate(status);
    moduleStatus.waitForBit5Set(status);
    EXPECT_EQ(status.getCode(), 0);
    // Two calls that check the module cost one read of its id, because the second relies on the
    // first answer.
    EXPECT_EQ(bench.chassis.moduleIDReads, 1u);

    nQVVEK100::nTest::advanceVirtualClock(3'000'000'000);
    registers.faults.otherModule = true;  // another module: its id, and no live bit
    tStatus2 other;
    moduleStatus.waitUntilNotBusy(10000, other);
    // A missing live bit would give a status-register code, so the mismatch shows that the id is
    // compared first.
    EXPECT_EQ(other.getCode(), kStatusModuleMismatch);
}

}  // namespace
