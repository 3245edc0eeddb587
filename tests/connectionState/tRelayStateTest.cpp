/*
 * Relay states are read from hand-built byte streams, changed through their bank and relay
 * operations, and checked by their counts, their flags and the bytes they write back. stateStream
 * and fullBank make the input, load reads it, and bytesOf, relayAt and expectCounts look at the
 * result. The counts in a stream are not worked out from its banks, so the two can differ, and
 * some tests depend on that. A register-based state has 8 relays in a bank and a Tessel state 4,
 * which decides how relay numbers and bit masks are read.
 */
#include "connectionState/tRelayState.h"
#include "connectionState/tRelayNamesAndID.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "status/tStatus.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace nQVKOR100;
using nQVFENRA100::tParameterBlock;
using nQVTest::tBytes;

// The fields stand in stream order, so a brace list reads as index, usage, driven, closed, mode:
// {5, 2, 0, 1, 1} is relay 5 with usage count 2, not driven, closed, mode 1.
struct tRelay {
    u32 index;
    u32 usage = 0;
    u32 driven = 0;
    u32 closed = 0;
    i32 mode = 1;
};
struct tBank {
    u32 number;
    std::vector<tRelay> relays;
};

// The relay-state stream: the four numbers, then the bank map.
tBytes stateStream(u32 open, u32 closed, u32 driven, u32 counting, const std::vector<tBank>& banks)
{
    tBytes bytes;
    bytes.u32(open).u32(closed).u32(driven).u32(counting).u64(banks.size());
    for (const tBank& bank : banks) {
        // The 0 after the number is the bank's bankValue; a test that needs another value writes
        // its bytes by hand.
        bytes.u32(bank.number).u32(0).u64(bank.relays.size());
        for (const tRelay& r : bank.relays) bytes.u32(r.index).u32(r.usage).u32(r.driven).u32(r.closed).i32(r.mode);
    }
    return bytes;
}

// A bank of `count` relays from index 0, each open, counted and driven as given.
tBank fullBank(u32 number, u32 count = 8, u32 driven = 0)
{
    tBank bank{number, {}};
    for (u32 i = 0; i < count; ++i) bank.relays.push_back({i, 0, driven, 0, 1});
    return bank;
}

// ASSERT_EQ needs a function that returns void, and its failure leaves only this helper: the
// calling test runs on with whatever was read.
template <class T> void load(T& state, const tBytes& bytes)
{
    tParameterBlock block;
    nQVTest::load(block, bytes.bytes());
    i32 status = 0;
    state.readExternal(block.getReader(), status);
    ASSERT_EQ(status, 0);
}

template <class T> std::vector<u8> bytesOf(const T& object)
{
    tParameterBlock block;
    i32 status = 0;
    object.writeExternal(block.getWriter(), status);
    EXPECT_EQ(status, 0);
    return nQVTest::contents(block);
}

// Neither lookup is checked, so the state must hold both the bank and the index. The index may lie
// beyond the geometry, because this goes straight to the map.
const tRelayStateData& relayAt(const tRelayState& state, u32 bank, u32 index)
{
    return *state.getBanks().map().find(bank)->relays.map().find(index);
}

void expectCounts(const tRelayState& state, u32 open, u32 closed, u32 driven)
{
    EXPECT_EQ(state.getOpenCount(), open);
    EXPECT_EQ(state.getClosedCount(), closed);
    EXPECT_EQ(state.getDrivenCount(), driven);
}

