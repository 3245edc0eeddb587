/*
 * Sets relay lists for pairs of channels, asks for the actions of a connect or a disconnect, and
 * compares them as text such as "close k1". A pair is found under one key made of both names, so
 * the order and case in which the names are given must not matter. Setters fill the lists,
 * requests build action lists from them and cache them, and a further setter drops those caches.
 * The stream tests show that the caches travel with the lists. The last two tests fail allocations
 * in turn while reading and while building, and expect a whole result or an out-of-memory error.
 */
#include "connectionState/tRelayActionsForDirectConnection.h"
#include "status/codes.h"
#include "tests/connectionState/modelFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nQVKOR100;
using nQVTest::blockOf;
using nQVTest::tBytes;

// "open k9" style: the type as a word and the relay name, after checking trigger 111 and time 0.
std::vector<std::u16string> described(const tRelayActions& actions)
{
    std::vector<std::u16string> out;
    for (const tRelayAction& action : actions) {
        EXPECT_EQ(action.trigger, 111u);
        EXPECT_EQ(action.time, 0u);
        // A type that is neither open nor close gives "? ", so the comparison fails with readable
        // text instead of passing for one of the two.
        std::u16string word = action.type == tAction::kOpenRelay ? u"open "
            : action.type == tAction::kCloseRelay                ? u"close "
                                                                 : u"? ";
        out.push_back(word + std::u16string(action.relay.str()));
    }
    return out;
}

using tList = std::vector<std::u16string>;

// The order of the members matters: they are constructed in the order of declaration, and the
// constructor of lists is handed status, which must exist by then. Destruction runs the other way,
// so status outlives lists.
struct tPair {
    tStatus2 status;
    tRelayActionsForDirectConnection lists{status};
};

TEST(DirectConnections, TheKeyPutsTheSmallerNameFirstWithoutSeparator)
{
    // Declared ahead of the pair and therefore destroyed after it, when the lists have already
    // released their memory. Moved below the pair, it would end while they still hold it.
    nQVTest::tLeakCheck leaks;
    EXPECT_EQ(tRelayActionsForDirectConnection::makeChannelPairKey(u"ch1", u"ch0").str(), u"ch0ch1");
    EXPECT_EQ(tRelayActionsForDirectConnection::makeChannelPairKey(u"ch0", u"ch1").str(), u"ch0ch1");

    tPair pair;
    pair.lists.setRelayList(u"ch0", u"ch1", u"k1", pair.status);
    // Stored as (ch0, ch1) and requested as (ch1, CH0): swapped names and another case still lead
    // to the same entry.
    EXPECT_EQ(described(pair.lists.getRelayActionsForConnect(u"ch1", u"CH0", pair.status)), (tList{u"close k1"}));
    // (ab, c) and (a, bc) share the key abc.
    pair.lists.setRelayList(u"ab", u"c", u"k2", pair.status);
    pair.lists.setLazyOpenRelayList(u"a", u"bc", u"k3", pair.status);
    // The two entries are ch0ch1 and abc. The second call for abc filled another list of the
    // existing entry, which is why the request below returns k3 and k2 together.
    EXPECT_EQ(pair.lists.getMapRef().size(), 2u);
    EXPECT_EQ(
        described(pair.lists.getRelayActionsForConnect(u"bc", u"a", pair.status)), (tList{u"open k3", u"close k2"}));
    // Names of any length, short and long keys alike.
    for (u64 length : {31u, 32u, 33u, 200u}) {
        // With b one unit longer than a, the joined keys have 63, 65, 67 and 401 units.
        const std::u16string a(length, u'x');
        const std::u16string b = u"Y" + std::u16string(length, u'y');
        pair.lists.setLazyCloseRelayList(a, b, u"k4", pair.status);
        EXPECT_EQ(pair.lists.hasOnlyLazyRelayLists(b, a, pair.status), 1u) << length;
        // This request needs the names to be ordered without regard to case. By raw code units Y
        // (0x59) sorts before x (0x78) but after X (0x58), so the setter would put b first and
        // this request would put it last. The keys would differ and the entry would not be found.
        std::u16string upper(length, u'X');
        EXPECT_EQ(described(pair.lists.getRelayActionsForConnect(b, upper, pair.status)), (tList{u"close k4"}));
    }
    EXPECT_EQ(pair.status.getCode(), 0);
}

