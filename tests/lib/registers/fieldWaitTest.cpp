// The field wait on a field the test scripts, and on the carrier's registers with the hardware
// counter as its time base. Time is the platform's virtual clock: only reads, sleeps and spins move it.
#include "carrier/registerMaps/tBaseRegisterMap.h"
#include "carrier/registerMaps/tThreadRegisterMap.h"
#include "lib/registers/tHardwareFieldWait.h"
#include "lib/registers/tHardwareTimerTimebase.h"
#include "platform/vek/allocatorControl.h"
#include "tests/support/carrierBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using U = nQVVEK100::tTimeUnit;

// The one field id the scripted field answers; another id gets kStatusBadRegister.
constexpr u32 kField = 7;
constexpr i32 kTimedOut = -235406;

// Gives its values in turn, then the last one for ever, and notes when it was read.
struct tScriptedField {
    std::vector<u32> values;
    std::vector<u64> readAt = {};  // virtual nanoseconds
    // The read is noted before the value is picked, so the count of reads is the position in the
    // script. With values {1, 1, 0} the third read gives index 2, and so does the fourth. The
    // script must hold at least one value, or the index would wrap below zero.
    u32 read(u32 fieldId, tStatus2& status)
    {
        // A refused read returns before it is noted, so readAt counts only reads of the right
        // field.
        if (fieldId != kField) {
            setError(status, kStatusBadRegister);
            return 0;
        }
        readAt.push_back(nQVVEK100::currentTime(U::kNanoseconds));
        return values[std::min(readAt.size(), values.size()) - 1];
    }
};

using tWait = tHardwareFieldWait<tScriptedField, tTimeoutTimer<tEfficientTimebase>>;

// Puts each test on the virtual clock, so that the bounds on elapsed time do not depend on the
// speed of the machine.
class FieldWait : public ::testing::Test {
protected:
    void SetUp() override { nQVVEK100::nTest::useVirtualClock(true); }
    void TearDown() override
    {
        // Both switches outlive the test object. One test forbids sleeping, and without this line
        // the tests after it would run without their pauses.
        nQVVEK100::nTest::allowSleeping(true);
        nQVVEK100::nTest::useVirtualClock(false);
    }
    // Delay, timeout and interval are all in milliseconds, while readAt is in nanoseconds: an
    // interval of 4 shows up as 4'000'000.
    tFieldWaitSettings settings(u64 delay, u64 timeout, u32 interval, i32 code = kTimedOut)
    {
        return {delay, timeout, code, U::kMilliseconds, interval};
    }
    // As a member it is made before SetUp and destroyed after the test body's locals are gone, so
    // what the waits and timers hold is given back by the time it checks.
    nQVTest::tLeakCheck leaks;
};

