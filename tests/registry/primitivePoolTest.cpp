/*
 * Checks the pool that lends kernel objects to one borrower at a time, each entry being found by
 * its owner's GUID. An entry goes in through add, is lent by get, comes back through release and
 * is deleted with its object by remove. The helpers make GUIDs from numbers, record deletions and
 * stand in for a borrower that gives its object back when told of the removal. The pool does not
 * delete remaining entries when it is destroyed, so tests have to remove what they add.
 */
#include "registry/tPrimitivePool.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace nQVKOR100;

struct tPrimitive : nQVVEK100::tKernelObject {
    explicit tPrimitive(std::vector<const tPrimitive*>* deleted = nullptr) : deleted_(deleted) { }
    // Records only its address, which the tests compare and do not dereference. The list has to
    // outlive the object.
    virtual ~tPrimitive()
    {
        if (deleted_ != nullptr) deleted_->push_back(this);
    }
    std::vector<const tPrimitive*>* deleted_;
};

using tPool = tPrimitivePool<tPrimitive>;
using tEntry = tPrimitivePoolEntry<tPrimitive>;

tGUID guidOf(u32 n)
{
    // Only the low 16 bits of the number are used, so owners are distinct up to 65535. The highest
    // one here, 3009 or 0x0BC1, gives the bytes C1, 0B, zeros and C1 again.
    return tGUID(std::array<u8, 16>{u8(n), u8(n >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(n)});
}

// Adds an entry of the owner holding `primitive`; the slot it went to.
u32 add(tPool& pool, u32 owner, tPrimitive* primitive = nullptr)
{
    tStatus2 status;
    pool.add(new tEntry(guidOf(owner), primitive, status), status);
    EXPECT_EQ(status.getCode(), 0);
    // The search returns the owner's lowest entry, so the result is the new slot only if the owner
    // had no entry before.
    return pool.find(guidOf(owner), status);
}

// A borrower's runtime facade that gives the object back when told of its removal.
struct tHolder : nQVFENRA100::iRuntimeFacade {
    void primitiveRemoved(tStatus2&) noexcept override
    {
        ++notices;
        // Has to be read before the release below, as it tells whether the object still existed
        // when the notice came.
        stillAlive = deleted.empty();
        // The notice uses a status of its own, so the release runs whatever the caller's status
        // holds.
        tStatus2 own;
        pool->release(owner, primitive, own);
    }
    tPool* pool = nullptr;
    tGUID owner;
    tPrimitive* primitive = nullptr;
    std::vector<const tPrimitive*> deleted;
    int notices = 0;
    bool stillAlive = false;
};

TEST(PrimitivePool, GrowsInStepsOfTenAndFillsFreedSlotsFirst)
{
    nQVTest::tLeakCheck leaks;
    tPool pool;
    for (u8 owner = 0; owner < 10; ++owner) EXPECT_EQ(add(pool, owner), owner);
    EXPECT_EQ(pool.capacity(), 10u);
    // Slots 0 to 9 are full, so the eleventh entry makes the table grow from 10 to 20 and goes to
    // slot 10.
    EXPECT_EQ(add(pool, 10), 10u);
    EXPECT_EQ(pool.capacity(), 20u);

    // Slots 11 to 19 are free as well, yet the next add has to choose the freed slot 3.
    pool.remove(guidOf(3));
    EXPECT_EQ(add(pool, 20), 3u);
    // Slot 4 is taken, so the next add scans from slot 0 before it grows.
    EXPECT_EQ(add(pool, 21), 11u);
    for (u8 owner : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 20, 21}) pool.remove(guidOf(owner));
}

TEST(PrimitivePool, FindsTheLowestEntryOfAnOwner)
{
    nQVTest::tLeakCheck leaks;
    std::vector<const tPrimitive*> deleted;
    tPool pool;
    auto* first = new tPrimitive(&deleted);
    auto* second = new tPrimitive(&deleted);
    add(pool, 1, first);
    add(pool, 1, second);
    tStatus2 status;
    // A borrower without a facade is allowed; there is then nobody to tell of a removal.
    EXPECT_EQ(pool.get(guidOf(1), nullptr, status), first);
    pool.release(guidOf(1), first, status);
    EXPECT_EQ(status.getCode(), 0);

    pool.remove(guidOf(1));
    EXPECT_EQ(deleted, (std::vector<const tPrimitive*>{first}));
    // The second entry keeps slot 1: a removal leaves a gap and does not move later entries down.
    EXPECT_EQ(pool.find(guidOf(1), status), 1u);
    pool.remove(guidOf(1));
    EXPECT_EQ(deleted.size(), 2u);

    // Removing what is not there does nothing, again and again.
    pool.remove(guidOf(1));
    pool.remove(guidOf(9));
}

