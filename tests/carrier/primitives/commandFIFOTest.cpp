// A command-FIFO thread on the carrier model: the words it builds, what they cost, how they reach
// the FIFO and move relays, starting and stopping the thread, and slots that fail to attach.
#include "platform/vek/allocatorControl.h"
#include "tests/carrier/primitives/carrierRig.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using nQVTest::putCard;
using nQVTest::tCarrierRig;

// Drives command-FIFO threads on the carrier model and checks both the words they produce and the
// effect on the modelled relays, routing and registers. Slots have to be attached before relay
// words can be made, since a card number is a position in the attached list. Words written to a
// stopped thread wait in its queue and take effect once it runs. Later tests make a slot or thread
// report busy or stuck to see what state a failure leaves, and the last ones exercise the pool
// that lends the threads out.
constexpr u32 kThread = 2;
// 0x1000 + 0x80 * 2 = 0x1100, where the tests raise thread 2's busy bit 21 and its status flag,
// bit 22.
constexpr u32 kControl = 0x1000 + 0x80 * kThread;

// Runs one operation with a fresh status, so an expected refusal does not stay in rig.status,
// which the tests check for 0 at their end.
template <class F> i32 codeOf(F&& operation)
{
    tStatus2 status;
    operation(status);
    return status.getCode();
}

tWordList wordsOf(std::initializer_list<u32> values)
{
    tWordList words;
    for (u32 value : values) words.pushBack(value);
    return words;
}

// Cards in slots 3 and 5, activated with their card times (close 300, open 100) and attached to one
// thread in that order.
class CommandFIFO : public ::testing::Test {
protected:
    CommandFIFO()
    {
        // The cards must be in the flash before the start, which identifies and activates what it
        // finds there.
        putCard(rig.model(), 3);
        putCard(rig.model(), 5);
        rig.start();
        for (u32 slot : {3u, 5u}) {
            rig.slot(slot).applyCardTimes(rig.status);
            // The order of this list numbers the cards: card 1 is slot 3 and card 2 is slot 5.
            slots.pushBack(&rig.slot(slot));
        }
        fifo().attachSlots(slots, rig.status);
        EXPECT_EQ(rig.status.getCode(), 0);
    }
    tCommandFIFOPrimitive& fifo() { return rig.fifos[kThread]; }

    tCarrierRig rig;
    tSlotList slots;
};

TEST_F(CommandFIFO, WordsAreBuiltAsTheThreadReadsThem)
{
    // The slot less one sits from bit 20, the bank from bit 8, and the last four arguments take
    // two bits each, the first lowest. Here slot 3 gives 0x200000, bank 2 gives 0x200, and 1, 3,
    // 3, 3 give 0xFD. In a pair 1 closes a relay, 2 opens it, 0 releases it and 3 leaves it alone.
    EXPECT_EQ(fifo().makeRelayCommand(1, 2, 1, 3, 3, 3, rig.status), 0x042002FDu) << "card 1 is slot 3";
    EXPECT_EQ(fifo().makeRelayCommand(2, 3, 2, 0, 3, 1, rig.status), 0x04400372u);
    // Delays are counted in tenths in the low 24 bits: 50 becomes 500, or 0x1F4. The largest that
    // fits is 1677721, giving 16777210, or 0xFFFFFA.
    EXPECT_EQ(fifo().makeDelayCommand(50, rig.status), 0x100001F4u);
    EXPECT_EQ(fifo().makeDelayCommand(1677721, rig.status), 0x10FFFFFAu);
    EXPECT_EQ(rig.status.getCode(), 0);

    struct tCase {
        u32 card, bank;
        i32 code;
    };
    // Card numbers start at 1 and two cards are attached, so 0 and 3 both miss; banks run from 0
    // to 3.
    for (const tCase& c :
        {tCase{0, 0, kStatusNoSuchCard}, tCase{3, 0, kStatusNoSuchCard}, tCase{1, 4, kStatusBankOutOfRange}}) {
        tStatus2 own;
        // A refused relay command gives all ones in place of a word, unlike a refused delay, which
        // still gives its word.
        EXPECT_EQ(fifo().makeRelayCommand(c.card, c.bank, 1, 3, 3, 3, own), 0xFFFFFFFFu);
        EXPECT_EQ(own.getCode(), c.code) << c.card << " " << c.bank;
    }
    // Too long: refused, the word still given. Tenths are counted in 64 bits, so none wraps.
    for (auto [time, word] : {std::pair{1677722u, 0x11000004u}, std::pair{0x1999999Au, 0x10000004u}}) {
        tStatus2 own;
        EXPECT_EQ(fifo().makeDelayCommand(time, own), word);
        EXPECT_EQ(own.getCode(), kStatusCarrierRefused) << time;
    }
}

