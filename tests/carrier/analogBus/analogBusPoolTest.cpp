// One analog-bus pool: exclusive and shared claims on its lines under a session, the members it
// links and unlinks, and merges that take over another pool whole or not at all.
#include "tests/carrier/analogBus/analogBusFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using namespace nQVTest;
using tMode = tReservationMode;

// The defaults give a carrier with neither link connected, so a pool of just `carrier(1)` is
// usable at once. A link value of 1 with neighbour `kNone` is a connected link whose far carrier
// is still unknown, and that keeps a pool unusable. The pool writes neighbours back into the
// record it was given, so the record has to outlive its membership.
tCarrierInfo carrier(u16 id, u32 link1 = 0, u32 link2 = 0, u16 neighbour1 = kNone, u16 neighbour2 = kNone)
{
    tCarrierInfo info;
    info.carrierID = id;
    info.linkValue1 = link1;
    info.linkValue2 = link2;
    info.neighbourID1 = neighbour1;
    info.neighbourID2 = neighbour2;
    return info;
}

// A pool of one unlinked carrier, usable, with helpers that take the session for each call.
struct tOnePool {
    tOnePool()
    {
        tStatus2 status;
        pool.addCarrier(x, status);
        EXPECT_EQ(status.getCode(), 0);
    }
    // The code of one line operation by the owner, inside a session of its own.
    template <class F> i32 asOwner(const tOwner& who, F&& operation)
    {
        // Runs session, operation and release as one unit, so calls by different owners can follow
        // each other in a test. All owners come in through carrier 1. A session still held from
        // before shows up here as an answer of 0 instead of 1.
        tStatus2 status;
        EXPECT_EQ(pool.tryAcquireSession(who, x.carrierID, status), 1u);
        operation(status);
        // The release gets a fresh status, so a refused operation neither hinders it nor has its
        // code replaced by it.
        tStatus2 own;
        pool.releaseSession(who, own);
        return status.getCode();
    }
    i32 reserve(const tOwner& who, u32 line, tMode mode)
    {
        return asOwner(who, [&](tStatus2& s) { pool.reserveLine(who, line, mode, s); });
    }
    i32 unreserve(const tOwner& who, u32 line)
    {
        return asOwner(who, [&](tStatus2& s) { pool.unreserveLine(who, line, s); });
    }
    // Answers 0 when the claim could be granted, 1 when exclusive use stands in the way (the line
    // is exclusive, or exclusive use is asked of a shared line), and 2 when the line is shared in
    // the other mode. The operation's code is dropped here; tests that need it call `asOwner`
    // themselves.
    u32 query(const tOwner& who, u32 line, tMode mode)
    {
        u32 answer = 0;
        asOwner(who, [&](tStatus2& s) { answer = pool.queryLine(who, line, mode, s); });
        return answer;
    }

    // Declared before the pool, so the record exists before the constructor adds it and is still
    // there when the pool is destroyed.
    tCarrierInfo x = carrier(1);
    tAnalogBusPool pool;
};

TEST(AnalogBusPool, CountsTheClaimsOfAnExclusiveOwner)
{
    // Declared ahead of the pool, so it is destroyed after it, when the pool's own memory has been
    // given back.
    nQVTest::tLeakCheck leaks;
    tOnePool p;
    EXPECT_EQ(p.reserve(kA, 3, tMode::kExclusive), 0);
    EXPECT_EQ(p.reserve(kA, 3, tMode::kExclusive), 0);
    EXPECT_EQ(p.query(kB, 3, tMode::kExclusive), 1u);
    EXPECT_EQ(p.reserve(kB, 3, tMode::kExclusive), kStatusLineExclusive);
    EXPECT_EQ(p.reserve(kA, 3, tMode::kSharedOneLine), kStatusLineExclusive);  // not even its own line
    EXPECT_EQ(p.unreserve(kA, 3), 0);
    // Two reservations need two releases: after the first one A's count is 1, and the line still
    // blocks B.
    EXPECT_EQ(p.query(kB, 3, tMode::kExclusive), 1u);
    EXPECT_EQ(p.unreserve(kA, 3), 0);
    // The code tells two failures apart: with no holder at all the line is free, while at the end
    // of the test B holds it and A gets `kStatusClaimNotHeld`.
    EXPECT_EQ(p.unreserve(kA, 3), kStatusLineFree);
    EXPECT_EQ(p.reserve(kB, 3, tMode::kExclusive), 0);
    EXPECT_EQ(p.unreserve(kA, 3), kStatusClaimNotHeld);
}