TEST(PrimitivePool, LendsAnEntryToOneBorrowerAtATime)
{
    nQVTest::tLeakCheck leaks;
    tPool pool;
    auto* primitive = new tPrimitive;
    add(pool, 1, primitive);
    tHolder holder;
    tStatus2 status;
    EXPECT_EQ(pool.get(guidOf(1), &holder, status), primitive);

    // Once the entry is lent, an anonymous borrower is refused and so is the holder itself, so a
    // loan cannot be nested.
    for (nQVFENRA100::iRuntimeFacade* other :
        {static_cast<nQVFENRA100::iRuntimeFacade*>(nullptr), static_cast<nQVFENRA100::iRuntimeFacade*>(&holder)}) {
        tStatus2 refused;
        EXPECT_EQ(pool.get(guidOf(1), other, refused), nullptr);
        EXPECT_EQ(refused.getCode(), -200022);
        const auto* description = refused.getDescription();
        ASSERT_NE(description, nullptr);
        ASSERT_EQ(description->itemCount(), 1u);
        EXPECT_EQ(description->usageAt(0), 1u);
        EXPECT_EQ(nQVULM100::brokerCast<nQVTESK100::tGUIDReportable>(&description->itemAt(0))->guid(), guidOf(1));
    }
    const tEntry* entry = pool.entryAt(0);
    EXPECT_TRUE(entry->isTaken());
    EXPECT_EQ(entry->holder(), &holder);

    pool.release(guidOf(1), primitive, status);
    EXPECT_FALSE(entry->isTaken());
    EXPECT_EQ(entry->holder(), nullptr);
    pool.remove(guidOf(1));
}

TEST(PrimitivePool, ReleasesOnlyWhatItLent)
{
    nQVTest::tLeakCheck leaks;
    tPool pool;
    auto* primitive = new tPrimitive;
    add(pool, 1, primitive);
    tStatus2 status;
    pool.release(guidOf(1), nullptr, status);
    pool.release(guidOf(1), primitive, status);  // not taken: nothing happens
    EXPECT_EQ(status.getCode(), 0);

    pool.get(guidOf(1), nullptr, status);
    tPrimitive other;
    // The owner is right but the object is not the one lent, so the release fails and the loan
    // stands.
    pool.release(guidOf(1), &other, status);
    EXPECT_EQ(status.getCode(), -223112);
    EXPECT_TRUE(pool.entryAt(0)->isTaken());

    // A fresh status is needed, as the other one still holds the error from the wrong object.
    tStatus2 unknown;
    pool.release(guidOf(2), primitive, unknown);
    EXPECT_EQ(unknown.getCode(), -223106);
    pool.remove(guidOf(1));
}

TEST(PrimitivePool, AnEntryWithoutAnObjectStaysTakenOnceBorrowed)
{
    nQVTest::tLeakCheck leaks;
    tPool pool;
    add(pool, 1);
    tStatus2 status;
    // Null with a status of 0 is a successful loan of an entry that has no object, so callers have
    // to look at the status. Releasing null does nothing, which is why the second get finds the
    // entry still taken.
    EXPECT_EQ(pool.get(guidOf(1), nullptr, status), nullptr);
    EXPECT_EQ(status.getCode(), 0);
    pool.release(guidOf(1), nullptr, status);
    EXPECT_EQ(pool.get(guidOf(1), nullptr, status), nullptr);
    EXPECT_EQ(status.getCode(), -200022);
    pool.remove(guidOf(1));
}

TEST(PrimitivePool, TellsTheHolderBeforeItDeletesATakenObject)
{
    nQVTest::tLeakCheck leaks;
    tPool pool;
    tHolder holder;
    holder.pool = &pool;
    holder.owner = guidOf(1);
    // The deletion is recorded in the holder's own list, so the holder has to outlive the object.
    holder.primitive = new tPrimitive(&holder.deleted);
    add(pool, 1, holder.primitive);
    tStatus2 status;
    pool.get(guidOf(1), &holder, status);
    // The notice gives the object back through the registry: no lock may be held then.
    pool.remove(guidOf(1));
    EXPECT_EQ(holder.notices, 1);
    EXPECT_TRUE(holder.stillAlive);
    // The object is deleted exactly once, even though the holder released it during the removal.
    EXPECT_EQ(holder.deleted.size(), 1u);

    // A free entry tells nobody.
    tHolder idle;
    add(pool, 2, new tPrimitive(&idle.deleted));
    pool.get(guidOf(2), &idle, status);
    // peek returns the object while it is lent, where another get would be refused.
    pool.release(guidOf(2), pool.peek(guidOf(2)), status);
    pool.remove(guidOf(2));
    EXPECT_EQ(idle.notices, 0);
    EXPECT_EQ(idle.deleted.size(), 1u);
}

