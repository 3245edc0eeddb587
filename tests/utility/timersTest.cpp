// Unit conversion, stopwatches, deadlines and the precise timeouts. Stopwatch arithmetic runs on a
// time base that the test sets by hand; the timeouts run on the platform's virtual clock.
#include "platform/vek/timeControl.h"
#include "utility/tPreciseTimeout.h"
#include "utility/tTimeoutTimer.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVVEK100::currentTime;
using U = nQVVEK100::tTimeUnit;

// Microseconds counted in steps of 10, read from a variable the test sets.
struct tHandTimebase {
    static constexpr tTimeUnit kUnit = U::kMicroseconds;
    u64* clock = nullptr;
    bool broken = false;
    u64 step() const noexcept { return 10; }
    u64 now(tStatus2& status) noexcept
    {
        if (broken) setError(status, kStatusInvalidArgument);
        return broken ? 0 : *clock;
    }
};

class PreciseTimeout : public ::testing::Test {
protected:
    void SetUp() override { nQVVEK100::nTest::useVirtualClock(true); }
    void TearDown() override
    {
        nQVVEK100::nTest::allowSleeping(true);
        nQVVEK100::nTest::useVirtualClock(false);
    }
};

TEST(TimeUnits, ConvertThroughThePlatformTable)
{
    struct tCase {
        u64 count;
        U from, to;
        u64 expected;
    };
    const tCase cases[] = {
        {7, U::kSeconds, U::kSeconds, 7},
        {5999, U::kMicroseconds, U::kMilliseconds, 5},  // towards a coarser unit: truncated
        {3, U::kMilliseconds, U::kMicroseconds, 3000}, {2, U::kHours, U::kSeconds, 7200},
        {90, U::kSeconds, U::kMinutes, 1}, {999, U::kPicoseconds, U::kNanoseconds, 0},
        {1, U::kHours, U::kPicoseconds, 3600'000'000'000'000},
        {~u64{0} / 2, U::kSeconds, U::kPicoseconds, ~u64{0}},  // saturates
    };
    for (const tCase& c : cases) {
        tStatus2 status;
        EXPECT_EQ(convertTimeUnits(c.count, c.from, c.to, status), c.expected) << c.count;
        EXPECT_EQ(status.getCode(), 0);
    }
    tStatus2 error;
    setError(error, -1);
    EXPECT_EQ(convertTimeUnits(5, U::kSeconds, U::kMilliseconds, error), 0u);
    tStatus2 unknown;
    EXPECT_EQ(convertTimeUnits(5, static_cast<U>(7), U::kSeconds, unknown), 0u);
    EXPECT_EQ(unknown.getCode(), kStatusInvalidArgument);
}

TEST(Stopwatch, MeasuresFromItsStartAndRefusesASecondStart)
{
    u64 clock = 100;
    tStopwatch<tHandTimebase> watch(tHandTimebase{&clock});
    tStatus2 status;
    watch.start(status);
    clock = 250;
    watch.start(status);
    EXPECT_EQ(status.getCode(), kStatusNotNow);
    tStatus2 fresh;
    EXPECT_EQ(watch.getElapsedTime(U::kMicroseconds, fresh), 150u) << "the first start counts";
    EXPECT_EQ(watch.getElapsedTime(U::kMilliseconds, fresh), 0u);
    EXPECT_EQ(watch.getCurrentTime(U::kNanoseconds, fresh), 250'000u);

    watch.stop(fresh);
    clock = 5000;
    EXPECT_EQ(watch.getElapsedTime(U::kMicroseconds, fresh), 150u) << "stopped: only the accumulated time";
    watch.start(fresh);
    clock = 5100;
    EXPECT_EQ(watch.getElapsedTime(U::kMicroseconds, fresh), 250u);
    EXPECT_EQ(fresh.getCode(), 0);

    clock = 4000;  // before the start
    EXPECT_EQ(watch.getElapsedTime(U::kMicroseconds, fresh), 150u);
    EXPECT_EQ(fresh.getCode(), kStatusClockWentBack);

    watch.clear();
    tStatus2 stopped;
    watch.stop(stopped);
    EXPECT_EQ(stopped.getCode(), kStatusNotNow);
    EXPECT_EQ(watch.getElapsedTime(U::kMicroseconds, stopped), 0u);
}

TEST(Stopwatch, DeadlinesLastAtLeastTheDurationAskedFor)
{
    tHandTimebase base;  // microseconds, steps of 10
    struct tCase {
        u64 duration;
        U unit;
        u64 deadline;
    };
    const tCase cases[] = {
        {0, U::kMicroseconds, 10},  // a timeout of 0 still lasts one step
        {25, U::kMicroseconds, 35}, {1, U::kMilliseconds, 1010},
        {20'000, U::kNanoseconds, 40},  // finer unit, exactly on a step: one step more
        {25'000, U::kNanoseconds, 35},
        {~u64{0} - 5, U::kMicroseconds, ~u64{0} - 5},  // no overflow: the converted duration
    };
    for (const tCase& c : cases) {
        tStatus2 status;
        EXPECT_EQ(deadlineFor(c.duration, c.unit, base, status), c.deadline) << c.duration;
    }
}

TEST(TimeoutTimer, ArmsOnceAndExpiresAtItsDeadline)
{
    u64 clock = 0;
    tTimeoutTimer<tHandTimebase> timer(tHandTimebase{&clock});
    tStatus2 status;
    timer.start(25, U::kMicroseconds, status);
    timer.start(1, U::kSeconds, status);  // running: nothing
    EXPECT_EQ(timer.duration(), 35u);
    clock = 34;
    EXPECT_FALSE(timer.hasExpired());
    clock = 35;
    EXPECT_TRUE(timer.hasExpired());
    timer.reset();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_FALSE(timer.hasExpired());
    timer.start(25, U::kMicroseconds, status);
    timer.timebase().broken = true;
    EXPECT_TRUE(timer.hasExpired()) << "a time base that cannot be read ends the wait";
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(PreciseTimeout, WaitsOutItsDeadline)
{
    tStatus2 status;
    u64 before = currentTime(U::kNanoseconds);
    tPreciseSleepTimeout sleep(3, U::kMilliseconds, status);
    EXPECT_EQ(sleep.deadline(), 3'000'100u) << "in the precise base's 100 ns steps, plus one step";
    EXPECT_TRUE(sleep.waitForExpiration(status));
    EXPECT_GE(currentTime(U::kNanoseconds) - before, 3'000'100u);

    tPreciseSpinTimeout spin(40, U::kMicroseconds, true, status);
    EXPECT_TRUE(spin.waitForExpiration(status));
    EXPECT_EQ(status.getCode(), 0);

    tPreciseSpinTimeout idle(40, U::kMicroseconds, false, status);
    EXPECT_FALSE(idle.waitForExpiration(status));
    EXPECT_EQ(status.getCode(), kStatusTimeoutNotStarted);

    nQVVEK100::nTest::allowSleeping(false);
    tStatus2 refused;
    tPreciseSleepTimeout late(3, U::kMilliseconds, refused);
    EXPECT_FALSE(late.waitForExpiration(refused));
    EXPECT_EQ(refused.getCode(), kStatusNotNow);
}

}  // namespace
