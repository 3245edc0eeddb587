// The one poll loop on the virtual clock: the pause its caller asks for, and what its last look
// after the time has run out does to the timeout.
#include "utility/pollUntil.h"
#include "platform/vek/timeControl.h"
#include "status/codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace nQVKOR100;
namespace nTest = nQVVEK100::nTest;

class PollWithin : public ::testing::Test {
protected:
    void SetUp() override { nTest::useVirtualClock(true); }
    void TearDown() override
    {
        nTest::allowSleeping(true);
        nTest::useVirtualClock(false);
    }
    static u64 nowUs() { return nQVVEK100::currentTime(tTimeUnit::kMicroseconds); }
};

// Between two looks an interval poll spins its halving intervals, also where the context may not
// sleep; a sleeping poll (the carrier's register-library waits) drops the sleeps that are refused.
TEST_F(PollWithin, IntervalPausesHoldWhereSleepingIsRefusedAndRefusedSleepsAreDropped)
{
    nTest::allowSleeping(false);
    tAdaptivePollInterval intervals(7);
    for (tPauseKind kind : {tPauseKind::kInterval, tPauseKind::kSleep}) {
        SCOPED_TRACE(static_cast<u32>(kind));
        tPollPlan plan(kind);
        plan.pause = 500;
        plan.pauseFloor = 40;
        plan.intervals = &intervals;
        std::vector<u64> looks;
        tStatus2 status;
        pollWithin(
            3000, plan,
            [&](tStatus2&) {
                looks.push_back(nowUs());
                return 0u;
            },
            [](u32 value) { return value == 1; }, status);
        EXPECT_EQ(status.getCode(), kStatusTimeout);
        ASSERT_GE(looks.size(), 6u);
        if (kind == tPauseKind::kInterval) {
            const u64 atLeast[] = {500, 250, 125, 62, 40};
            for (u64 i = 0; i < std::size(atLeast); ++i) EXPECT_GE(looks[i + 1] - looks[i], atLeast[i]) << i;
            EXPECT_EQ(intervals.current(), 500u) << "the holder's intervals are put back to the first";
        } else {
            EXPECT_LT(looks[1] - looks[0], 40u);
        }
    }
}

// With a limit of 0, a look on the caller's status finds the condition missing, and the last look,
// after the timeout, is the case's.
TEST_F(PollWithin, ALastLookAfterTheTimeoutWithdrawsItOnlyWhenCleanAndFound)
{
    struct tCase {
        const char* what;
        tLastLook lastLook;
        i32 lookCode;  // what the last look leaves in its status
        u32 value;  // 1 is the condition
        i32 expected;
        bool reached;
    };
    const tCase cases[] = {
        {"failed look", tLastLook::kWithdrawsTimeout, kStatusModuleAbsent, 1, kStatusTimeout, false},
        {"clean look, found", tLastLook::kWithdrawsTimeout, 0, 1, 0, true},
        {"clean look, not found", tLastLook::kWithdrawsTimeout, 0, 0, kStatusTimeout, false},
        {"found with a warning", tLastLook::kWithdrawsTimeout, kStatusClockWentBack, 1, kStatusClockWentBack, true},
        {"on the caller's status, failed", tLastLook::kBeforeTimeout, kStatusModuleAbsent, 1, kStatusModuleAbsent,
            false},
        {"on the caller's status, found", tLastLook::kBeforeTimeout, 0, 1, 0, true},
        {"no last look", tLastLook::kNone, 0, 1, kStatusTimeout, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        tAdaptivePollInterval intervals;
        tPollPlan plan(tPauseKind::kInterval);
        plan.pause = 40;
        plan.intervals = &intervals;
        plan.lastLook = c.lastLook;
        // A last look on the caller's status is the only look; a withdrawing one follows one look of
        // the poll's own; without a last look there is only the poll's own.
        u32 lastLookNumber = c.lastLook == tLastLook::kWithdrawsTimeout ? 2 : c.lastLook == tLastLook::kBeforeTimeout;
        u32 looks = 0;
        auto look = [&](tStatus2& own) {
            if (++looks != lastLookNumber) return 0u;
            if (c.lookCode < 0) setError(own, c.lookCode);
            if (c.lookCode > 0) setWarning(own, c.lookCode);
            return c.value;
        };
        tStatus2 status;
        bool reached = pollWithin(
            0, plan, look, [](u32 value) { return value == 1; }, status);
        EXPECT_EQ(looks, c.lastLook == tLastLook::kWithdrawsTimeout ? 2u : 1u);
        EXPECT_EQ(status.getCode(), c.expected);
        EXPECT_EQ(reached, c.reached);
    }
}

// A poll whose timer runs out before the first look (a limit shorter than a clock read, or a thread
// that was preempted) still looks once on the caller's status: the module that is already there is
// found, and a read that fails gives its own error, not a timeout.
TEST_F(PollWithin, APollThatRunsOutBeforeItLooksStillLooksOnTheCallersStatus)
{
    struct tCase {
        const char* what;
        tLastLook lastLook;
        i32 lookCode;
        i32 expected;
        bool reached;
    };
    const tCase cases[] = {
        {"withdrawing, failed read", tLastLook::kWithdrawsTimeout, kStatusModuleAbsent, kStatusModuleAbsent, false},
        {"withdrawing, found", tLastLook::kWithdrawsTimeout, 0, 0, true},
        {"no last look, failed read", tLastLook::kNone, kStatusModuleAbsent, kStatusModuleAbsent, false},
        {"no last look, found", tLastLook::kNone, 0, 0, true},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        tAdaptivePollInterval intervals;
        tPollPlan plan(tPauseKind::kInterval);
        plan.pause = 40;
        plan.intervals = &intervals;
        plan.lastLook = c.lastLook;
        u32 looks = 0;
        auto look = [&](tStatus2& own) {
            ++looks;
            if (c.lookCode < 0) setError(own, c.lookCode);
            return 1u;
        };
        tStatus2 status;
        bool reached = pollWithin(
            0, plan, look, [](u32 value) { return value == 1; }, status);
        EXPECT_EQ(looks, 1u);
        EXPECT_EQ(status.getCode(), c.expected);
        EXPECT_EQ(reached, c.reached);
    }
}

}  // namespace