// The first sharer fixes the mode of the line, and it stays fixed until the last sharer leaves.
// Here A's release changes nothing for C; after B's the line is free and takes the other shared
// mode.
TEST(AnalogBusPool, SharesALineAmongOwnersOfOneModeOnly)
{
    tOnePool p;
    EXPECT_EQ(p.reserve(kA, 5, tMode::kSharedOneLine), 0);
    EXPECT_EQ(p.reserve(kB, 5, tMode::kSharedOneLine), 0);
    EXPECT_EQ(p.query(kC, 5, tMode::kSharedTwoLines), 2u);
    EXPECT_EQ(p.query(kC, 5, tMode::kExclusive), 1u);
    EXPECT_EQ(p.query(kC, 5, tMode::kSharedOneLine), 0u);
    // A reservation reports both kinds of conflict with this one code; the difference between 1
    // and 2 is visible in a query alone.
    EXPECT_EQ(p.reserve(kC, 5, tMode::kSharedTwoLines), kStatusLineExclusive);
    EXPECT_EQ(p.unreserve(kC, 5), kStatusClaimNotHeld);
    EXPECT_EQ(p.unreserve(kA, 5), 0);
    EXPECT_EQ(p.query(kC, 5, tMode::kSharedTwoLines), 2u);  // B still shares it
    EXPECT_EQ(p.unreserve(kB, 5), 0);
    EXPECT_EQ(p.reserve(kC, 5, tMode::kSharedTwoLines), 0);
}

TEST(AnalogBusPool, AnswersTheConflictTableAndRefusesModesOutsideIt)
{
    tOnePool p;
    ASSERT_EQ(p.reserve(kA, 1, tMode::kExclusive), 0);
    ASSERT_EQ(p.reserve(kA, 2, tMode::kSharedOneLine), 0);
    ASSERT_EQ(p.reserve(kA, 3, tMode::kSharedTwoLines), 0);
    // line 0 free, 1 exclusive for A, 2 shared in mode 2, 3 shared in mode 3; columns: modes 1 to 3.
    const u32 forA[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 2, 0}};
    const u32 forB[4][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 2}, {1, 2, 0}};
    for (u32 line = 0; line < 4; ++line)
        for (u32 mode = 1; mode <= 3; ++mode) {
            EXPECT_EQ(p.query(kA, line, tMode(mode)), forA[line][mode - 1]) << line << " " << mode;
            EXPECT_EQ(p.query(kB, line, tMode(mode)), forB[line][mode - 1]) << line << " " << mode;
        }
    // The values just below and just above the modes 1 to 3.
    for (u32 mode : {0u, 4u}) {
        u32 answer = 0;
        EXPECT_EQ(p.asOwner(kB, [&](tStatus2& s) { answer = p.pool.queryLine(kB, 0, tMode(mode), s); }),
            kStatusCarrierRefused);
        // The answer was set to 0 before the call, so this shows that a refused query overwrites
        // it. A caller that looks at the answer alone cannot take the refusal for a free line.
        EXPECT_EQ(answer, 0xFFFFFFFFu);
        EXPECT_EQ(p.reserve(kB, 0, tMode(mode)), kStatusCarrierRefused);
    }
    EXPECT_EQ(p.reserve(kB, 0, tMode::kExclusive), 0);  // the refusals left line 0 free
}