TEST_F(FieldWait, AFieldAlreadyThereCostsOneReadEvenWithTimeoutZero)
{
    tScriptedField field{{0}};
    tWait wait;
    tStatus2 status;
    wait.configure(settings(0, 0, 5), field, kField, status);
    u64 before = nQVVEK100::currentTime(U::kNanoseconds);
    // With true the wait ends when the field reads 0, with false when it reads something else;
    // either way it returns the value last read.
    EXPECT_EQ(wait.wait(true, status), 0u);
    EXPECT_EQ(field.readAt.size(), 1u);
    EXPECT_LT(field.readAt[0] - before, 100'000u) << "no sleep";
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(FieldWait, TheInitialDelaySleepsThreeQuartersOfItFirst)
{
    tScriptedField field{{1, 1, 0}};
    tWait wait;
    tStatus2 status;
    wait.configure(settings(10, 100, tFieldWaitSettings::kNoPollInterval), field, kField, status);
    u64 before = nQVVEK100::currentTime(U::kNanoseconds);
    EXPECT_EQ(wait.wait(true, status), 0u);
    ASSERT_EQ(field.readAt.size(), 3u);
    // The division comes first, in whole units: 10 / 4 is 2, times 3 is 6. The first read
    // therefore falls between 6 and 7 ms, not at 7.5.
    EXPECT_GE(field.readAt[0] - before, 6'000'000u);
    EXPECT_LT(field.readAt[0] - before, 7'000'000u);
    EXPECT_LT(field.readAt[1] - field.readAt[0], 100'000u) << "back to back without a poll interval";
    EXPECT_EQ(status.getCode(), 0);

    // Three quarters of a delay of 3 is 0 units, and that sleep still happens: the first read
    // comes later than without a delay.
    auto firstReadAfter = [&](u64 delay) {
        // A new field and wait for each call, so that readAt starts empty and its first entry
        // belongs to this delay.
        tScriptedField ready{{0}};
        tWait quick;
        quick.configure(settings(delay, 100, tFieldWaitSettings::kNoPollInterval), ready, kField, status);
        u64 start = nQVVEK100::currentTime(U::kNanoseconds);
        quick.wait(true, status);
        return ready.readAt.at(0) - start;
    };
    EXPECT_GT(firstReadAfter(3), firstReadAfter(0));
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(FieldWait, PollsAreSpacedByTheIntervalAndARefusedSleepOnlyRemovesThePause)
{
    tScriptedField field{{0, 0, 5}};
    tWait wait;
    tStatus2 status;
    wait.configure(settings(0, 100, 4), field, kField, status);
    EXPECT_EQ(wait.wait(false, status), 5u);
    ASSERT_EQ(field.readAt.size(), 3u);
    EXPECT_GE(field.readAt[1] - field.readAt[0], 4'000'000u);

    // An interval of 0 still pauses between polls, for one step of the precise time base.
    auto spacing = [&](u32 interval) {
        tScriptedField late{{0, 5}};
        tWait spaced;
        spaced.configure(settings(0, 100, interval), late, kField, status);
        spaced.wait(false, status);
        return late.readAt.at(1) - late.readAt.at(0);
    };
    EXPECT_GT(spacing(0), spacing(tFieldWaitSettings::kNoPollInterval));

    // With sleeping refused, the two pauses of 4 ms between three reads drop out. The reads then
    // fit in under 1 ms, and the status stays 0 because a refused sleep is no error.
    nQVVEK100::nTest::allowSleeping(false);
    tScriptedField again{{0, 0, 5}};
    tWait quick;
    quick.configure(settings(0, 100, 4), again, kField, status);
    EXPECT_EQ(quick.wait(false, status), 5u);
    EXPECT_LT(again.readAt[2] - again.readAt[0], 1'000'000u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(FieldWait, ATimeoutEndsWithALastReadAndTheOwnersCode)
{
    tScriptedField field{{3}};
    tWait wait;
    tStatus2 status;
    wait.configure(settings(0, 0, tFieldWaitSettings::kNoPollInterval), field, kField, status);
    // Taken in whole milliseconds, like the last read below, so the difference counts clock steps:
    // from 5.9 ms to 6.0 ms is already 1.
    u64 before = nQVVEK100::currentTime(U::kMilliseconds);
    EXPECT_EQ(wait.wait(true, status), 3u) << "the last value read";
    EXPECT_EQ(status.getCode(), kTimedOut);
    // The field is polled until the time is up, not merely once at the start and once at the end.
    EXPECT_GT(field.readAt.size(), 2u);
    EXPECT_GE(field.readAt.back() / 1'000'000 - before, 1u) << "a timeout of 0 still lasts one step of the time base";

    // A warning as the timeout code does not replace a warning already there; 0 reports nothing.
    tStatus2 warned;
    setWarning(warned, 17);
    wait.configure(settings(0, 0, tFieldWaitSettings::kNoPollInterval, 18), field, kField, warned);
    wait.wait(true, warned);
    EXPECT_EQ(warned.getCode(), 17);
    tStatus2 quiet;
    wait.configure(settings(0, 0, tFieldWaitSettings::kNoPollInterval, 0), field, kField, quiet);
    // With a timeout code of 0 the status cannot show the timeout; only the value 3, where 0 was
    // awaited, tells the caller.
    EXPECT_EQ(wait.wait(true, quiet), 3u);
    EXPECT_EQ(quiet.getCode(), 0);
}

TEST_F(FieldWait, AnUnconfiguredOrMisconfiguredWaitReadsNothing)
{
    tScriptedField field{{0}};
    tWait wait;
    EXPECT_EQ(wait.settings().timeoutCode, kStatusInvalidArgument);
    tStatus2 status;
    // The 0 returned here looks like the awaited value, so a caller has to look at the status to
    // know that nothing was read.
    EXPECT_EQ(wait.wait(true, status), 0u);
    EXPECT_EQ(status.getCode(), kStatusWaitNotConfigured);

    tStatus2 unknown;
    wait.configure(settings(0, 10, 1), field, kField + 1, unknown);
    EXPECT_EQ(wait.wait(false, unknown), 0u);
    EXPECT_EQ(unknown.getCode(), kStatusBadRegister);
    EXPECT_TRUE(field.readAt.empty());

    // A timer that cannot be made leaves the wait without one.
    tStatus2 memory;
    // Armed right before configure so that the timer's allocation is the one that fails, and
    // switched off before the checks, which may allocate themselves.
    nQVVEK100::nTest::failAllocation(1);
    wait.configure(settings(0, 10, 1), field, kField, memory);
    nQVVEK100::nTest::failAllocation(0);
    EXPECT_EQ(memory.getCode(), kStatusOutOfMemory);
    EXPECT_FALSE(wait.isConfigured());

    // Configured again and reset: the wait's own timers are given back (the leak check says so).
    tStatus2 twice;
    wait.configure(settings(0, 10, 1), field, kField, twice);
    wait.configure(settings(0, 20, 1), field, kField, twice);
    wait.reset();
    EXPECT_EQ(wait.settings().timeout, 0u);
    EXPECT_FALSE(wait.isConfigured());
}

TEST_F(FieldWait, TheHardwareCounterExtendsAcrossAWrap)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    nQVTESSEL100::tBaseRegisterMap base(bench.bus, status);
    tHardwareTimerTimebase timebase;
    EXPECT_EQ(timebase.getCounterValue(status), 0u);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument) << "no counter register yet";
    tStatus2 other;
    timebase.setCounterRegister(base.counterRegister(), 1, other);
    EXPECT_EQ(other.getCode(), kStatusInvalidArgument);
    // A new status is needed: the one before already holds the same code and would prove nothing.
    tStatus2 still;
    timebase.getCounterValue(still);
    EXPECT_EQ(still.getCode(), kStatusInvalidArgument) << "counter 1 stored nothing";

    tStatus2 ok;
    timebase.setCounterRegister(base.counterRegister(), 0, ok);
    // This first reading is what the next one is compared with. 0x10 is below 0xFFFFFFF0, so one
    // wrap of the 32-bit counter is added: 0x100000000 + 0x10.
    bench.model.stopCounter(0xFFFFFFF0);
    EXPECT_EQ(timebase.getCounterValue(ok), 0xFFFFFFF0u);
    bench.model.stopCounter(0x10);
    EXPECT_EQ(timebase.getCounterValue(ok), 0x100000010u);
    // The time is the extended count times 100, so it keeps growing across the wrap as well.
    EXPECT_EQ(timebase.now(ok), 0x100000010u * 100);
    EXPECT_EQ(base.get(nQVTESSEL100::nBaseRegister::kReg20, ok), 0u) << "the shadow is not the time base's";
    EXPECT_EQ(ok.getCode(), 0);
}

TEST_F(FieldWait, AThreadWaitTimesOutOnTheCarriersCounter)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    nQVTESSEL100::tBaseRegisterMap base(bench.bus, status);
    nQVTESSEL100::tThreadRegisterMap thread(bench.bus, nQVTESSEL100::threadWindowOffset(1), status);
    tHardwareTimeoutTimer timer;
    // The register has to be set before the wait runs, since a time base without one reports
    // kStatusInvalidArgument instead of a time.
    timer.timebase().setCounterRegister(base.counterRegister(), 0, status);
    // 0xFFFFFF00 is 256 counts short of the wrap.
    bench.model.setCounter(0xFFFFFF00);  // the wait runs across a wrap of the counter
    tHardwareFieldWait<nQVTESSEL100::tThreadRegisterMap, tHardwareTimeoutTimer> idle;
    // The timer remains the test's own. It is declared before the wait that uses it, and so is
    // destroyed after it.
    idle.configureShared({0, 400, kTimedOut, U::kMicroseconds, 0}, thread, nQVTESSEL100::nThreadRegister::kBusy, timer);

    // Bit 21 of this status register makes the thread's kBusy field read 1, so a wait for 0 cannot
    // succeed.
    bench.model.setStatus(0x1080, 1u << 21);
    u64 before = nQVVEK100::currentTime(U::kNanoseconds);
    EXPECT_EQ(idle.wait(true, status), 1u);
    EXPECT_EQ(status.getCode(), kTimedOut);
    u64 took = nQVVEK100::currentTime(U::kNanoseconds) - before;
    EXPECT_GE(took, 400'000u);
    // The upper bound catches a wrap taken for time running backwards, which would stretch the
    // wait far beyond its 400 microseconds.
    EXPECT_LT(took, 2'000'000u);

    bench.model.setStatus(0x1080, 0);
    // The first status keeps its timeout error, so the second wait gets a new one. The same wait
    // and timer are used again without being configured anew.
    tStatus2 fresh;
    EXPECT_EQ(idle.wait(true, fresh), 0u);
    EXPECT_EQ(fresh.getCode(), 0);
}

// A counter that stands still, as on a board that reads all ones, ends a long wait once it has
// stood still for a millisecond of the platform's clock, and the wait times out.
TEST_F(FieldWait, AThreadWaitOnACounterThatStandsStillEnds)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    nQVTESSEL100::tBaseRegisterMap base(bench.bus, status);
    nQVTESSEL100::tThreadRegisterMap thread(bench.bus, nQVTESSEL100::threadWindowOffset(1), status);
    tHardwareTimeoutTimer timer;
    timer.timebase().setCounterRegister(base.counterRegister(), 0, status);
    // The counter never moves, so by its own time base the timeout would never come.
    bench.model.stopCounter(0xFFFFFFFF);
    tHardwareFieldWait<nQVTESSEL100::tThreadRegisterMap, tHardwareTimeoutTimer> idle;
    idle.configureShared(
        {0, 60'000'000, kTimedOut, U::kMicroseconds, 0}, thread, nQVTESSEL100::nThreadRegister::kBusy, timer);
    bench.model.setStatus(0x1080, 1u << 21);
    u64 before = nQVVEK100::currentTime(U::kNanoseconds);
    EXPECT_EQ(idle.wait(true, status), 1u);
    EXPECT_EQ(status.getCode(), kTimedOut);
    u64 took = nQVVEK100::currentTime(U::kNanoseconds) - before;
    EXPECT_GE(took, tHardwareTimerTimebase::kStillLimitNs);
    // The timeout asked for is 60 seconds. Ending within twice the still limit shows that the
    // standing counter ended the wait, not the timeout itself.
    EXPECT_LT(took, 2 * tHardwareTimerTimebase::kStillLimitNs);
}

}  // namespace