// Relay 13 is 1 * 8 + 5 in banks of 8 and 3 * 4 + 1 in banks of 4. A status that already holds an
// error turns bank and index into 0xFFFFFFFF, while the relays per bank are still answered.
TEST(RelayState, GeometrySplitsRelayNumbersIntoBankAndIndex)
{
    // Declared first so that it is destroyed last, after the objects below it have given back
    // their memory.
    nQVTest::tLeakCheck leaks;
    tRegisterBasedRelayState registers;
    tTesselRelayState tessel;
    tStatus2 status;
    EXPECT_EQ(registers.getBankOfRelay(13, status), 1u);
    EXPECT_EQ(registers.getIndexInBank(13, status), 5u);
    EXPECT_EQ(registers.getRelaysPerBank(status), 8u);
    EXPECT_EQ(tessel.getBankOfRelay(13, status), 3u);
    EXPECT_EQ(tessel.getIndexInBank(13, status), 1u);
    EXPECT_EQ(tessel.getRelaysPerBank(status), 4u);
    EXPECT_EQ(status.getCode(), 0);

    tStatus2 held;
    setError(held, -1);
    EXPECT_EQ(registers.getBankOfRelay(13, held), 0xFFFFFFFFu);
    EXPECT_EQ(tessel.getIndexInBank(13, held), 0xFFFFFFFFu);
    EXPECT_EQ(tessel.getRelaysPerBank(held), 4u);
}

TEST(RelayState, StreamsItsNumbersAndBanksByteForByte)
{
    nQVTest::tLeakCheck leaks;
    tRegisterBasedRelayState fresh;
    EXPECT_EQ(bytesOf(fresh), tBytes().u32(0).u32(0).u32(0).u32(0).u64(0).bytes());

    // The numbers are taken as read, though the banks say otherwise.
    tBytes bytes;
    // Read as 7 open, 1 closed, 2 driven and counting on. The banks hold just two relays, one of
    // them driven, so a recount while reading would show.
    bytes.u32(7).u32(1).u32(2).u32(1).u64(2);
    // Relay 6 lies beyond the four relays per bank of the state loaded below, yet it must be kept
    // and written back, as must the bank value 0x1234.
    bytes.u32(0).u32(0x1234).u64(2).u32(0).u32(1).u32(1).u32(1).i32(1).u32(6).u32(0).u32(0).u32(0).i32(0);
    bytes.u32(1).u32(0).u64(0);
    tTesselRelayState state;
    load(state, bytes);
    expectCounts(state, 7, 1, 2);
    EXPECT_EQ(state.getUsageCountingFlag(), 1u);
    EXPECT_EQ(relayAt(state, 0, 0).usageCount, 1u);
    EXPECT_EQ(state.getBanks().map().find(0)->bankValue, 0x1234u);
    EXPECT_EQ(bytesOf(state), bytes.bytes());
}