TEST(DirectConnections, ConnectOpensThenClosesAndDisconnectLeavesTheLazyRelays)
{
    nQVTest::tLeakCheck leaks;
    tPair pair;
    pair.lists.setRelayList(u"a", u"b", u"k1,k2", pair.status);
    pair.lists.setLazyCloseRelayList(u"a", u"b", u"k3", pair.status);
    pair.lists.setAntiConnectionRelayList(u"a", u"b", u"k9", pair.status);
    pair.lists.setLazyOpenRelayList(u"a", u"b", u"k4", pair.status);
    // The result does not follow the order of the setter calls. The anti-connection relay k9 and
    // the lazy-open relay k4 are opened first; then k1 and k2 are closed, and the lazy-close relay
    // k3 comes last.
    EXPECT_EQ(described(pair.lists.getRelayActionsForConnect(u"a", u"b", pair.status)),
        (tList{u"open k9", u"open k4", u"close k1", u"close k2", u"close k3"}));
    // Disconnecting reverses the ordinary and the anti-connection list: k1 and k2 open, then k9
    // closes. The lazy relays k3 and k4 get no action.
    EXPECT_EQ(described(pair.lists.getRelayActionsForDisconnect(u"b", u"a", pair.status)),
        (tList{u"open k1", u"open k2", u"close k9"}));
    // The pair has lazy lists, but k1, k2 and k9 come from lists that are not lazy, so the answer
    // is 0.
    EXPECT_EQ(pair.lists.hasOnlyLazyRelayLists(u"a", u"b", pair.status), 0u);

    // A setter empties both caches, so the next requests build from the new lists.
    pair.lists.setRelayList(u"a", u"b", u",  k5,,k6,", pair.status);
    // The list is split at commas and empty pieces are dropped, but blanks stay part of a name. ",
    // k5,,k6," gives "  k5" with two blanks and "k6", hence three blanks after "open".
    EXPECT_EQ(described(pair.lists.getRelayActionsForDisconnect(u"a", u"b", pair.status)),
        (tList{u"open   k5", u"open k6", u"close k9"}));
    // The setter replaced the ordinary list alone: k9, k4 and k3 are still there, around the new
    // relays.
    EXPECT_EQ(described(pair.lists.getRelayActionsForConnect(u"a", u"b", pair.status)),
        (tList{u"open k9", u"open k4", u"close   k5", u"close k6", u"close k3"}));
    EXPECT_EQ(pair.status.getCode(), 0);
}

TEST(DirectConnections, OnlyLazyListsMeanNothingToDoOnDisconnect)
{
    nQVTest::tLeakCheck leaks;
    tPair pair;
    pair.lists.setLazyOpenRelayList(u"a", u"b", u"k4,k5", pair.status);
    pair.lists.setRelayList(u"c", u"d", u"k1", pair.status);
    EXPECT_EQ(
        described(pair.lists.getRelayActionsForConnect(u"a", u"b", pair.status)), (tList{u"open k4", u"open k5"}));
    // An empty result is a valid answer here, as the entry exists; the status is still 0 further
    // down. A pair without an entry also gives an empty result, but with an error.
    EXPECT_TRUE(pair.lists.getRelayActionsForDisconnect(u"a", u"b", pair.status).empty());
    EXPECT_EQ(pair.lists.hasOnlyLazyRelayLists(u"a", u"b", pair.status), 1u);
    EXPECT_EQ(pair.lists.hasOnlyLazyRelayLists(u"c", u"d", pair.status), 0u);  // no lazy list
    EXPECT_EQ(pair.lists.hasOnlyLazyRelayLists(u"a", u"x", pair.status), 0u);  // no entry, no error
    EXPECT_EQ(pair.status.getCode(), 0);
    // An empty name is an error, while the unknown pair above got the same 0 without one. The
    // return value cannot tell the two apart, only the status can.
    EXPECT_EQ(pair.lists.hasOnlyLazyRelayLists(u"", u"x", pair.status), 0u);
    EXPECT_EQ(pair.status.getCode(), kStatusInvalidArgument);
}