TEST_F(CommandFIFO, TheTimeOfAWordList)
{
    struct tCase {
        std::initializer_list<u32> words;
        u64 time;
        // What the relays moved so far still need to settle, charged by a later 0x0C000000 word.
        u64 pending;
        i32 code = 0;
    };
    const tCase cases[] = {
        {{0x042000FD, 0x0C000000}, 2 + 300, 0},
        {{0x042000FD}, 2, 300},
        {{0x042000F9}, 2, 300},  // close and open: the longer
        {{0x042000FC}, 2, 100},  // a release
        {{0x042000FF}, 2, 0, kStatusIdleRelayWord},
        {{0x100001F4, 0x08000000}, 50, 0},
    };
    for (const tCase& c : cases) {
        // The pending time is kept in the primitive between calls, so each case needs one that has
        // seen no words.
        tCommandFIFOPrimitive fresh;
        fresh.configure(kThread, rig.threadMaps[kThread].get(), rig.base.get(), 0, rig.status);
        tStatus2 own;
        u64 time = 0;
        // With close 300 and open 100, a relay word itself costs 2 and leaves 300 or 100 pending;
        // the settle marker then adds that, so the first case comes to 2 + 300 = 302.
        for (u32 word : c.words) time += fresh.getWordTime(300, 100, &word, own);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(fresh.pendingRelayTime(), c.pending);
        EXPECT_EQ(own.getCode(), c.code);
    }
}

TEST_F(CommandFIFO, ARunningThreadMovesTheRelaysOfItsSlots)
{
    fifo().start(rig.status);
    ASSERT_TRUE(rig.model().threadRunning(kThread));
    u64 time = 0;
    // The pairs 1, 3, 3, 1 close relays 0 and 3 in bank 1 of card 2, which is slot 5. The marker
    // makes the total 2 + 300.
    fifo().writeCommands(
        wordsOf({fifo().makeRelayCommand(2, 1, 1, 3, 3, 1, rig.status), 0x0C000000}), &time, rig.status);
    EXPECT_EQ(rig.status.getCode(), 0);
    EXPECT_EQ(time, 302u);
    EXPECT_TRUE(rig.model().relayClosed(5, 1, 0));
    EXPECT_TRUE(rig.model().relayClosed(5, 1, 3));
    EXPECT_FALSE(rig.model().relayClosed(3, 1, 0));
    EXPECT_EQ(rig.model().ramWord(5, 4), 1u) << "the close was counted";
    EXPECT_EQ(fifo().isEmpty(rig.status), 1u);

    // A settle marker alone is charged what the words before it left pending.
    time = 0;
    fifo().writeCommands(wordsOf({0x04400102}), &time, rig.status);
    fifo().writeCommands(wordsOf({0x0C000000}), &time, rig.status);
    EXPECT_EQ(time, 2u + 100u);
    EXPECT_FALSE(rig.model().relayClosed(5, 1, 0));

    fifo().stop(rig.status);
    EXPECT_FALSE(rig.model().threadRunning(kThread));
    EXPECT_EQ(rig.status.getCode(), 0);
}