// A word is made of four banks of 8 bits, the lowest bank in the lowest byte, so word 1 covers
// banks 4 to 7. Only the bits in the mask are taken from the banks; the caller's word keeps the
// others.
TEST(RelayState, RegisterWordsPackFourBanksAndReplaceOnlyTheMaskedBits)
{
    nQVTest::tLeakCheck leaks;
    std::vector<tBank> eight;
    for (u32 b = 0; b < 8; ++b) eight.push_back(fullBank(b));
    // Bank 5 is the second bank of word 1, so its relay 0 is bit 8: the masked byte goes from FF
    // to 01.
    eight[5].relays[0].closed = 1;
    tRegisterBasedRelayState state;
    load(state, stateStream(63, 1, 0, 0, eight));
    tStatus2 status;
    u32 word = 0xFFFFFFFF;
    state.getClosedRelaysRegisterWord(1, 0x0000FF00, word, status);
    EXPECT_EQ(word, 0xFFFF01FFu);

    // Two banks: banks 2 and 3 are not read, so bits 16 to 31 are collected as 0. Bank 0's relay 10 is
    // beyond the geometry and must not show as bank 1's relay 2.
    tBank bank0 = fullBank(0);
    // Relays 0 and 7 give 0x81, and relay 1 of bank 1 gives 0x02 in the next byte, hence 0x0281.
    // Relay 10, if let through, would add 0x0400.
    bank0.relays[0].closed = bank0.relays[7].closed = 1;
    bank0.relays.push_back({10, 0, 0, 1, 1});
    tBank bank1 = fullBank(1);
    bank1.relays[1].closed = 1;
    tRegisterBasedRelayState two;
    load(two, stateStream(13, 3, 0, 0, {bank0, bank1}));
    word = 0xDEADBEEF;
    two.getClosedRelaysRegisterWord(0, 0xFFFFFFFF, word, status);
    EXPECT_EQ(word, 0x00000281u);
    word = 0xFFFFFFFF;
    two.getClosedRelaysRegisterWord(0, 0x00FF00FF, word, status);
    EXPECT_EQ(word, 0xFF00FF81u);
    // A word index whose first bank number does not fit in 32 bits reads no bank.
    word = 0xFFFFFFFF;
    // 4 * 0x40000000 is 2^32. Wrapped to 32 bits it would name bank 0, and the result would be
    // 0x281 instead of 0.
    two.getClosedRelaysRegisterWord(0x40000000, 0xFFFFFFFF, word, status);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(status.getCode(), 0);

    // A gap in the bank numbers: bank 1 of word 0 is not held.
    tRegisterBasedRelayState gap;
    // Banks past the last held one read as 0 in the case before, but a hole below a held bank is
    // an error, and the caller's word then stays at 5.
    load(gap, stateStream(16, 0, 0, 0, {fullBank(0), fullBank(2)}));
    word = 5;
    gap.getClosedRelaysRegisterWord(0, 0xFFFFFFFF, word, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(word, 5u);

    // The cards of a carrier have no register words.
    tTesselRelayState tessel;
    load(tessel, stateStream(4, 0, 0, 0, {fullBank(0, 4)}));
    tStatus2 refused;
    word = 5;
    tessel.getClosedRelaysRegisterWord(0, 0xFFFFFFFF, word, refused);
    EXPECT_EQ(refused.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(word, 5u);
}

TEST(RelayState, SettingOneRelayMovesTheCountsOnlyOnAChange)
{
    nQVTest::tLeakCheck leaks;
    tBank bank = fullBank(0, 4);
    bank.relays[3].closed = 2;  // read as closed
    tRegisterBasedRelayState state;
    load(state, stateStream(3, 1, 0, 0, {bank}));
    tStatus2 status;
    EXPECT_EQ(state.setStateOfRelayInBank(0, 2, kClosed, 0, status), 1u);
    EXPECT_EQ(state.setStateOfRelayInBank(0, 2, kClosed, 0, status), 0u);
    expectCounts(state, 2, 2, 0);
    EXPECT_EQ(state.setStateOfRelayInBank(0, 3, kClosed, 0, status), 0u);  // 2 counts as closed already
    // The stored 2 has become a plain 1, although the call reported no change and left the counts
    // alone.
    EXPECT_EQ(relayAt(state, 0, 3).closed, 1u);
    EXPECT_EQ(state.setStateOfRelayInBank(0, 2, kOpen, 0, status), 1u);
    expectCounts(state, 3, 1, 0);
    // Index 6 fits the 8 relays of the geometry, but the bank holds only 0 to 3. That is no error,
    // whereas a bank that is not held is one.
    EXPECT_EQ(state.setStateOfRelayInBank(0, 6, kClosed, 0, status), 0u);  // not present: nothing
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(state.getClosedRelaysOfBank(0, status), 0x8u);

    // A state other than open or closed, and a refused counted close, change nothing.
    std::vector<u8> before = bytesOf(state);
    tStatus2 bad;
    EXPECT_EQ(state.setStateOfRelayInBank(0, 1, kUndetermined, 0, bad), 0u);
    EXPECT_EQ(bad.getCode(), kStatusInvalidArgument);
    // The stream turns counting on for the state, so what sets this relay apart from those in the
    // counting tests is its mode 0.
    tBank uncounted = fullBank(0, 2);
    uncounted.relays[0].mode = 0;
    tRegisterBasedRelayState refusing;
    load(refusing, stateStream(2, 0, 0, 1, {uncounted}));
    tStatus2 refused;
    EXPECT_EQ(refusing.setStateOfRelayInBank(0, 0, kClosed, 1, refused), 0u);
    EXPECT_EQ(refused.getCode(), kStatusInvalidArgument);
    expectCounts(refusing, 2, 0, 0);
    EXPECT_EQ(relayAt(refusing, 0, 0).closed, 0u);
    EXPECT_EQ(bytesOf(state), before);
}

// Each counted close adds one to the relay's usage count and a counted open takes one off; the
// relay opens when the count reaches 0. Relay 0 runs through 1, 2, 1, 0 while relay 2 stays
// closed, which leaves 7 open and 1 closed. The second argument holds the wanted states and the
// third the mask, so 0x01, 0x03 means close 0 and open 1.
TEST(RelayState, UsageCountedRelaysOpenOnlyWithTheLastOpen)
{
    nQVTest::tLeakCheck leaks;
    const tBytes uncounted = stateStream(8, 0, 0, 0, {fullBank(0)});
    tRegisterBasedRelayState off;
    load(off, uncounted);
    tStatus2 refused;
    off.setRelaysOfBankWithUsageCount(0, 0xFF, 0xFF, refused);
    EXPECT_EQ(refused.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(bytesOf(off), uncounted.bytes());

    tRegisterBasedRelayState state;
    load(state, stateStream(8, 0, 0, 1, {fullBank(0)}));
    tStatus2 status;
    state.setRelaysOfBankWithUsageCount(0, 0x05, 0x05, status);  // close 0 and 2
    state.setRelaysOfBankWithUsageCount(0, 0x01, 0x03, status);  // close 0 again, open 1 (not closed)
    EXPECT_EQ(relayAt(state, 0, 0).usageCount, 2u);
    expectCounts(state, 6, 2, 0);
    state.setRelaysOfBankWithUsageCount(0, 0x00, 0x01, status);
    EXPECT_EQ(relayAt(state, 0, 0).usageCount, 1u);
    EXPECT_EQ(relayAt(state, 0, 0).closed, 1u);
    expectCounts(state, 6, 2, 0);
    state.setRelaysOfBankWithUsageCount(0, 0x00, 0x01, status);
    EXPECT_EQ(relayAt(state, 0, 0).closed, 0u);
    expectCounts(state, 7, 1, 0);
    EXPECT_EQ(status.getCode(), 0);
}

// This call has no mask: a clear bit opens its relay. 0x10D is bits 0, 2, 3 and 8, so three of the
// four relays end up closed. Relay 1 is opened but keeps its usage count of 3.
TEST(RelayState, SettingClosedBitsOfABankKeepsTheCountsAndUsage)
{
    nQVTest::tLeakCheck leaks;
    tBank bank = fullBank(0, 4);
    bank.relays[1] = {1, 3, 0, 1, 1};
    bank.relays.push_back({8, 0, 0, 0, 1});  // beyond the geometry: untouched, uncounted
    tRegisterBasedRelayState state;
    load(state, stateStream(3, 1, 0, 0, {bank}));
    tStatus2 status;
    state.setClosedRelaysOfBank(0, 0x10D, status);  // close 0, 2, 3; open 1
    expectCounts(state, 1, 3, 0);
    EXPECT_EQ(relayAt(state, 0, 1).usageCount, 3u);
    EXPECT_EQ(relayAt(state, 0, 8).closed, 0u);
    EXPECT_EQ(state.getClosedRelaysOfBank(0, status), 0xDu);
    EXPECT_EQ(status.getCode(), 0);
}

// The limit holds for all banks together. When the new total passes it, the driven flags of the
// other banks are cleared and the bank just set keeps its own. Unlike
// setRelaysOfBankWithUsageCount, this call takes the mask first and the wanted bits second.
TEST(RelayState, DrivingBeyondTheLimitClearsTheOtherBanks)
{
    nQVTest::tLeakCheck leaks;
    const tBytes bytes =
        stateStream(32, 0, 24, 0, {fullBank(0), fullBank(1, 8, 1), fullBank(2, 8, 1), fullBank(3, 8, 1)});
    tRegisterBasedRelayState state;
    load(state, bytes);
    tStatus2 status;
    // 24 driven relays against a limit of 24: reaching the limit is not exceeding it.
    EXPECT_EQ(state.isDriveLimitExceeded(24, status), 0u);
    u32 exceeded = 7;
    // One more relay makes 25, so banks 1 to 3 lose their 24 and a single driven relay is left.
    state.setDrivenRelaysOfBank(0, 0x01, 0x01, 24, exceeded, status);
    EXPECT_EQ(exceeded, 1u);
    expectCounts(state, 32, 0, 1);
    EXPECT_EQ(state.getBanks().map().find(2)->getDrivenRelays(status), 0u);
    EXPECT_EQ(state.getBanks().map().find(0)->getDrivenRelays(status), 0x01u);

    // With no limit nothing is cleared.
    tRegisterBasedRelayState unlimited;
    load(unlimited, bytes);
    unlimited.setDrivenRelaysOfBank(0, 0x03, 0x03, tRelayState::kNoDriveLimit, exceeded, status);
    EXPECT_EQ(exceeded, 0u);
    expectCounts(unlimited, 32, 0, 26);
    EXPECT_EQ(unlimited.isDriveLimitExceeded(tRelayState::kNoDriveLimit, status), 0u);
    EXPECT_EQ(unlimited.isDriveLimitExceeded(25, status), 1u);
    // Mask 0xF0 with bits 0x00 stops driving relays 4 to 7 of bank 1, so 26 - 4 = 22. The -1 has
    // to act as no limit: compared as a number it would be exceeded and the other banks cleared.
    unlimited.setDrivenRelaysOfBank(1, 0xF0, 0x00, -1, exceeded, status);
    expectCounts(unlimited, 32, 0, 22);
    EXPECT_EQ(unlimited.getBanks().map().find(1)->getDrivenRelays(status), 0x0Fu);

    // A mask of absent indices changes nothing.
    tRegisterBasedRelayState small;
    const tBytes smallBytes = stateStream(2, 0, 0, 0, {fullBank(0, 2)});
    load(small, smallBytes);
    // Mask 0xFC names relays 2 to 7, while the bank holds 0 and 1. With a limit of 0, counting
    // even one absent relay as driven would set exceeded.
    small.setDrivenRelaysOfBank(0, 0xFC, 0xFC, 0, exceeded, status);
    EXPECT_EQ(exceeded, 0u);
    EXPECT_EQ(bytesOf(small), smallBytes.bytes());

    unlimited.clearDrivenRelays(status);
    expectCounts(unlimited, 32, 0, 0);
    for (u32 b = 0; b < 4; ++b) EXPECT_EQ(unlimited.getBanks().map().find(b)->getDrivenRelays(status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(RelayState, ABankThatIsNotHeldIsRefusedAndNothingChanges)
{
    nQVTest::tLeakCheck leaks;
    // Counting is on so that the usage-count operation is refused for its missing bank and not for
    // the flag.
    const tBytes bytes = stateStream(8, 0, 0, 1, {fullBank(0)});
    u32 exceeded = 0;
    // One lambda captures exceeded and so cannot convert to a plain function pointer, which is why
    // std::function is used.
    const std::function<void(tRelayState&, tStatus2&)> operations[] = {
        [](tRelayState& s, tStatus2& st) { EXPECT_EQ(s.getClosedRelaysOfBank(1, st), 0u); },
        [](tRelayState& s, tStatus2& st) { s.setClosedRelaysOfBank(1, 0xFF, st); },
        [](tRelayState& s, tStatus2& st) { s.setRelaysOfBankWithUsageCount(1, 0xFF, 0xFF, st); },
        [&](tRelayState& s, tStatus2& st) { s.setDrivenRelaysOfBank(1, 0xFF, 0xFF, 0, exceeded, st); },
        [](tRelayState& s, tStatus2& st) { EXPECT_EQ(s.setStateOfRelayInBank(1, 0, kClosed, 0, st), 0u); },
        [](tRelayState& s, tStatus2& st) { s.clearDrivenRelaysOfOtherBanks(1, st); },
    };
    for (u64 i = 0; i < std::size(operations); ++i) {
        tRegisterBasedRelayState state;
        load(state, bytes);
        tStatus2 status;
        operations[i](state, status);
        EXPECT_EQ(status.getCode(), kStatusInvalidArgument) << "operation " << i;
        EXPECT_EQ(bytesOf(state), bytes.bytes()) << "operation " << i;
    }
}

// Assigning replaces the banks and works out the open and closed counts from them, within the
// geometry. The driven count becomes 0 while the driven flags come over from the snapshot, so
// count and flags can disagree afterwards.
TEST(RelayState, AssigningTheSnapshotRecountsAndZeroesTheDrivenCount)
{
    nQVTest::tLeakCheck leaks;
    tBank bank = fullBank(0, 4);
    bank.relays[0].closed = 1;
    bank.relays[1].driven = 1;
    bank.relays.push_back({8, 0, 0, 1, 1});  // beyond the geometry: not counted
    tRegisterBasedRelayState state;
    // These counts do not fit the banks, so the right ones can come only from the recount: 3 open
    // in bank 0 and 2 in bank 1 make 5, with 1 closed.
    load(state, stateStream(0, 0, 5, 0, {bank, fullBank(1, 2)}));
    tStatus2 status;
    tRelayBankStateMap snapshot;
    state.copyBankStatesTo(snapshot, status);
    state.setClosedRelaysOfBank(1, 0x3, status);
    state.setClosedRelaysOfBank(0, 0x0, status);

    state.assignBankStates(snapshot, status);
    expectCounts(state, 5, 1, 0);
    EXPECT_EQ(state.getClosedRelaysOfBank(1, status), 0u);
    EXPECT_EQ(state.getBanks().map().find(0)->getDrivenRelays(status), 0x2u);  // the flags are the snapshot's
    // The source is the state's own map. Emptying the target before reading the source would leave
    // no banks to count.
    state.assignBankStates(state.getBanks(), status);
    expectCounts(state, 5, 1, 0);
    EXPECT_EQ(status.getCode(), 0);
}

// A failed allocation fails that one reset or snapshot; the next one, with memory to spare, succeeds.
TEST(RelayState, AFailedAssignOrSnapshotDoesNotFailTheNextOne)
{
    nQVTest::tLeakCheck leaks;
    tBank bank = fullBank(0, 4);
    bank.relays[2].closed = 1;
    const tBytes bytes = stateStream(3, 1, 0, 0, {bank, fullBank(1, 2)});
    // n is the number of the allocation that fails. The loop ends after the first round without a
    // failure and still adds one, so n above 3 at the end means that at least two rounds failed.
    u64 n = 1;
    for (bool injected = true; injected; ++n) {
        nQVTest::tLeakCheck each;
        tRegisterBasedRelayState state;
        load(state, bytes);
        tRelayBankStateMap snapshot;
        tRelayBankStateMap target;
        tStatus2 first;
        state.copyBankStatesTo(snapshot, first);
        nQVVEK100::nTest::failAllocation(n);
        state.assignBankStates(snapshot, first);
        state.copyBankStatesTo(target, first);
        injected = nQVVEK100::nTest::injectedFailures() != 0;
        nQVVEK100::nTest::failAllocation(0);
        EXPECT_EQ(first.getCode(), injected ? kStatusOutOfMemory : 0) << "allocation " << n;

        // A new status, because first can still hold the error, but the same state and target: a
        // failure must not stick to their maps.
        tStatus2 again;
        state.assignBankStates(snapshot, again);
        state.copyBankStatesTo(target, again);
        EXPECT_EQ(again.getCode(), 0) << "allocation " << n;
        // The recount gives 5 open, from 4 + 2 relays with 1 closed, and not the 3 in the stream.
        expectCounts(state, 5, 1, 0);
        EXPECT_EQ(bytesOf(target), bytesOf(snapshot));
    }
    EXPECT_GT(n, 3u);
}

// The names give a relay number, which the geometry then splits: 13 is bank 1, index 5; 9 is bank
// 1, index 1; 40 is bank 5, index 0. K13 is stored in upper case and found as k13.
TEST(RelayState, RelaysAreLookedUpByName)
{
    nQVTest::tLeakCheck leaks;
    tBank bank1 = fullBank(1, 6);
    bank1.relays[5] = {5, 2, 0, 1, 1};
    bank1.relays.erase(bank1.relays.begin() + 1);  // no relay 9
    tRegisterBasedRelayState state;
    load(state, stateStream(10, 1, 0, 1, {fullBank(0), bank1}));
    tRelayNamesAndID names;
    const std::pair<tNameView, u32> relays[] = {{u"k0", 0}, {u"K13", 13}, {u"k9", 9}, {u"k40", 40}};
    for (auto [name, number] : relays) {
        tRelayInformation information;
        information.relayNumber = number;
        names.getMapRef().map().insert(name, information);
    }

    tStatus2 status;
    EXPECT_EQ(state.getStateOfRelay(u"k13", names, status), kClosed);
    EXPECT_EQ(state.getUsageCountOfRelay(u"k13", names, status), 2);
    EXPECT_EQ(state.getStateOfRelay(u"k0", names, status), kOpen);
    EXPECT_EQ(state.getUsageCountOfRelay(u"k0", names, status), 0);
    EXPECT_EQ(status.getCode(), 0);

    // A relay whose index its bank lacks, and one whose bank the state does not hold.
    for (tNameView name : {u"k9", u"k40"}) {
        // kOpen is also the answer for a relay that really is open, so a caller must look at the
        // status first. The usage count marks the failure itself with -1.
        tStatus2 missing;
        EXPECT_EQ(state.getStateOfRelay(name, names, missing), kOpen);
        EXPECT_EQ(missing.getCode(), kStatusInvalidArgument);
        tStatus2 missingCount;
        EXPECT_EQ(state.getUsageCountOfRelay(name, names, missingCount), -1);
        EXPECT_EQ(missingCount.getCode(), kStatusInvalidArgument);
    }

    tStatus2 unknown;
    EXPECT_EQ(state.getStateOfRelay(u"k1", names, unknown), kOpen);
    EXPECT_EQ(unknown.getCode(), kStatusRelayUnknown);
    tStatus2 unknownCount;
    EXPECT_EQ(state.getUsageCountOfRelay(u"k1", names, unknownCount), -1);
    EXPECT_EQ(unknownCount.getCode(), kStatusRelayUnknown);

    tStatus2 empty;
    EXPECT_EQ(state.getUsageCountOfRelay(u"", names, empty), -1);
    EXPECT_EQ(empty.getCode(), kStatusInvalidArgument);

    // With an error already held, the code stays -1 instead of becoming kStatusRelayUnknown, and
    // the state is kUndetermined rather than kOpen.
    tStatus2 held;
    setError(held, -1);
    EXPECT_EQ(state.getStateOfRelay(u"k1", names, held), kUndetermined);
    EXPECT_EQ(state.getUsageCountOfRelay(u"k1", names, held), -1);
    EXPECT_EQ(held.getCode(), -1);
}

TEST(RelayState, ClonesKeepTheirClassAndContents)
{
    nQVTest::tLeakCheck leaks;
    tBank bank = fullBank(0, 4, 1);
    bank.relays[2] = {2, 2, 1, 1, 1};
    const tBytes bytes = stateStream(3, 1, 4, 1, {bank});
    tTesselRelayState tessel;
    load(tessel, bytes);
    i32 status = 0;
    // The caller owns the clone and deletes it.
    auto* copy = static_cast<nQVULM100::tObject*>(tessel.clone(status));
    ASSERT_NE(nQVULM100::brokerCast<tTesselRelayState>(copy), nullptr);
    EXPECT_EQ(bytesOf(*nQVULM100::brokerCast<tRelayState>(copy)), bytes.bytes());
    delete copy;

    tRegisterBasedRelayState registers;
    load(registers, bytes);
    copy = static_cast<nQVULM100::tObject*>(registers.clone(status));
    ASSERT_NE(nQVULM100::brokerCast<tRegisterBasedRelayState>(copy), nullptr);
    EXPECT_EQ(nQVULM100::brokerCast<tTesselRelayState>(copy), nullptr);
    EXPECT_EQ(bytesOf(*nQVULM100::brokerCast<tRelayState>(copy)), bytes.bytes());
    delete copy;
    EXPECT_EQ(status, 0);

    // A negative status stops the clone and gives null; a positive one is a warning, which lets
    // the clone go ahead and is kept.
    i32 held = -1;
    EXPECT_EQ(registers.clone(held), nullptr);
    i32 warned = 5;
    copy = static_cast<nQVULM100::tObject*>(registers.clone(warned));
    EXPECT_NE(copy, nullptr);
    EXPECT_EQ(warned, 5);
    delete copy;
}

TEST(RelayState, IsCreatedByNameExceptTheAbstractBase)
{
    nQVTest::tLeakCheck leaks;
    i32 status = 0;
    auto base = nQVULM100::tClass::forName(tRelayState::kClassName, status);
    EXPECT_EQ(base.newInstance(status), nullptr);
    EXPECT_EQ(status, kStatusAbstractClass);

    // The lambda returns nothing, so ASSERT_NE may be used; its failure leaves the lambda, not the
    // test. The relays per bank show that the name led to the right geometry.
    auto expectConcrete = [](const char* name, nQVULM100::tClass own, u32 perBank) {
        i32 code = 0;
        auto type = nQVULM100::tClass::forName(name, code);
        nQVULM100::tObject* object = type.newInstance(code);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->getClass(code), own);
        auto* state = nQVULM100::brokerCast<tRelayState>(object);
        ASSERT_NE(state, nullptr);
        tStatus2 status2;
        EXPECT_EQ(state->getRelaysPerBank(status2), perBank);
        EXPECT_NE(nQVULM100::brokerCast<nQVULM100::iCloneableExternalizable>(object), nullptr);
        type.deleteInstance(object, code);
        EXPECT_EQ(code, 0);
    };
    expectConcrete(tRegisterBasedRelayState::kClassName, tRegisterBasedRelayState::staticGetClass(status), 8);
    expectConcrete(tTesselRelayState::kClassName, tTesselRelayState::staticGetClass(status), 4);
}

TEST(RelayState, EveryTruncationAndEachFailedAllocationEndInAnErrorWithNothingLeaked)
{
    nQVTest::tLeakCheck leaks;
    tBank bank0 = fullBank(0, 3);
    bank0.relays[1].closed = 1;
    const auto bytes = stateStream(4, 1, 0, 1, {fullBank(2, 2), bank0}).bytes();
    // Each proper prefix is tried, from 0 bytes to one less than all, so no cut may pass for a
    // shorter but complete stream.
    for (u64 cut = 0; cut < bytes.size(); ++cut) {
        tParameterBlock block;
        block.load(bytes.data(), cut);
        tRegisterBasedRelayState state;
        i32 status = 0;
        state.readExternal(block.getReader(), status);
        EXPECT_EQ(status, nQVULM100::kStatusEndOfData) << "cut at " << cut;
    }

    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tParameterBlock block;
        nQVTest::load(block, bytes);
        tRegisterBasedRelayState state;
        tRelayBankStateMap snapshot;
        // Armed after the block and the objects are set up, so that only reading, cloning, copying
        // and assigning can meet the failure.
        point.arm();
        i32 status = 0;
        state.readExternal(block.getReader(), status);
        if (nQVVEK100::nTest::injectedFailures() != 0) {
            EXPECT_EQ(status, kStatusOutOfMemory) << "reading";
        }
        nQVULM100::iCloneable* copy = state.clone(status);
        // A failure while reading is still in status and makes the clone null, so one comparison
        // covers both steps.
        EXPECT_EQ(copy == nullptr, status < 0);
        tStatus2 status2;
        // The code so far moves into the status of the next two calls, so the last check finds out
        // of memory whichever of the four steps failed.
        takeBrokerCode(status, status2);
        state.copyBankStatesTo(snapshot, status2);
        state.assignBankStates(snapshot, status2);
        if (nQVVEK100::nTest::injectedFailures() == 0) {
            EXPECT_EQ(status2.getCode(), 0);
            expectCounts(state, 4, 1, 0);
        } else {
            EXPECT_EQ(status2.getCode(), kStatusOutOfMemory);
        }
        delete copy;
    });
    EXPECT_GT(points, 6u);
}

}  // namespace