TEST(DirectConnections, EmptyArgumentsAndUnknownPairsAreRefused)
{
    nQVTest::tLeakCheck leaks;
    tPair pair;
    pair.lists.setRelayList(u"a", u"b", u"k1", pair.status);
    struct tCase {
        const char* what;
        // A plain function pointer is enough, because the lambdas below capture nothing and so
        // convert to it; their auto& becomes the type of the lists.
        void (*call)(tRelayActionsForDirectConnection&, tStatus2&);
    } cases[] = {
        {"empty list", [](auto& l, tStatus2& s) { l.setRelayList(u"a", u"b", u"", s); }},
        {"empty channel", [](auto& l, tStatus2& s) { l.setAntiConnectionRelayList(u"", u"b", u"k2", s); }},
        {"empty second channel", [](auto& l, tStatus2& s) { l.setLazyCloseRelayList(u"a", u"", u"k2", s); }},
        {"empty lazy-open list", [](auto& l, tStatus2& s) { l.setLazyOpenRelayList(u"a", u"b", u"", s); }},
        {"connect, empty name",
            [](auto& l, tStatus2& s) { EXPECT_TRUE(l.getRelayActionsForConnect(u"", u"b", s).empty()); }},
        {"connect, no entry",
            [](auto& l, tStatus2& s) { EXPECT_TRUE(l.getRelayActionsForConnect(u"a", u"c", s).empty()); }},
        {"disconnect, empty name",
            [](auto& l, tStatus2& s) { EXPECT_TRUE(l.getRelayActionsForDisconnect(u"a", u"", s).empty()); }},
        {"disconnect, no entry",
            [](auto& l, tStatus2& s) { EXPECT_TRUE(l.getRelayActionsForDisconnect(u"c", u"b", s).empty()); }},
        {"lazy query, empty name", [](auto& l, tStatus2& s) { EXPECT_EQ(l.hasOnlyLazyRelayLists(u"", u"b", s), 0u); }},
    };
    // Each refusal has a site of its own, so that the recorded line tells them apart.
    std::set<u32> lines;
    for (const tCase& c : cases) {
        // A new status for each case, so that the code, file and line checked below stem from this
        // one call.
        tStatus2 status;
        c.call(pair.lists, status);
        EXPECT_EQ(status.getCode(), kStatusInvalidArgument) << c.what;
        EXPECT_NE(
            std::string_view(status.getFile()).find("tRelayActionsForDirectConnection.cpp"), std::string_view::npos)
            << c.what;
        lines.insert(status.getLine());
    }
    // Nine cases must leave nine different lines. If two refusals shared a site, the set would be
    // smaller.
    EXPECT_EQ(lines.size(), std::size(cases));
    // The refused setters have added nothing: neither ("", b) nor (a, "") became an entry.
    EXPECT_EQ(pair.lists.getMapRef().size(), 1u);
    // The empty list given for (a, b) did not replace k1 either.
    EXPECT_EQ(described(pair.lists.getRelayActionsForConnect(u"a", u"b", pair.status)), (tList{u"close k1"}));
}

// One entry whose stream carries a cached connect list that its lists would not give.
const tBytes kOneEntry = tBytes()
                             .u32(1)
                             .wstr(u"ab")
                             .wstr(u"k1")
                             .wstr(u"")
                             .wstr(u"")
                             .wstr(u"k9")
                             .u32(1)
                             .u32(tAction::kCloseRelay)
                             .u32(111)
                             .u32(0)
                             .wstr(u"kX")
                             .u32(0);

