// The adaptive poll interval and the poll-timer thread, both on the platform's virtual clock: the
// tests move the clock and let the timer's thread run until it parks again.
#include "platform/vek/threadControl.h"
#include "platform/vek/timeControl.h"
#include "tests/support/leakCheck.h"
#include "utility/tAdaptivePollInterval.h"
#include "utility/tPollTimerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using namespace nQVKOR100;
using nQVVEK100::currentTime;
using U = nQVVEK100::tTimeUnit;
namespace nTest = nQVVEK100::nTest;

constexpr u64 kMs = 1'000'000;  // nanoseconds

class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override { nTest::useVirtualClock(true); }
    void TearDown() override { nTest::useVirtualClock(false); }

    static void letThreadsRun() { ASSERT_TRUE(nTest::waitForParkedThreads()) << "a timer thread did not park"; }
    static void advance(u64 ms)
    {
        nTest::advanceVirtualClock(ms * kMs);
        letThreadsRun();
    }
};

using AdaptivePollInterval = VirtualClock;

TEST_F(AdaptivePollInterval, WaitsWholeStepsOfFortyMicroseconds)
{
    struct tCase {
        u64 interval;
        u64 nominal;
    };
    // An interval of 0 still waits one step; 100 takes three, the first of which makes two passes.
    for (tCase c : {tCase{0, 40}, tCase{40, 40}, tCase{41, 80}, tCase{100, 120}}) {
        tAdaptivePollInterval poll(c.interval);
        tStatus2 status;
        u64 before = currentTime(U::kMicroseconds);
        u64 waited = 0;
        EXPECT_EQ(poll.waitInterval(waited, status), 1u) << c.interval;
        EXPECT_EQ(waited, c.nominal) << c.interval;
        EXPECT_GE(currentTime(U::kMicroseconds) - before, c.interval);
        EXPECT_EQ(status.getCode(), 0);
    }
    tAdaptivePollInterval poll(100);
    tStatus2 error;
    setError(error, -1);
    u64 waited = 7;
    u64 before = nTest::virtualNowNs();
    EXPECT_EQ(poll.waitInterval(waited, error), 0u);
    poll.waitFor(1000, error);
    EXPECT_EQ(waited, 0u);
    EXPECT_EQ(nTest::virtualNowNs(), before) << "an error status waits nothing";
}

TEST_F(AdaptivePollInterval, WaitForHalvesItsIntervalsAndRestoresTheFirst)
{
    for (u32 duration : {0u, 100u, 5000u}) {
        tAdaptivePollInterval poll(16);
        tStatus2 status;
        u64 before = currentTime(U::kMicroseconds);
        poll.waitFor(duration, status);
        u64 spent = currentTime(U::kMicroseconds) - before;
        EXPECT_GE(spent, duration);
        // The steps count 40 nominal microseconds each and last a little longer: no more than
        // the last step's overshoot and a tenth for the reading of the clock.
        EXPECT_LE(spent, duration + duration / 10 + 2 * tAdaptivePollInterval::kStep) << duration;
        EXPECT_EQ(poll.first(), duration / 2);
        EXPECT_EQ(poll.current(), duration / 2);
        EXPECT_EQ(poll.next(), duration / 2);
        EXPECT_EQ(status.getCode(), 0);
    }
}

// Counts its callbacks and the virtual time of the last one; rearms from the callback while told to.
struct tOwner : iPollTimerOwner {
    void onTimer(tPollTimerThread& timer, tStatus2& status) noexcept override
    {
        lastAtNs = nTest::virtualNowNs();
        ++calls;
        if (rearms > 0) {
            --rearms;
            timer.rearm(status);
        }
    }
    std::atomic<u32> calls{0};
    std::atomic<u64> lastAtNs{0};
    std::atomic<u32> rearms{0};
};

using PollTimerThread = VirtualClock;

TEST_F(PollTimerThread, FiresOncePeriodAfterTheLatestRearm)
{
    nQVTest::tLeakCheck leaks;
    tOwner owner;
    tStatus2 status;
    {
        tPollTimerThread timer(owner, status);
        ASSERT_EQ(status.getCode(), 0);
        EXPECT_EQ(nTest::liveThreads(), 1u);
        letThreadsRun();
        advance(100);
        EXPECT_EQ(owner.calls, 0u) << "idle until armed";

        timer.rearm(status);
        letThreadsRun();
        advance(10);
        u64 second = nTest::virtualNowNs();
        timer.rearm(status);
        letThreadsRun();
        advance(25);
        EXPECT_EQ(owner.calls, 0u) << "the second rearm restarted the period";
        advance(6);
        EXPECT_EQ(owner.calls, 1u);
        EXPECT_GE(owner.lastAtNs - second, 30 * kMs);
        advance(200);
        EXPECT_EQ(owner.calls, 1u) << "one shot";

        owner.rearms = 1;  // the callback rearms once from the timer's own thread
        timer.rearm(status);
        letThreadsRun();
        advance(31);
        advance(31);
        EXPECT_EQ(owner.calls, 3u);
        EXPECT_EQ(status.getCode(), 0);
    }
    EXPECT_EQ(nTest::liveThreads(), 0u);
}

TEST_F(PollTimerThread, DestroyedWhileWaitingEndsWithoutACallback)
{
    nQVTest::tLeakCheck leaks;
    tOwner owner;
    tStatus2 status;
    auto timer = std::make_unique<tPollTimerThread>(owner, status);
    timer->rearm(status);
    letThreadsRun();
    advance(20);
    timer.reset();
    nTest::advanceVirtualClock(100 * kMs);
    EXPECT_EQ(owner.calls, 0u);
    EXPECT_EQ(nTest::liveThreads(), 0u);
}

TEST_F(PollTimerThread, DeadlineAcrossTheWrapOfTheMillisecondCounter)
{
    // Ten milliseconds before the 32-bit millisecond count wraps, 49.7 days after the start.
    nTest::useVirtualClock(true, ((u64{1} << 32) - 10) * kMs);
    nQVTest::tLeakCheck leaks;
    tOwner owner;
    tStatus2 status;
    tPollTimerThread timer(owner, status);
    timer.rearm(status);
    letThreadsRun();
    advance(20);
    EXPECT_EQ(owner.calls, 0u) << "a deadline past the wrap lies ahead, not behind";
    advance(11);
    EXPECT_EQ(owner.calls, 1u);
}

}  // namespace
