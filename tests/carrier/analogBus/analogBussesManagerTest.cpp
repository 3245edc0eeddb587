// The analog-bus manager: carriers grouped into pools by the neighbours they name, pools merged
// when a carrier links two, pools deleted with their last carrier, and the session that devices of
// linked carriers wait for in turn.
#include "tests/carrier/analogBus/analogBusFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/module.h"

#include "platform/vek/timeControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using namespace nQVTest;
using tMode = tReservationMode;

// A manager of its own; declared before its carriers, so that they leave it before it goes.
struct tManager {
    i32 add(tCarrier& carrier) { return carrier.start(manager); }
    void remove(tCarrier& carrier) { carrier.stop(); }
    u32 poolOf(const tCarrier& carrier)
    {
        tStatus2 status;
        return manager.getPoolID(carrier.info.carrierID, status);
    }
    u32 usable(const tCarrier& carrier)
    {
        tStatus2 status;
        return manager.isPoolUsable(carrier.info.carrierID, status);
    }
    // One line operation by a device of the carrier, inside a session of its own.
    template <class F> i32 asDevice(const tCarrier& carrier, const tOwner& device, F&& operation)
    {
        u16 id = carrier.info.carrierID;
        tStatus2 status;
        manager.acquirePoolSession(id, device, status);
        if (status.isFatal()) return status.getCode();
        operation(id, status);
        runAlways(status, [&](tStatus2& own) { manager.releasePoolSession(id, device, own); });
        return status.getCode();
    }
    i32 reserve(const tCarrier& carrier, const tOwner& device, u32 line, tMode mode)
    {
        return asDevice(carrier, device, [&](u16 id, tStatus2& s) { manager.reserveLine(id, device, line, mode, s); });
    }
    u32 query(const tCarrier& carrier, const tOwner& device, u32 line, tMode mode)
    {
        u32 answer = 0;
        asDevice(carrier, device, [&](u16 id, tStatus2& s) { answer = manager.queryLine(id, device, line, mode, s); });
        return answer;
    }

    tAnalogBussesManager manager;
};

// Carriers in a row: X's second link meets Y's first, Y's second meets Z's first.
TEST(AnalogBussesManager, ACarrierJoinsThePoolOfTheNeighbourItNames)
{
    nQVTest::tLeakCheck leaks;
    tManager m;
    tCarrier x(1, 0, 1);  // started before Y: it does not know Y yet
    tCarrier y(2, 1, 1, 1, kNone);
    tCarrier z(3, 1, 0, 2, kNone);
    EXPECT_EQ(m.add(x), 0);
    EXPECT_EQ(m.usable(x), 0u);
    EXPECT_EQ(m.add(y), 0);
    EXPECT_EQ(x.info.neighbourID2, 2u);
    EXPECT_EQ(m.usable(x), 0u);  // Y's second link still names no carrier
    EXPECT_EQ(m.add(z), 0);
    EXPECT_EQ(y.info.neighbourID2, 3u);
    EXPECT_EQ(m.usable(y), 1u);
    EXPECT_EQ(m.poolOf(x), m.poolOf(y));
    EXPECT_EQ(m.poolOf(z), m.poolOf(y));

    tStatus2 status;
    EXPECT_EQ(m.manager.getCarrier(3, status), &z);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(AnalogBussesManager, RefusesACarrierThatIsRegisteredOrNamesOneThatIsNot)
{
    nQVTest::tLeakCheck leaks;
    tManager m;
    tCarrier x(1, 0, 1);
    ASSERT_EQ(m.add(x), 0);
    const u32 pool = m.poolOf(x);
    tCarrier again(1, 0, 0);
    tCarrier stranger(2, 1, 0, 7, kNone);  // 7 has not started
    tCarrier unlinked(2, 0, 0, 1, kNone);  // names X on a link that is not connected
    for (tCarrier* refused : {&again, &stranger, &unlinked}) {
        EXPECT_EQ(m.add(*refused), kStatusCarrierRefused);
        EXPECT_EQ(x.info.neighbourID2, kNone);
    }
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.getCarrier(2, s); }), kStatusCarrierRefused);
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.getPoolID(2, s); }), kStatusCarrierRefused);
    EXPECT_EQ(m.poolOf(x), pool);
    tStatus2 status;
    EXPECT_EQ(m.manager.getCarrier(1, status), &x);
}