TEST(DirectConnections, TheStreamCarriesTheListsAndTheCachedActions)
{
    nQVTest::tLeakCheck leaks;
    tPair pair;
    EXPECT_EQ(nQVTest::writtenBy(pair.lists), tBytes().u32(0).bytes());

    auto block = blockOf(kOneEntry);
    pair.lists.deserialize(block, pair.status);
    ASSERT_EQ(pair.status.getCode(), 0);
    // Built from the lists, the answer would be "open k9", "close k1". Getting kX shows that a
    // connect list read from the stream is used as it is, without being rebuilt.
    EXPECT_EQ(described(pair.lists.getRelayActionsForConnect(u"a", u"b", pair.status)), (tList{u"close kX"}));
    EXPECT_EQ(nQVTest::writtenBy(pair.lists), kOneEntry.bytes());

    // The disconnect list is built on request and written from then on.
    pair.lists.getRelayActionsForDisconnect(u"a", u"b", pair.status);
    // Equal to kOneEntry up to the final count, which was 0 and is now 2. The built actions
    // follow, each as type, trigger, time and relay name: open k1, then close k9.
    auto withDisconnect = tBytes()
                              .u32(1)
                              .wstr(u"ab")
                              .wstr(u"k1")
                              .wstr(u"")
                              .wstr(u"")
                              .wstr(u"k9")
                              .u32(1)
                              .u32(tAction::kCloseRelay)
                              .u32(111)
                              .u32(0)
                              .wstr(u"kX")
                              .u32(2)
                              .u32(tAction::kOpenRelay)
                              .u32(111)
                              .u32(0)
                              .wstr(u"k1")
                              .u32(tAction::kCloseRelay)
                              .u32(111)
                              .u32(0)
                              .wstr(u"k9");
    EXPECT_EQ(nQVTest::writtenBy(pair.lists), withDisconnect.bytes());

    // A count of 0 empties the map.
    auto empty = blockOf(tBytes().u32(0));
    pair.lists.deserialize(empty, pair.status);
    EXPECT_EQ(pair.lists.getMapRef().size(), 0u);
}

TEST(DirectConnections, EveryTruncationAndFailedAllocationWhileReadingEndsInAnError)
{
    nQVTest::tLeakCheck leaks;
    const auto& bytes = kOneEntry.bytes();
    // The cuts run from 0 to one byte short of the whole, so a piece is missing in each round and
    // none of the reads may succeed.
    for (u64 cut = 0; cut < bytes.size(); ++cut) {
        tPair pair;
        nQVFENRA100::tParameterBlock block;
        block.load(bytes.data(), cut);
        pair.lists.deserialize(block, pair.status);
        EXPECT_TRUE(pair.status.isFatal()) << "cut at " << cut;
    }
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tPair pair;
        auto block = blockOf(kOneEntry);
        // Armed once the pair and the block exist, so the failing allocation falls into the
        // reading and not into the setup.
        point.arm();
        pair.lists.deserialize(block, pair.status);
        if (pair.status.isNotFatal())
            EXPECT_EQ(pair.lists.getMapRef().size(), 1u);
        else
            EXPECT_EQ(pair.status.getCode(), kStatusOutOfMemory);
    });
    // Guards the sweep itself: had it met no allocations, the checks inside would have shown
    // nothing.
    EXPECT_GT(points, 5u);
}

// A cache that could not be built whole is not kept for the next request.
TEST(DirectConnections, AFailedBuildLeavesNoPartialCache)
{
    nQVTest::tLeakCheck leaks;
    u64 points = nQVTest::sweepAllocations([](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tPair pair;
        pair.lists.setRelayList(u"a", u"b", u"k1,k2,k3,k4,k5,k6", pair.status);
        // The lists are already set, so the allocations that can fail from here on belong to the
        // request.
        point.arm();
        tStatus2 first;
        u64 built = pair.lists.getRelayActionsForConnect(u"a", u"b", first).size();
        // All or nothing: a request that runs out of memory returns none of the six actions, not
        // the part built so far.
        EXPECT_EQ(built, first.isFatal() ? 0u : 6u);
        EXPECT_EQ(first.getCode(), first.isFatal() ? kStatusOutOfMemory : 0);
        if (first.isNotFatal()) return;
        // Only the one allocation fails: the next request builds the whole list.
        tStatus2 second;
        // Had the failed request kept a partial list as its cache, this one would return fewer
        // than six actions.
        EXPECT_EQ(pair.lists.getRelayActionsForConnect(u"a", u"b", second).size(), 6u);
        EXPECT_EQ(second.getCode(), 0);
    });
    EXPECT_GT(points, 3u);
}

}  // namespace