TEST_F(CommandFIFO, AStoppedThreadKeepsItsWordsAndAFullFIFOTimesOut)
{
    u64 time = 0;
    // The thread is not running yet, so the word stays queued and the relay closes at the start.
    fifo().writeCommands(wordsOf({0x042000FD}), &time, rig.status);
    EXPECT_FALSE(rig.model().relayClosed(3, 0, 0));
    fifo().start(rig.status);
    EXPECT_TRUE(rig.model().relayClosed(3, 0, 0));
    fifo().stop(rig.status);

    tWordList many;
    // The stopped thread drains nothing: 512 words fill the queue and the other 88 find no space
    // before the timeout.
    for (u32 i = 0; i < 600; ++i) many.pushBack(0x08000000);
    tStatus2 own;
    fifo().writeCommands(many, &time, own);
    EXPECT_EQ(own.getCode(), kStatusThreadTimeout) << "the second batch waits for space";
    EXPECT_EQ(rig.model().queuedWords(kThread).size(), 512u);
    EXPECT_EQ(fifo().isEmpty(rig.status), 0u);
}

TEST_F(CommandFIFO, StartAndStopAreRefusedInTheWrongStateWithoutAWrite)
{
    // Attaching the slots has written registers already; the log is cleared so that the refused
    // stop can be shown to write nothing.
    rig.model().clearLog();
    EXPECT_EQ(codeOf([&](tStatus2& s) { fifo().stop(s); }), kStatusCarrierRefused);
    EXPECT_TRUE(rig.model().writes().empty());
    fifo().start(rig.status);
    u64 writes = rig.model().writes().size();
    EXPECT_EQ(codeOf([&](tStatus2& s) { fifo().start(s); }), kStatusThreadNotStarted);
    EXPECT_EQ(rig.model().writes().size(), writes);

    // A thread that does not leave the running state and one that stays busy are told apart by
    // their codes.
    rig.model().setThreadStuck(kThread, true);
    EXPECT_EQ(codeOf([&](tStatus2& s) { fifo().stop(s); }), kStatusThreadNotStopped);
    rig.model().setThreadStuck(kThread, false);
    rig.model().setStatus(kControl, 1u << 21);  // busy
    EXPECT_EQ(codeOf([&](tStatus2& s) { fifo().stop(s); }), kStatusThreadTimeout);
    rig.model().setStatus(kControl, 0);
    // Two failed stops must not leave the primitive confused: it can still be stopped, started and
    // stopped again.
    fifo().stopIfRunning(rig.status);
    fifo().start(rig.status);
    fifo().stopIfRunning(rig.status);
    EXPECT_FALSE(rig.model().threadRunning(kThread)) << "a thread goes back to the pool stopped";
    EXPECT_EQ(rig.status.getCode(), 0);

    // A start the thread does not follow gives the same code as starting one that already runs.
    rig.model().setThreadStuck(kThread, true);
    EXPECT_EQ(codeOf([&](tStatus2& s) { fifo().start(s); }), kStatusThreadNotStarted);
}

TEST_F(CommandFIFO, DetachingRoutesEverySlotAwayAndAllowsAnotherConfiguration)
{
    // A primitive with attached slots cannot be configured; the call further down passes once they
    // are detached.
    EXPECT_EQ(codeOf([&](tStatus2& s) { fifo().configure(0, nullptr, nullptr, 0, s); }), kStatusCarrierRefused);
    rig.model().setStatus(0x4000 * 3, 1u << 15);  // slot 3 busy
    // The busy slot's error is reported, but it does not end the loop over the slots: slot 5 is
    // still routed away and the list is emptied.
    EXPECT_EQ(codeOf([&](tStatus2& s) { fifo().detachSlots(s); }), kStatusSlotBusy);
    EXPECT_EQ(rig.model().routing(5).mode, 2u) << "the other slot was still detached";
    EXPECT_EQ(fifo().attachedSlotCount(), 0u);
    EXPECT_EQ(codeOf([&](tStatus2& s) { fifo().makeRelayCommand(1, 0, 1, 3, 3, 3, s); }), kStatusCarrierRefused);
    fifo().configure(kThread, rig.threadMaps[kThread].get(), rig.base.get(), 0, rig.status);
    EXPECT_EQ(rig.status.getCode(), 0);
}