// X and Y start apart, each with its link towards Z connected and Z not started: their pools are not
// usable. Z then links them.
struct tTwoPoolsAndALink : tManager {
    tTwoPoolsAndALink()
    {
        EXPECT_EQ(add(x), 0);
        EXPECT_EQ(add(y), 0);
        EXPECT_NE(poolOf(x), poolOf(y));
    }
    // A claim in the pool of X or Y, made while a carrier on its far side makes the pool usable;
    // that carrier then leaves, and the claim stays.
    void claim(tCarrier& end, const tOwner& device, u32 line, tMode mode)
    {
        const u16 id = end.info.carrierID;
        tCarrier helper = end.info.linkValue2 == 1 ? tCarrier(9, 1, 0, id, kNone) : tCarrier(9, 0, 1, kNone, id);
        EXPECT_EQ(add(helper), 0);
        EXPECT_EQ(reserve(helper, device, line, mode), 0);
        remove(helper);
    }
    tCarrier x{1, 0, 1};
    tCarrier y{2, 1, 0};
    tCarrier z{3, 1, 1, 1, 2};
};

TEST(AnalogBussesManager, ACarrierThatLinksTwoPoolsMergesThem)
{
    nQVTest::tLeakCheck leaks;
    tTwoPoolsAndALink m;
    const u32 kept = m.poolOf(m.x), absorbed = m.poolOf(m.y);
    m.claim(m.x, kA, 4, tMode::kExclusive);
    m.claim(m.y, kB, 6, tMode::kSharedOneLine);
    EXPECT_EQ(m.add(m.z), 0);
    for (const tCarrier* c : {&m.x, &m.y, &m.z}) EXPECT_EQ(m.poolOf(*c), kept);
    EXPECT_NE(kept, absorbed);
    EXPECT_EQ(m.usable(m.z), 1u);
    EXPECT_EQ(m.x.info.neighbourID2, 3u);
    EXPECT_EQ(m.y.info.neighbourID1, 3u);

    // Both claims hold across the merged pool, for a device of any of its carriers.
    EXPECT_EQ(m.reserve(m.z, kC, 4, tMode::kExclusive), kStatusLineExclusive);
    EXPECT_EQ(m.query(m.x, kC, 6, tMode::kSharedTwoLines), 2u);
    EXPECT_EQ(m.query(m.z, kB, 6, tMode::kSharedOneLine), 0u);
}

TEST(AnalogBussesManager, ACarrierThatLinksConflictingPoolsIsRefusedAndChangesNothing)
{
    nQVTest::tLeakCheck leaks;
    tTwoPoolsAndALink m;
    const u32 first = m.poolOf(m.x), second = m.poolOf(m.y);
    m.claim(m.x, kA, 0, tMode::kExclusive);
    m.claim(m.y, kB, 0, tMode::kExclusive);
    m.claim(m.y, kB, 1, tMode::kExclusive);  // a line that could have been merged
    EXPECT_EQ(m.add(m.z), kStatusCarrierRefused);
    EXPECT_EQ(m.poolOf(m.x), first);
    EXPECT_EQ(m.poolOf(m.y), second);
    EXPECT_EQ(m.x.info.neighbourID2, kNone);
    EXPECT_EQ(m.y.info.neighbourID1, kNone);
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.getCarrier(3, s); }), kStatusCarrierRefused);
    // Linked again from Y's side, X's pool shows that it never took over line 1.
    tCarrier w(4, 1, 0, 1, kNone);
    ASSERT_EQ(m.add(w), 0);
    EXPECT_EQ(m.query(w, kC, 0, tMode::kExclusive), 1u);
    EXPECT_EQ(m.query(w, kC, 1, tMode::kExclusive), 0u);
}