TEST(AnalogBusPool, ReleasingAnOwnerDropsAllItsClaimsAndNoOneElses)
{
    tOnePool p;
    // Three counted claims on one line, which a single `releaseOwner` has to drop together.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(p.reserve(kA, 0, tMode::kExclusive), 0);
    ASSERT_EQ(p.reserve(kA, 7, tMode::kSharedOneLine), 0);
    ASSERT_EQ(p.reserve(kB, 7, tMode::kSharedOneLine), 0);
    ASSERT_EQ(p.reserve(kB, 8, tMode::kExclusive), 0);
    // Tried without a session first: the claims must survive this refusal, and the next call does
    // the real release.
    EXPECT_EQ(codeOf([&](tStatus2& s) { p.pool.releaseOwner(kA, s); }), kStatusSessionNotHeld);
    EXPECT_EQ(p.asOwner(kA, [&](tStatus2& s) { p.pool.releaseOwner(kA, s); }), 0);
    EXPECT_EQ(p.query(kC, 0, tMode::kExclusive), 0u);
    EXPECT_EQ(p.query(kC, 7, tMode::kSharedTwoLines), 2u);  // B's share stays
    EXPECT_EQ(p.query(kC, 8, tMode::kExclusive), 1u);
}

TEST(AnalogBusPool, LetsOneOwnerAtATimeWorkOnTheLines)
{
    tOnePool p;
    // Carries the calls that should succeed and is checked once at the end. Expected refusals go
    // through `codeOf`, which has a status of its own, so they do not disturb it.
    tStatus2 status;
    EXPECT_EQ(codeOf([&](tStatus2& s) { p.pool.reserveLine(kA, 0, tMode::kExclusive, s); }), kStatusSessionNotHeld);
    EXPECT_EQ(p.pool.tryAcquireSession(kA, 1, status), 1u);
    // Finding the session taken by another owner is an ordinary answer of 0 without an error, so a
    // caller can try again. Asking twice as the same owner is an error, since waiting would not
    // help.
    EXPECT_EQ(p.pool.tryAcquireSession(kB, 1, status), 0u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(codeOf([&](tStatus2& s) { p.pool.tryAcquireSession(kA, 1, s); }), kStatusSessionHeldAlready);
    EXPECT_EQ(codeOf([&](tStatus2& s) { p.pool.queryLine(kB, 0, tMode::kExclusive, s); }), kStatusSessionNotHeld);
    EXPECT_EQ(codeOf([&](tStatus2& s) { p.pool.releaseSession(kB, s); }), kStatusSessionNotHeld);
    // Lines run from 0 to 19: 20 is the first one refused, and 19 is claimed below.
    EXPECT_EQ(codeOf([&](tStatus2& s) { p.pool.reserveLine(kA, 20, tMode::kExclusive, s); }), kStatusLineOutOfRange);
    EXPECT_EQ(codeOf([&](tStatus2& s) { p.pool.unreserveLine(kA, 20, s); }), kStatusLineOutOfRange);
    p.pool.reserveLine(kA, 19, tMode::kExclusive, status);
    p.pool.releaseSession(kA, status);
    EXPECT_EQ(p.pool.tryAcquireSession(kB, 1, status), 1u);
    // The claim outlives the session it was made in: A has given the session back, and its line is
    // still taken for B.
    EXPECT_EQ(p.pool.queryLine(kB, 19, tMode::kExclusive, status), 1u);
    p.pool.releaseSession(kB, status);
    EXPECT_EQ(status.getCode(), 0);
}

// X's second link meets Y's first.
TEST(AnalogBusPool, LinksMembersThatNameEachOtherAndIsUsableWhileEveryLinkIsKnown)
{
    tStatus2 status;
    tCarrierInfo x = carrier(1, 0, 1, kNone, kNone);
    tCarrierInfo y = carrier(2, 1, 0, 1, kNone);
    tAnalogBusPool pool;
    pool.addCarrier(x, status);
    EXPECT_EQ(pool.isUsable(status), 0u);  // X's second link names no carrier yet
    pool.addCarrier(y, status);
    // Adding Y changed X's record: Y names 1 on its first link, so the pool enters 2 on X's
    // second. The removal below takes that entry back.
    EXPECT_EQ(x.neighbourID2, 2u);
    EXPECT_EQ(pool.isUsable(status), 1u);

    pool.removeCarrier(y, status);
    EXPECT_EQ(x.neighbourID2, kNone);
    EXPECT_EQ(pool.isUsable(status), 0u);
    // The session does not depend on the pool being usable; reserving and querying do. That way an
    // owner can still get in to give its lines back.
    EXPECT_EQ(pool.tryAcquireSession(kA, 1, status), 1u);
    EXPECT_EQ(codeOf([&](tStatus2& s) { pool.reserveLine(kA, 0, tMode::kExclusive, s); }), kStatusPoolNotUsable);
    EXPECT_EQ(codeOf([&](tStatus2& s) { pool.queryLine(kA, 0, tMode::kExclusive, s); }), kStatusPoolNotUsable);
    pool.releaseOwner(kA, status);  // needs no usable pool
    pool.releaseSession(kA, status);
    EXPECT_EQ(status.getCode(), 0);

    // A pool that lost a carrier stays unusable, even for a removal that fails.
    tCarrierInfo z = carrier(3);
    tAnalogBusPool alone;
    alone.addCarrier(z, status);
    EXPECT_EQ(alone.isUsable(status), 1u);
    // X is no member of this pool. The refusal leaves Z in place, yet the pool goes from usable to
    // unusable.
    EXPECT_EQ(codeOf([&](tStatus2& s) { alone.removeCarrier(x, s); }), kStatusCarrierRefused);
    EXPECT_EQ(alone.isUsable(status), 0u);
    alone.removeCarrier(z, status);
    EXPECT_EQ(alone.isEmpty(status), 1u);
}

TEST(AnalogBusPool, AMemberWhoseFarLinkIsNotConnectedMakesThePoolUnusableForGood)
{
    tStatus2 status;
    tCarrierInfo x = carrier(1);  // its second link is not connected
    tCarrierInfo y = carrier(2, 1, 0, 1, kNone);
    tAnalogBusPool pool;
    pool.addCarrier(x, status);
    pool.addCarrier(y, status);
    // The neighbour is entered although X reports that link as not connected. The two records
    // contradict each other, and the pool answers with being unusable, not with refusing Y.
    EXPECT_EQ(x.neighbourID2, 2u);
    EXPECT_EQ(pool.isUsable(status), 0u);
    pool.removeCarrier(y, status);
    tCarrierInfo w = carrier(4);
    pool.addCarrier(w, status);
    // X and W have no connected link that waits for a neighbour, so their records alone would make
    // a usable pool. It still answers 0.
    EXPECT_EQ(pool.isUsable(status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(AnalogBusPool, ARefusedCarrierChangesNothing)
{
    tStatus2 status;
    tCarrierInfo x = carrier(1, 0, 1, kNone, kNone);
    tAnalogBusPool pool;
    pool.addCarrier(x, status);
    const tCarrierInfo refused[] = {
        carrier(2, 0, 0, 1, kNone),  // a neighbour on a link that is not connected
        carrier(2, 1, 0, 1, 1), carrier(1, 1, 0, 1, kNone),  // a member already
    };
    for (const tCarrierInfo& c : refused) {
        // `addCarrier` takes a record it may write to, so each try gets its own copy of the
        // constant one.
        tCarrierInfo y = c;
        EXPECT_EQ(codeOf([&](tStatus2& s) { pool.addCarrier(y, s); }), kStatusCarrierRefused);
        // Two of the refused records name X on a connected first link, so linking before all
        // checks were done would leave an entry in X.
        EXPECT_EQ(x.neighbourID2, kNone);
    }
    // Not a member: removing it is refused as well.
    tCarrierInfo y = carrier(2, 1, 0, 1, kNone);
    EXPECT_EQ(codeOf([&](tStatus2& s) { pool.removeCarrier(y, s); }), kStatusCarrierRefused);
    // The same id is accepted right after its refusals, which shows that none of them left a trace
    // of carrier 2 in the pool.
    pool.addCarrier(y, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(x.neighbourID2, 2u);
}

TEST(AnalogBusPool, RemovingTheCarrierOfTheSessionHolderFreesTheSession)
{
    tStatus2 status;
    // X names carrier 2 before that is a member, and the pool accepts this.
    tCarrierInfo x = carrier(1, 0, 1, kNone, 2);
    tCarrierInfo y = carrier(2, 1, 0, 1, kNone);
    tAnalogBusPool pool;
    pool.addCarrier(x, status);
    pool.addCarrier(y, status);
    // A comes in through carrier 2, and the pool ties the session to that id. Removing carrier 1
    // leaves the session alone; removing carrier 2 ends it, or B would get 0 for good.
    EXPECT_EQ(pool.tryAcquireSession(kA, 2, status), 1u);
    pool.removeCarrier(x, status);  // another carrier: A keeps the session
    EXPECT_EQ(pool.tryAcquireSession(kB, 1, status), 0u);
    pool.removeCarrier(y, status);
    // Both carriers are gone by now: taking the session does not require the given id to be a
    // member.
    EXPECT_EQ(pool.tryAcquireSession(kB, 1, status), 1u);
    EXPECT_EQ(status.getCode(), 0);
}

// What a merge leaves: the claims of the pool merged into, and its members.
struct tTwoPools {
    tTwoPools()
    {
        tStatus2 status;
        into.addCarrier(x, status);
        from.addCarrier(y, status);
        EXPECT_EQ(status.getCode(), 0);
    }
    // Claims the line `times` times in one session and then gives the session back, so the next
    // claim may come from another owner. A session that was not obtained shows in the final check,
    // because the reservation then fails.
    void claim(tAnalogBusPool& pool, tCarrierInfo& c, const tOwner& who, u32 line, tMode mode, int times = 1)
    {
        tStatus2 status;
        pool.tryAcquireSession(who, c.carrierID, status);
        for (int i = 0; i < times; ++i) pool.reserveLine(who, line, mode, status);
        pool.releaseSession(who, status);
        EXPECT_EQ(status.getCode(), 0);
    }
    // The answers of every line to a claim in the mode, for a stranger of the pool.
    std::vector<u32> answers(tAnalogBusPool& pool, tCarrierInfo& c, tMode mode)
    {
        // The stranger is C, which therefore must not be given claims in these pools. In exclusive
        // mode the result is 1 for a claimed line and 0 for a free one, whoever holds it and
        // however often. The pool has to be usable, or the queries fail the check.
        tStatus2 status;
        std::vector<u32> all;
        pool.tryAcquireSession(kC, c.carrierID, status);
        for (u32 line = 0; line < kAnalogBusLines; ++line) all.push_back(pool.queryLine(kC, line, mode, status));
        pool.releaseSession(kC, status);
        EXPECT_EQ(status.getCode(), 0);
        return all;
    }
    std::vector<u16> members(tAnalogBusPool& pool)
    {
        std::vector<u16> ids;
        pool.forEachCarrier([&](u16 id) {
            ids.push_back(id);
            // Returning true lets the walk go on to the next carrier.
            return true;
        });
        return ids;
    }

    // Records before pools, as in `tOnePool`: both pools refer to them until they are destroyed,
    // and after a merge `into` refers to both.
    tCarrierInfo x = carrier(1);
    tCarrierInfo y = carrier(2);
    tAnalogBusPool into, from;
};

TEST(AnalogBusPool, AMergeTakesOverTheOtherPoolsClaimsAndCarriers)
{
    nQVTest::tLeakCheck leaks;
    tTwoPools p;
    p.claim(p.from, p.y, kA, 0, tMode::kExclusive, 2);
    p.claim(p.into, p.x, kA, 1, tMode::kExclusive);
    p.claim(p.from, p.y, kA, 1, tMode::kExclusive, 2);
    p.claim(p.into, p.x, kB, 2, tMode::kSharedTwoLines, 2);
    p.claim(p.from, p.y, kB, 2, tMode::kSharedTwoLines);  // B keeps the count it has here
    p.claim(p.from, p.y, kA, 2, tMode::kSharedTwoLines);
    tStatus2 status;
    p.into.merge(p.from, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(p.members(p.into), (std::vector<u16>{1, 2}));
    EXPECT_EQ(p.from.isEmpty(status), 1u);

    // A holds line 0 twice and line 1 three times; B holds line 2 twice and A once.
    p.into.tryAcquireSession(kA, 1, status);
    for (u32 line : {0u, 0u, 1u, 1u, 1u, 2u}) p.into.unreserveLine(kA, line, status);
    p.into.releaseSession(kA, status);
    EXPECT_EQ(status.getCode(), 0);
    std::vector<u32> expected(kAnalogBusLines, 0);
    // B's share is what remains.
    expected[2] = 1;
    EXPECT_EQ(p.answers(p.into, p.x, tMode::kExclusive), expected);
    // B enters through carrier 2, which now belongs to this pool.
    EXPECT_EQ(p.into.tryAcquireSession(kB, 2, status), 1u);
    p.into.unreserveLine(kB, 2, status);
    p.into.unreserveLine(kB, 2, status);
    // The third release finds no holder at all. Had B's counts been added, it would still succeed;
    // had a share of A been left over, the code would be `kStatusClaimNotHeld`.
    EXPECT_EQ(codeOf([&](tStatus2& s) { p.into.unreserveLine(kB, 2, s); }), kStatusLineFree);
    p.into.releaseSession(kB, status);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(AnalogBusPool, AMergeOfClaimsThatCannotStandTogetherChangesNeitherPool)
{
    struct tCase {
        tMode into, from;
        // A reference, so that the trace below can tell A from B by address. A copy would have
        // another address and be printed as B.
        const tOwner& fromOwner;  // A holds the line in the pool merged into
    };
    const tCase cases[] = {
        {tMode::kExclusive, tMode::kExclusive, kB},  // two exclusive owners
        {tMode::kSharedOneLine, tMode::kExclusive, kB},
        {tMode::kExclusive, tMode::kSharedOneLine, kB},
        {tMode::kSharedOneLine, tMode::kSharedTwoLines, kB},
        // One owner, exclusive on one carrier and shared on the other, cannot hold the line both ways.
        {tMode::kSharedTwoLines, tMode::kExclusive, kA},
        {tMode::kExclusive, tMode::kSharedTwoLines, kA},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<u32>(c.into) << " " << static_cast<u32>(c.from) << " "
                                        << (&c.fromOwner == &kA ? "A" : "B"));
        tTwoPools p;
        p.claim(p.from, p.y, kB, 0, tMode::kExclusive);  // a line before the conflict
        p.claim(p.into, p.x, kA, 9, c.into);
        p.claim(p.from, p.y, c.fromOwner, 9, c.from);
        const std::vector<u32> into = p.answers(p.into, p.x, tMode::kExclusive);
        const std::vector<u32> from = p.answers(p.from, p.y, tMode::kExclusive);
        EXPECT_EQ(codeOf([&](tStatus2& s) { p.into.merge(p.from, s); }), kStatusCarrierRefused);
        EXPECT_EQ(p.answers(p.into, p.x, tMode::kExclusive), into);
        EXPECT_EQ(p.answers(p.from, p.y, tMode::kExclusive), from);
        EXPECT_EQ(p.members(p.into), (std::vector<u16>{1}));
        EXPECT_EQ(p.members(p.from), (std::vector<u16>{2}));
    }
}

// Z's links meet X and Y. X started first and knows no neighbour; Z and Y share a pool of their own.
// Merged, the pool links all three.
TEST(AnalogBusPool, AMergeRelinksTheCarriersItTakesOver)
{
    tStatus2 status;
    tCarrierInfo x = carrier(1, 0, 1, kNone, kNone);
    // Z already names X, which is no member of its pool, and does not know Y yet; adding Y fills
    // in Z's second link.
    tCarrierInfo z = carrier(3, 1, 1, 1, kNone);
    tCarrierInfo y = carrier(2, 1, 0, 3, kNone);
    tAnalogBusPool first, second;
    first.addCarrier(x, status);
    second.addCarrier(z, status);
    second.addCarrier(y, status);
    EXPECT_EQ(z.neighbourID2, 2u);
    EXPECT_EQ(first.isUsable(status), 0u);
    first.merge(second, status);
    EXPECT_EQ(status.getCode(), 0);
    // X's second link was the one gap left. The merge closes it by entering 3 there, as
    // `addCarrier` would. The pool that gave its carriers away is empty and no longer usable.
    EXPECT_EQ(first.isUsable(status), 1u);
    EXPECT_EQ(second.isUsable(status), 0u);
    EXPECT_EQ(x.neighbourID2, 3u);
}

TEST(AnalogBusPool, GivesEachPoolTheNextId)
{
    tStatus2 status;
    tAnalogBusPool first, second;
    // Compares the two ids with each other, since pools made by earlier tests have moved the
    // counter. It holds as long as no other pool is made between these two.
    EXPECT_EQ(second.getPoolID(status), first.getPoolID(status) + 1);
    EXPECT_EQ(status.getCode(), 0);
}

// A pool that cannot be made refuses everything; a carrier or a claim that cannot be stored is not
// there.
TEST(AnalogBusPool, AnAllocationThatFailsLeavesNothingHalfDone)
{
    nQVTest::tLeakCheck leaks;
    u64 points = nQVTest::sweepAllocations([](const nQVTest::tFaultPoint& point) {
        // Armed before the pool exists, so the allocations of its construction can fail too.
        point.arm();
        tAnalogBusPool pool;
        tStatus2 status;
        tCarrierInfo x = carrier(1);
        pool.addCarrier(x, status);
        u32 session = pool.tryAcquireSession(kA, 1, status);
        pool.reserveLine(kA, 4, tMode::kExclusive, status);
        // A clean status for looking at the pool afterwards, since `status` may already carry the
        // failure.
        tStatus2 after;
        // The pool itself could not be made. `isEmpty` then answers 0 together with this code, so
        // the 0 does not mean that it has members.
        if (status.getCode() == kStatusCarrierRefused) {
            EXPECT_EQ(pool.isEmpty(after), 0u);
            EXPECT_EQ(after.getCode(), kStatusCarrierRefused);
            return;
        }
        // The carrier was not stored. The later calls got the failed status, so no session was
        // taken and the first code is still there.
        if (session == 0) {
            EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
            EXPECT_EQ(pool.isEmpty(after), 1u);
            return;
        }
        EXPECT_TRUE(status.getCode() == 0 || status.getCode() == kStatusOutOfMemory) << status.getCode();
        pool.releaseSession(kA, after);
        pool.tryAcquireSession(kB, 1, after);
        EXPECT_EQ(pool.queryLine(kB, 4, tMode::kExclusive, after), status.getCode() == 0 ? 1u : 0u);
        EXPECT_EQ(after.getCode(), 0);
    });
    EXPECT_GE(points, 4u);
}

TEST(AnalogBusPool, AMergeWhoseCarriersCannotBeStoredChangesNeitherPool)
{
    nQVTest::tLeakCheck leaks;
    u64 points = nQVTest::sweepAllocations([](const nQVTest::tFaultPoint& point) {
        tTwoPools p;
        p.claim(p.from, p.y, kB, 0, tMode::kExclusive);
        const std::vector<u32> into = p.answers(p.into, p.x, tMode::kExclusive);
        // Armed after the claims and the snapshot, so the failures start with the merge and not
        // with the preparation.
        point.arm();
        tStatus2 status;
        p.into.merge(p.from, status);
        // A run in which the merge succeeds has nothing to compare; the checks below are for a
        // merge that failed.
        if (status.getCode() == 0) return;
        EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
        EXPECT_EQ(p.answers(p.into, p.x, tMode::kExclusive), into);
        EXPECT_EQ(p.members(p.into), (std::vector<u16>{1}));
        EXPECT_EQ(p.members(p.from), (std::vector<u16>{2}));
    });
    EXPECT_GE(points, 3u);  // the copy of the lines, of the claim on line 0, the list of carriers, the entry
}

}  // namespace