TEST_F(CommandFIFO, EachSlotReportsItsOwnAndItsThreadsStatusFlag)
{
    rig.model().setStatus(0x4000 * 5, 1u << 14);
    rig.model().setStatus(kControl, 1u << 22);
    EXPECT_EQ(rig.slot(3).getSlotStatusFlag(rig.status), 0u);
    EXPECT_EQ(rig.slot(5).getSlotStatusFlag(rig.status), 1u);
    // The thread's flag reaches slot 3 through its attachment. After the detach it reads 0
    // although the bit is still set in the model.
    EXPECT_EQ(rig.slot(3).getCommandFIFOStatusFlag(rig.status), 1u);
    fifo().detachSlots(rig.status);
    EXPECT_EQ(rig.slot(3).getCommandFIFOStatusFlag(rig.status), 0u) << "no thread";
    EXPECT_EQ(rig.status.getCode(), 0);
}

TEST(CommandFIFOAttach, ASlotThatFailsLeavesNoSlotRoutedToTheThread)
{
    tCarrierRig rig;
    for (u32 slot : {1u, 2u, 4u}) putCard(rig.model(), slot);
    rig.start();
    // The busy slot is the last of the three, so slots 1 and 2 are already routed when the attach
    // fails and have to be taken back.
    rig.model().setStatus(0x4000 * 4, 1u << 15);  // slot 4 busy
    tSlotList slots;
    for (u32 slot : {1u, 2u, 4u}) slots.pushBack(&rig.slot(slot));
    EXPECT_EQ(codeOf([&](tStatus2& s) { rig.fifos[0].attachSlots(slots, s); }), kStatusSlotBusy);
    for (u32 slot : {1u, 2u}) {
        EXPECT_EQ(rig.model().routing(slot).mode, 2u) << slot;
        EXPECT_EQ(rig.slot(slot).commandFIFO(), nullptr);
    }
    EXPECT_EQ(rig.fifos[0].attachedSlotCount(), 0u);

    // The slots can then go to another thread.
    slots.popBack();
    // A null entry refuses the attach; with it removed, the same two slots are accepted.
    slots.pushBack(nullptr);
    EXPECT_EQ(codeOf([&](tStatus2& s) { rig.fifos[1].attachSlots(slots, s); }), kStatusCarrierRefused);
    slots.popBack();
    rig.fifos[1].attachSlots(slots, rig.status);
    // Slots are numbered from 1 here and threads from 0.
    EXPECT_EQ(rig.model().routing(2).thread, 1u);
    EXPECT_EQ(rig.status.getCode(), 0);
}

TEST(CommandFIFOPool, LendsEachThreadOnceTheHighestFirst)
{
    nQVTest::tLeakCheck leaks;
    tCommandFIFOPrimitive primitives[6];
    nQVVEK100::tVector<tCommandFIFOPrimitive*> all;
    for (auto& primitive : primitives) all.pushBack(&primitive);
    tCommandFIFOPool pool;
    tStatus2 status;
    pool.initialize(all, status);
    // A pool that holds threads refuses another set; after clearFree it can be initialised again,
    // as the last test does.
    EXPECT_EQ(codeOf([&](tStatus2& s) { pool.initialize(all, s); }), kStatusCarrierRefused);

    tCommandFIFOPrimitive* highest = &primitives[5];
    EXPECT_EQ(pool.acquire(status), highest);
    pool.release(highest, status);
    EXPECT_EQ(pool.acquire(status), highest) << "again the greatest free one";
    std::vector<tCommandFIFOPrimitive*> lent{highest};
    for (u32 i = 0; i < 5; ++i) lent.push_back(pool.acquire(status));
    std::sort(lent.begin(), lent.end());
    // After sorting, a primitive lent twice would lie beside itself and std::unique would shorten
    // the range.
    EXPECT_EQ(std::unique(lent.begin(), lent.end()), lent.end());
    EXPECT_EQ(status.getCode(), 0);
    tStatus2 seventh;
    EXPECT_EQ(pool.acquire(seventh), nullptr);
    EXPECT_EQ(seventh.getCode(), kStatusNoFreeThread);

    pool.release(&primitives[2], status);
    // Only a thread that is out on loan can come back: both a second release and a primitive the
    // pool has not seen are refused.
    EXPECT_EQ(codeOf([&](tStatus2& s) { pool.release(&primitives[2], s); }), kStatusThreadNotLent);
    tCommandFIFOPrimitive stranger;
    EXPECT_EQ(codeOf([&](tStatus2& s) { pool.release(&stranger, s); }), kStatusThreadNotLent);
    EXPECT_EQ(pool.freeCount(), 1u);
    // Empties the free set alone. Of six threads one was released, so five remain lent.
    pool.clearFree(status);
    EXPECT_EQ(pool.freeCount(), 0u);
    EXPECT_EQ(pool.lentCount(), 5u) << "lent threads stay lent";
    EXPECT_EQ(status.getCode(), 0);
}