TEST(AnalogBussesManager, ARemovedCarrierLeavesItsPoolUnusableAndTheLastOneDeletesIt)
{
    nQVTest::tLeakCheck leaks;
    tManager m;
    tCarrier x(1, 0, 1);
    tCarrier y(2, 1, 0, 1, kNone);
    ASSERT_EQ(m.add(x), 0);
    ASSERT_EQ(m.add(y), 0);
    ASSERT_EQ(m.reserve(y, kB, 2, tMode::kExclusive), 0);
    m.remove(y);
    EXPECT_EQ(x.info.neighbourID2, kNone);
    EXPECT_EQ(m.usable(x), 0u);
    EXPECT_EQ(m.reserve(x, kA, 3, tMode::kExclusive), kStatusPoolNotUsable);
    // The lines are still held: a device gives them back without a usable pool.
    EXPECT_EQ(m.asDevice(x, kB, [&](u16 id, tStatus2& s) { m.manager.releaseOwner(id, kB, s); }), 0);

    tCarrier stranger(9, 0, 0);
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.removeCarrier(stranger, s); }), 0);
    m.remove(x);
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.getPoolID(1, s); }), kStatusCarrierRefused);
}

TEST(AnalogBussesManager, RevalidatingChecksTheLinksOfEveryCarrierInsideTheSession)
{
    tManager m;
    std::vector<u16> checks;
    // Ids 194 and 1 share bucket 1 of 193, where 194 comes first: it was added last.
    tCarrier x(1, 0, 1), y(194, 1, 1, 1, kNone), z(3, 1, 0, 194, kNone);
    for (tCarrier* c : {&x, &y, &z}) {
        c->checks = &checks;
        ASSERT_EQ(m.add(*c), 0);
    }
    tStatus2 status;
    m.manager.revalidate(3, kA, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(checks, (std::vector<u16>{194, 1, 3}));

    checks.clear();
    x.linkCheckCode = -201405;
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.revalidate(1, kA, s); }), -201405);
    EXPECT_EQ(checks, (std::vector<u16>{194, 1}));

    checks.clear();
    m.remove(z);
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.revalidate(1, kA, s); }), kStatusPoolNotUsable);
    EXPECT_TRUE(checks.empty());
    // Each revalidation gave the session back.
    EXPECT_EQ(m.asDevice(y, kB, [](u16, tStatus2&) {}), 0);
}

TEST(AnalogBussesManager, ListsTheGUIDsOfTheCarriersThatShareAPool)
{
    nQVTest::tLeakCheck leaks;
    tManager m;
    tCarrier x(1, 0, 1), y(194, 1, 1, 1, kNone), z(3, 1, 0, 194, kNone), alone(4, 0, 0);
    for (tCarrier* c : {&x, &y, &z}) {
        tStatus2 status;
        c->info.setGUID(tGUID(owner(static_cast<u8>(c->info.carrierID))), status);
        ASSERT_EQ(status.getCode(), 0);
        ASSERT_EQ(m.add(*c), 0);
    }
    ASSERT_EQ(m.add(alone), 0);
    tGUIDVector guids;
    tStatus2 status;
    guids.elements().pushBack(tGUID(owner(9)));  // emptied first
    m.manager.getPoolCarriers(3, guids, status);
    EXPECT_EQ(status.getCode(), 0);
    std::vector<tOwner> listed;
    for (const tGUID& guid : guids.elements()) listed.push_back(guid.get());
    EXPECT_EQ(listed, (std::vector<tOwner>{owner(194), owner(1), owner(3)}));

    m.manager.getPoolCarriers(4, guids, status);
    ASSERT_EQ(guids.elements().size(), 1u);
    EXPECT_TRUE(guids.elements()[0].isNull());  // a carrier without GUID
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.getPoolCarriers(5, guids, s); }), kStatusCarrierRefused);
    EXPECT_TRUE(guids.elements().empty());
}

