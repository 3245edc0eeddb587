// A power budget: what it grants and refuses, how it recovers after a release, what it refuses
// before it is set up, and sums that would pass 32 bits.
#include "carrier/primitives/tPowerUsageTracker.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVTESSEL100::tPowerUsageTracker;

// The code of one operation on a fresh status.
template <class F> i32 codeOf(F&& operation)
{
    // A new status for each call keeps an error held from an earlier step out of this one, so the
    // code returned belongs to this operation alone.
    tStatus2 status;
    operation(status);
    return status.getCode();
}

TEST(PowerUsageTracker, GrantsWithinTheLimitAndRecoversAfterARelease)
{
    tPowerUsageTracker budget;
    tStatus2 status;
    budget.initialize(100, 30, status);
    // The base counts against the limit and the limit itself may be reached: 30 + 70 = 100 is
    // granted, 30 + 71 = 101 is not. A refusal here is just an answer and leaves the status at 0,
    // while reserve reports an error for the same sum.
    EXPECT_TRUE(budget.canReserve(70, status));
    EXPECT_FALSE(budget.canReserve(71, status));
    budget.reserve(70, status);
    EXPECT_EQ(budget.getUsage(status), 100u);
    EXPECT_EQ(status.getCode(), 0);

    EXPECT_EQ(codeOf([&](tStatus2& s) { budget.reserve(1, s); }), kStatusPowerOverLimit);
    // The refused reservation took nothing, so the use is still exactly the limit, and asking for
    // 0 more fits.
    EXPECT_EQ(budget.getUsage(status), 100u);
    EXPECT_EQ(codeOf([&](tStatus2& s) { budget.reserve(0, s); }), 0);

    // A limit lowered under the use refuses even nothing, until enough is released.
    budget.setLimit(90, status);
    // The check is made on the whole sum, 30 + 70 + 0 = 100 against 90, and not on the amount
    // asked. Releasing 10 brings the sum to 90, which fits again.
    EXPECT_EQ(codeOf([&](tStatus2& s) { budget.reserve(0, s); }), kStatusPowerOverLimit);
    budget.release(10, status);
    EXPECT_EQ(codeOf([&](tStatus2& s) { budget.reserve(0, s); }), 0);
    // A base that puts the budget over its limit is accepted; it shows with the next reservation,
    // as 31 + 60 = 91 passes 90.
    budget.setBase(31, status);
    EXPECT_EQ(codeOf([&](tStatus2& s) { budget.reserve(0, s); }), kStatusPowerOverLimit);

    // The base cannot be released: of the 91 in use 60 are reserved, so 61 is refused and the 60
    // stay as they were.
    EXPECT_EQ(codeOf([&](tStatus2& s) { budget.release(61, s); }), kStatusPowerNotReserved);
    EXPECT_FALSE(budget.isReserved(61, status));
    EXPECT_TRUE(budget.isReserved(60, status));
    EXPECT_EQ(budget.getUsage(status), 91u);
    budget.release(60, status);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(PowerUsageTracker, AZeroBudgetGrantsOnlyNothing)
{
    tPowerUsageTracker budget;
    tStatus2 status;
    budget.initialize(0, 0, status);
    EXPECT_TRUE(budget.canReserve(0, status));
    EXPECT_FALSE(budget.canReserve(1, status));
    EXPECT_EQ(status.getCode(), 0);
}

TEST(PowerUsageTracker, RefusesEverythingButInitializeUntilItIsSetUp)
{
    tPowerUsageTracker budget;
    tStatus2 status;
    // A getter that fails gives all ones besides setting the error, and the error stays in status
    // for the next line.
    EXPECT_EQ(budget.getLimit(status), 0xFFFFFFFFu);
    EXPECT_EQ(status.getCode(), kStatusCarrierRefused);
    EXPECT_FALSE(budget.canReserve(0, status));  // an error held: nothing is asked
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and the braced list needs one common type for the loop to compile.
    for (auto operation : {+[](tPowerUsageTracker&b, tStatus2&s) { b.uninitialize(s); },
             +[](tPowerUsageTracker&b, tStatus2&s) { b.setLimit(1, s); },
             +[](tPowerUsageTracker&b, tStatus2&s) { b.setBase(1, s); },
             +[](tPowerUsageTracker&b, tStatus2&s) { b.reserve(0, s); },
             +[](tPowerUsageTracker&b, tStatus2&s) { b.release(0, s); },
             +[](tPowerUsageTracker&b, tStatus2&s) { (void)b.canReserve(0, s); },
             +[](tPowerUsageTracker&b, tStatus2&s) { (void)b.isReserved(0, s); },
             +[](tPowerUsageTracker&b, tStatus2&s) { EXPECT_EQ(b.getUsage(s), 0xFFFFFFFFu); },
             +[](tPowerUsageTracker&b, tStatus2&s) { EXPECT_EQ(b.getBase(s), 0xFFFFFFFFu); }})
        EXPECT_EQ(codeOf([&](tStatus2& s) { operation(budget, s); }), kStatusCarrierRefused);
}

TEST(PowerUsageTracker, IsTakenDownOnlyWithNothingReservedAndSetUpOnlyOnce)
{
    tPowerUsageTracker budget;
    tStatus2 status;
    budget.initialize(100, 30, status);
    budget.reserve(1, status);
    // The second setup is refused without touching the first: limit 100, base 30 and the 1
    // reserved are read back below.
    EXPECT_EQ(codeOf([&](tStatus2& s) { budget.initialize(50, 5, s); }), kStatusCarrierRefused);
    EXPECT_EQ(codeOf([&](tStatus2& s) { budget.uninitialize(s); }), kStatusPowerStillReserved);
    EXPECT_EQ(budget.getLimit(status), 100u);
    EXPECT_EQ(budget.getBase(status), 30u);
    EXPECT_EQ(budget.getUsage(status), 31u);

    // The release has to come first, since uninitialize is refused while even 1 is reserved.
    budget.release(1, status);
    budget.uninitialize(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(budget.getLimit(status), 0xFFFFFFFFu);
    EXPECT_EQ(status.getCode(), kStatusCarrierRefused);
    // The refusal from the getter is still held and would otherwise carry over into the new setup.
    status.clear();
    budget.initialize(7, 2, status);  // set up again from scratch
    EXPECT_EQ(budget.getUsage(status), 2u);
}

// Summed in 32 bits, each of these would wrap below the limit and be granted.
TEST(PowerUsageTracker, RefusesSumsThatPass32Bits)
{
    struct tCase {
        u32 limit, base, reserved, asked;
    };
    // In 32 bits the sums would be 0xFFFFFFF0 + 0x20 = 0x10, 10 + 20 + 0xFFFFFFFF = 29 and 1 +
    // 0xFFFFFFFE + 1 = 0, each below its limit.
    const tCase cases[] = {
        {0xFFFFFFFF, 0xFFFFFFF0, 0, 0x20},
        {100, 10, 20, 0xFFFFFFFF},
        {0xFFFFFFFF, 1, 0xFFFFFFFE, 1},
    };
    for (const tCase& c : cases) {
        tPowerUsageTracker budget;
        tStatus2 status;
        budget.initialize(c.limit, c.base, status);
        budget.reserve(c.reserved, status);
        // Base and first reservation must fit by themselves, or the refusals below would prove
        // nothing about the added amount.
        ASSERT_EQ(status.getCode(), 0);
        EXPECT_FALSE(budget.canReserve(c.asked, status));
        EXPECT_EQ(codeOf([&](tStatus2& s) { budget.reserve(c.asked, s); }), kStatusPowerOverLimit);
        EXPECT_EQ(budget.getUsage(status), c.base + c.reserved);
        budget.release(c.reserved, status);
    }

    // Only a later base can push the use past 32 bits; it is not given as a wrapped number.
    tPowerUsageTracker budget;
    tStatus2 status;
    budget.initialize(100, 10, status);
    budget.reserve(50, status);
    // 0xFFFFFFF0 + 50 is 0x100000022, which would read as 34 in 32 bits. The use is given as all
    // ones with an error instead.
    budget.setBase(0xFFFFFFF0, status);
    EXPECT_EQ(budget.getUsage(status), 0xFFFFFFFFu);
    EXPECT_EQ(status.getCode(), kStatusCountTooLarge);
    status.clear();
    budget.release(50, status);
}

}  // namespace