// The carrier allocates each primitive on its own, so their addresses say nothing of their threads.
TEST(CommandFIFOPool, LendsTheHighestFreeThreadWhereverItLies)
{
    nQVTest::tLeakCheck leaks;
    tCommandFIFOPrimitive primitives[3];
    nQVVEK100::tVector<tCommandFIFOPrimitive*> all;
    tStatus2 status;
    for (u32 i = 0; i < 3; ++i) {
        // Threads run against the array: index 0 has thread 2 and index 2 has thread 0. Lending by
        // address would hand out the wrong one first.
        primitives[i].configure(2 - i, nullptr, nullptr, 1, status);
        all.pushBack(&primitives[i]);
    }
    tCommandFIFOPool pool;
    pool.initialize(all, status);
    EXPECT_EQ(pool.acquire(status), &primitives[0]) << "thread 2";
    EXPECT_EQ(pool.acquire(status), &primitives[1]) << "thread 1";
    pool.release(&primitives[0], status);
    EXPECT_EQ(pool.acquire(status), &primitives[0]) << "thread 2 again";
    EXPECT_EQ(status.getCode(), 0);
}

TEST(CommandFIFOPool, AThreadThatCouldNotBeLentStaysFreeAndTheNextAcquireWorks)
{
    nQVTest::tLeakCheck leaks;
    tCommandFIFOPrimitive primitives[2];
    nQVVEK100::tVector<tCommandFIFOPrimitive*> all;
    for (auto& primitive : primitives) all.pushBack(&primitive);
    tCommandFIFOPool pool;
    tStatus2 status;
    pool.initialize(all, status);
    ASSERT_EQ(status.getCode(), 0);

    // Armed after initialize, so that the failure falls into the lending itself, and disarmed
    // straight after it.
    nQVVEK100::nTest::failAllocation(1);
    tStatus2 refused;
    EXPECT_EQ(pool.acquire(refused), nullptr);
    nQVVEK100::nTest::failAllocation(0);
    EXPECT_EQ(refused.getCode(), kStatusOutOfMemory);
    // The thread must not drop out of both sets when the move between them fails, or it could not
    // be lent again.
    EXPECT_EQ(pool.freeCount(), 2u);
    EXPECT_EQ(pool.lentCount(), 0u);

    // The allocator recovered, so the pool does too: each thread is in one set only.
    tCommandFIFOPrimitive* lent = pool.acquire(status);
    EXPECT_NE(lent, nullptr);
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(pool.lentCount(), 1u);
    pool.release(lent, status);
    EXPECT_EQ(pool.freeCount(), 2u);
    EXPECT_EQ(status.getCode(), 0);

    // The stop reports the failure once; the next start and stop carry nothing of it.
    EXPECT_EQ(codeOf([&](tStatus2& s) { pool.clearFree(s); }), kStatusOutOfMemory);
    pool.initialize(all, status);
    pool.clearFree(status);
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