TEST(AnalogBussesManager, DevicesOfLinkedCarriersTakeTheSessionInTurn)
{
    nQVTest::tLeakCheck leaks;
    tManager m;
    tCarrier x(1, 0, 1), y(2, 1, 0, 1, kNone);
    ASSERT_EQ(m.add(x), 0);
    ASSERT_EQ(m.add(y), 0);
    tStatus2 status;
    m.manager.acquirePoolSession(1, kA, status);
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.acquirePoolSession(1, kA, s); }), kStatusSessionHeldAlready);
    EXPECT_EQ(
        codeOf([&](tStatus2& s) { m.manager.reserveLine(2, kB, 0, tMode::kExclusive, s); }), kStatusSessionNotHeld);

    std::atomic<bool> taken{false};
    const u64 yields = nQVVEK100::nTest::yieldCount();
    std::thread other([&] {
        tStatus2 own;
        m.manager.acquirePoolSession(2, kB, own);
        taken = own.getCode() == 0;
    });
    while (nQVVEK100::nTest::yieldCount() < yields + 10) std::this_thread::yield();
    EXPECT_FALSE(taken);
    // A carrier that joins meanwhile waits for the waiting device; the holder still gets through.
    tCarrier z(3, 0, 0);
    std::thread joiner([&] { EXPECT_EQ(m.add(z), 0); });
    m.manager.reserveLine(1, kA, 0, tMode::kExclusive, status);
    m.manager.releasePoolSession(1, kA, status);
    EXPECT_EQ(status.getCode(), 0);
    other.join();
    joiner.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(m.manager.queryLine(2, kB, 0, tMode::kExclusive, status), 1u);
    m.manager.releasePoolSession(2, kB, status);
    EXPECT_EQ(status.getCode(), 0);
}

// Without the session dropped, the devices of the carriers left would wait for ever.
TEST(AnalogBussesManager, RemovingTheCarrierOfTheSessionHolderLetsTheOthersIn)
{
    nQVTest::tLeakCheck leaks;
    tManager m;
    tCarrier x(1, 0, 1), y(2, 1, 0, 1, kNone);
    ASSERT_EQ(m.add(x), 0);
    ASSERT_EQ(m.add(y), 0);
    tStatus2 status;
    m.manager.acquirePoolSession(2, kB, status);
    m.remove(y);
    m.manager.acquirePoolSession(1, kA, status);
    m.manager.releasePoolSession(1, kA, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.releasePoolSession(2, kB, s); }), kStatusCarrierRefused);
}

// Whatever allocation fails, a carrier that is not added leaves the manager as it was.
TEST(AnalogBussesManager, ACarrierThatCannotBeStoredChangesNothing)
{
    nQVTest::tLeakCheck leaks;
    for (int variant = 0; variant < 3; ++variant) {
        u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
            tTwoPoolsAndALink m;
            m.claim(m.x, kB, 1, tMode::kExclusive);
            // A new pool, a join, a merge.
            tCarrier joining = variant == 0 ? tCarrier(3, 0, 0) : variant == 1 ? tCarrier(3, 1, 0, 1, kNone) : m.z;
            const u32 x = m.poolOf(m.x), y = m.poolOf(m.y);
            point.arm();
            i32 code = m.add(joining);
            if (code == 0) return;
            // A new pool that could not be made refuses the carrier.
            EXPECT_TRUE(code == kStatusOutOfMemory || code == kStatusCarrierRefused) << code;
            EXPECT_EQ(codeOf([&](tStatus2& s) { m.manager.getCarrier(3, s); }), kStatusCarrierRefused);
            EXPECT_EQ(m.poolOf(m.x), x);
            EXPECT_EQ(m.poolOf(m.y), y);
            EXPECT_EQ(m.x.info.neighbourID2, kNone);
            EXPECT_EQ(m.y.info.neighbourID1, kNone);
            EXPECT_EQ(m.usable(m.x), 0u);
        });
        EXPECT_GE(points, 2u) << variant;
    }
}

TEST(AnalogBussesManager, OneLivesFromLoadToUnload)
{
    EXPECT_NE(analogBussesManager(), nullptr);
    {
        nQVTest::tModuleUnloaded unloaded;
        EXPECT_EQ(analogBussesManager(), nullptr);
    }
    EXPECT_NE(analogBussesManager(), nullptr);
}

}  // namespace