TEST(PrimitivePool, ReportsAMissingOwnerWithItsGUID)
{
    nQVTest::tLeakCheck leaks;
    tPool pool;
    add(pool, 1);
    tStatus2 status;
    // An owner that is not found gives the capacity, one past the last slot, so the result must
    // not be used as an index unchecked.
    EXPECT_EQ(pool.find(guidOf(2), status), pool.capacity());
    EXPECT_EQ(status.getCode(), -223106);
    EXPECT_EQ(
        nQVULM100::brokerCast<nQVTESK100::tGUIDReportable>(&status.getDescription()->itemAt(0))->guid(), guidOf(2));
    // Owner 1 exists and is free, but with an error held nothing is lent.
    EXPECT_EQ(pool.get(guidOf(1), nullptr, status), nullptr);  // the earlier error stays
    EXPECT_EQ(status.getCode(), -223106);
    EXPECT_EQ(pool.peek(guidOf(2)), nullptr);
    pool.remove(guidOf(1));
}

TEST(PrimitivePool, ReportsWhatCouldNotBeAllocated)
{
    nQVTest::tLeakCheck leaks;
    {
        // Without its lock the registry takes nothing.
        nQVVEK100::nTest::failAllocation(1);
        tPool lockless;
        // Switched off before the entry is made, since the entry's constructor allocates too and
        // would otherwise fail in place of the pool.
        nQVVEK100::nTest::failAllocation(0);
        tStatus2 status;
        // A refused entry stays with the caller, so it can live on the stack; the pool must
        // neither keep nor delete it.
        tEntry entry(guidOf(1), nullptr, status);
        lockless.add(&entry, status);
        EXPECT_EQ(status.getCode(), -223118);
        EXPECT_EQ(lockless.capacity(), 0u);
    }
    tPool pool;
    // Ten entries fill the table, so the next add has to allocate a larger one, and that is the
    // allocation made to fail.
    for (u8 owner = 0; owner < 10; ++owner) add(pool, owner);
    {
        tStatus2 status;
        tEntry entry(guidOf(10), nullptr, status);
        nQVVEK100::nTest::failAllocation(1);
        pool.add(&entry, status);
        nQVVEK100::nTest::failAllocation(0);
        EXPECT_EQ(status.getCode(), -50352);
        // The old table stays in use after the failed growth, and its ten entries are removed from
        // it at the end.
        EXPECT_EQ(pool.capacity(), 10u);
    }
    {
        tStatus2 status;
        nQVVEK100::nTest::failAllocation(1);
        tEntry entry(guidOf(11), nullptr, status);
        nQVVEK100::nTest::failAllocation(0);
        EXPECT_EQ(status.getCode(), -50352);
    }
    for (u8 owner = 0; owner < 10; ++owner) pool.remove(guidOf(owner));
}

TEST(PrimitivePool, LeavesItsEntriesWhenItGoes)
{
    nQVTest::tLeakCheck leaks;
    std::vector<const tPrimitive*> deleted;
    const tEntry* left = nullptr;
    {
        // The scope ends the pool while an entry is still in it. The pointer taken from entryAt is
        // then the only way left to delete the entry, and its object along with it.
        tPool pool;
        add(pool, 1, new tPrimitive(&deleted));
        left = pool.entryAt(0);
    }
    EXPECT_TRUE(deleted.empty());
    delete left;
    EXPECT_EQ(deleted.size(), 1u);
}

TEST(PrimitivePool, LooksUpSafelyWhileAnotherDeviceGrowsTheTable)
{
    nQVTest::tLeakCheck leaks;
    tPool pool;
    auto* primitive = new tPrimitive;
    add(pool, 1, primitive);
    // Atomic because one thread sets it while the other polls it; it is set only after the last
    // add.
    std::atomic<bool> done{false};
    // Every tenth add replaces the table.
    constexpr u32 kOthers = 3000;
    std::thread other([&] {
        // These owners start at 10 and never match owner 1. With the first entry there are 3001 in
        // all, which need a capacity of 3010, so the table is replaced 300 times while the loop
        // below borrows.
        for (u32 owner = 10; owner < 10 + kOthers; ++owner) add(pool, owner);
        done = true;
    });
    u64 borrows = 0;
    while (!done) {
        tStatus2 status;
        tPrimitive* borrowed = pool.get(guidOf(1), nullptr, status);
        // A lookup in a table that had just been replaced would show here as a wrong object or
        // below as a failed release.
        EXPECT_EQ(borrowed, primitive);
        pool.release(guidOf(1), borrowed, status);
        EXPECT_EQ(status.getCode(), 0);
        ++borrows;
    }
    // The other thread has to finish before the removals, which then run on one thread.
    other.join();
    // Without at least one borrow during the growth the test would have shown nothing.
    EXPECT_GT(borrows, 0u);
    pool.remove(guidOf(1));
    for (u32 owner = 10; owner < 10 + kOthers; ++owner) pool.remove(guidOf(owner));
}

}  // namespace
