/*
 * Builds small devices with tTopology and checks the three forms that come out of them: the byte
 * stream, the decoded image and the channel numbering. The stream tests write the expected bytes
 * by hand, field by field, so a change of order or width in any section fails them. The table
 * tests fix the order in which channel names get their indexes, which the matrix bytes and paths
 * then use. The layout tests check what the matrix, multiplexer and independent relay helpers
 * generate, and the last tests check that decoding is strict and that images can be compared
 * regardless of order.
 */
#include "host/topology/tChannelIndexTable.h"
#include "host/topology/tTopology.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVHost;
using nQVTest::tBytes;

// Appends in place the end of the stream of a device whose timing, name and identity were left
// alone. A test that sets one of these has to write the tail out itself, as the small device with
// a topology name does.
tBytes& defaultTail(tBytes& b)
{
    for (u32 v : {kNotSet, kNotSet, 0u, kNotSet, kNotSet, kNotSet, 0u, kNotSet}) b.u32(v);
    b.wstr(u"").u32(1).u32(0).u32(0).i32(-2);
    for (int i = 0; i < 16; ++i) b.u8(0);
    return b;
}

TEST(Topology, WritesAnEmptyDevice)
{
    // An empty section still writes its counts. Some are 32 bits wide and others 64, so the widths
    // here matter as much as the zeros.
    tBytes expected;
    expected.u32(0);  // hardware state not valid
    expected.u32(0).u32(0).u32(0).u32(0).u64(0);  // relay state: counts, usage counting, no banks
    expected.u64(0);  // relay names
    expected.u32(0);  // MUX lists
    expected.u32(0).u32(0).u64(0).u32(0).u32(0);  // matrix: rows, keys, names, paths, path texts
    expected.u64(0);  // channels
    expected.u32(0);  // direct connections
    defaultTail(expected);

    EXPECT_EQ(tTopology().stream(), expected.bytes());
}

TEST(Topology, WritesEverySectionOfASmallDevice)
{
    for (auto kind : {tRelayStateKind::kRegisterBased, tRelayStateKind::kTessel}) {
        tTopology device(kind);
        device.relay(u"k1", 9).lines({3}).value(-5);
        device.channel(u"a").sourceChannel();
        device.channel(u"b");
        // The connection is named from b to a, but its key in the stream is ab, and the route
        // below runs from a to b.
        device.connection(u"b", u"a").relays(u"k1");
        device.establish({u"a", u"b"});
        device.topologyName(u"T");

        // Relay 9 falls in bank 9 / 8 = 1 when a bank holds eight relays, and in bank 9 / 4 = 2
        // when it holds four. The remainder is 1 both times, so this word is the only difference
        // between the two streams.
        u32 bank = kind == tRelayStateKind::kTessel ? 2 : 1;
        tBytes expected;
        expected.u32(0);
        expected.u32(0).u32(1).u32(0).u32(0);  // open 0, closed 1, driven 0, usage counting 0
        expected.u64(1).u32(bank).u32(0).u64(1);  // one bank, value 0, one relay
        expected.u32(1).u32(0).u32(0).u32(1).i32(0);  // index 1: closed by the route
        expected.u64(1).wstr(u"k1").u32(9).u64(1).u32(3).i32(-5);
        expected.u32(0);
        // Pairs are stored once, each channel with itself included: two channels give 2 * 3 / 2 =
        // 3 bytes.
        expected.u32(2).u8(4).u8(3).u8(4);  // a and b: a hop and the two ends of a route
        expected.u32(2).wstr(u"a").wstr(u"b").u64(2).wstr(u"a").wstr(u"b");
        expected.u32(1).u32(2).u32(0).u32(1);  // the path a, b
        expected.u32(1).wstr(u"a->b").u32(0);
        expected.u64(2);
        expected.wstr(u"a").i32(10439).wstr(u"a").wstr(u"").u32(0).u32(0).u64(0).u32(0);
        expected.wstr(u"b").i32(10440).wstr(u"a").wstr(u"").u32(0).u32(0).u64(0).u32(0);
        expected.u32(1).wstr(u"ab").wstr(u"k1").wstr(u"").wstr(u"").wstr(u"").u32(0).u32(0);
        for (u32 v : {kNotSet, kNotSet, 0u, kNotSet, kNotSet, kNotSet, 0u, kNotSet}) expected.u32(v);
        expected.wstr(u"T").u32(1).u32(0).u32(0).i32(-2);
        for (int i = 0; i < 16; ++i) expected.u8(0);

        EXPECT_EQ(device.stream(), expected.bytes()) << device.relayStateClassName();
    }
}

TEST(ChannelIndexTable, NumbersNamesInBucketOrder)
{
    // Single units hash to 5381 * 33 + unit, two units to that * 33 + the second: the addresses
    // are 21 for "0", 6 for "a", 8 for "ab" and 31 for "z" and "Z".
    tChannelIndexTable table;
    table.build({u"Z", u"ab", u"0", u"a", u"z"});
    // Five names go in and four come out: z and Z are one name, because case is ignored, and the
    // spelling added first is kept.
    EXPECT_EQ(table.order(), (std::vector<tText>{u"a", u"ab", u"0", u"Z"}));
    // Letters are folded to lower case before hashing: (5381 * 33 + 97) * 33 + 98 = 5863208.
    EXPECT_EQ(tChannelIndexTable::hash(u"AB"), 5863208u);

    tTopology device;
    for (auto name : {u"z", u"ab", u"0", u"a"}) device.channel(name);
    EXPECT_EQ(device.indexOf(u"A"), 0u);
    EXPECT_EQ(device.indexOf(u"0"), 2u);
    // The keys follow the buckets and not the order in which the channels were declared, so an
    // index has to be looked up by name.
    EXPECT_EQ(device.image().matrix.keys, (std::vector<tText>{u"a", u"ab", u"0", u"z"}));
}

TEST(ChannelIndexTable, SplitsTheBucketAtTheSplitPointerOnce)
{
    // 33 names whose two units add up to 27 modulo 32 all fall into bucket 0; the 33rd splits it,
    // and the names whose hash modulo 64 is 32 move to the new bucket 32.
    std::vector<tText> names;
    // The second unit completes the sum: a (97) goes with z (122) to make 219, and 0 (48) with k
    // (107) to make 155. Both sums leave 27 modulo 32.
    for (char16_t c = 'a'; c <= 'z'; ++c) names.push_back({c, char16_t(219 - c)});
    for (char16_t c = '0'; c <= '6'; ++c) names.push_back({c, char16_t(155 - c)});
    tChannelIndexTable table;
    table.build(names);

    // One split adds one bucket and moves the pointer by one; the modulus stays 32, since the
    // other 31 buckets are not split yet.
    EXPECT_EQ(table.bucketCount(), 33u);
    EXPECT_EQ(table.splitPointer(), 1u);
    EXPECT_EQ(table.modulus(), 32u);
    EXPECT_EQ(table.tableLevel(), 0u);
    // Bucket 0 keeps the 16 names whose first unit is odd, and the 17 with an even one follow in
    // bucket 32. Inside a bucket the names are in ascending order, digits first, although the
    // letters were added first.
    std::vector<tText> expected = {u"1j", u"3h", u"5f", u"az", u"cx", u"ev", u"gt", u"ir", u"kp", u"mn", u"ol", u"qj",
        u"sh", u"uf", u"wd", u"yb", u"0k", u"2i", u"4g", u"6e", u"by", u"dw", u"fu", u"hs", u"jq", u"lo", u"nm", u"pk",
        u"ri", u"tg", u"ve", u"xc", u"za"};
    EXPECT_EQ(table.order(), expected);
}

TEST(Topology, LaysOutAMatrixAndEstablishesARouteThroughIt)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 2, .columns = 3, .rowLines = {1, 2}, .columnLines = {10, 11, 12}});
    device.reserveForRouting({u"c1"});
    device.channel(u"r0").sourceChannel();
    device.establish({u"r0", u"c1", u"r1"});
    tSwitchStateImage image = device.image();

    EXPECT_EQ(m.relay(1, 2), u"kr1c2");
    // Relays are numbered row by row: row 1, column 2 of three columns is 1 * 3 + 2 = 5. Its lines
    // are those of its row and its column, 2 and 12.
    EXPECT_EQ(device.relay(u"kr1c2").number(), 5u);
    EXPECT_EQ(image.relays[5].lines, (std::vector<u32>{2, 12}));
    EXPECT_TRUE(device.relay(u"kr0c1").isClosed());
    EXPECT_TRUE(device.relay(u"kr1c1").isClosed());
    EXPECT_FALSE(device.relay(u"kr0c0").isClosed());
    EXPECT_EQ(image.relayState.closedCount, 2u);
    EXPECT_EQ(image.relayState.openCount, 4u);
    EXPECT_EQ(device.channel(u"c1").image().routedFrom, u"r0");
    EXPECT_EQ(device.channel(u"r1").image().routedFrom, u"");  // not reserved for routing
    EXPECT_EQ(device.channel(u"r1").image().source, u"r0");

    const tMatrixImage& mx = image.matrix;
    auto byte = [&](const char16_t* a, const char16_t* b) { return mx.pairByte(device.indexOf(a), device.indexOf(b)); };
    EXPECT_EQ(byte(u"r0", u"c1"), kDirectlyConnected);
    EXPECT_EQ(byte(u"c1", u"r1"), kDirectlyConnected);
    // The two rows are joined only through c1, so they count as connected without a connection of
    // their own. The next two cases are the opposites: r0 and c2 share a relay that is open, and
    // two columns share none.
    EXPECT_EQ(byte(u"r1", u"r0"), kConnected | kNoDirectConnection);
    EXPECT_EQ(byte(u"r0", u"c2"), 0);
    EXPECT_EQ(byte(u"c0", u"c2"), kNoDirectConnection);
    ASSERT_EQ(mx.paths.size(), 1u);
    EXPECT_EQ(mx.paths[0], (std::vector<u32>{device.indexOf(u"r0"), device.indexOf(u"c1"), device.indexOf(u"r1")}));
    EXPECT_EQ(mx.pathTexts[0].text, u"r0->c1->r1");
}

TEST(Topology, LaysOutAMultiplexerAndIndependentRelays)
{
    tTopology device(tRelayStateKind::kTessel);
    tMultiplexerNames mux = device.multiplexer({.inputs = 3});
    tIndependentNames single = device.independentRelays({.relays = 2, .relayPrefix = u"s"});
    tSwitchStateImage image = device.image();

    ASSERT_EQ(image.muxes.size(), 1u);
    EXPECT_EQ(image.muxes[0].common, u"com");
    EXPECT_EQ(image.muxes[0].inputs, (std::vector<tText>{u"ch0", u"ch1", u"ch2"}));
    EXPECT_EQ(mux.relays[2], u"kch2");
    EXPECT_EQ(single.relays, (std::vector<tText>{u"s0", u"s1"}));
    // Numbering runs on across the helpers: the multiplexer takes relays 0 to 2, so s0 is 3 and s1
    // is 4.
    EXPECT_EQ(device.relay(u"s1").number(), 4u);
    ASSERT_EQ(image.directConnections.size(), 5u);
    EXPECT_EQ(image.directConnections[1].key, u"ch1com");
    EXPECT_EQ(image.directConnections[4].key, u"com1no1");
    EXPECT_EQ(image.directConnections[4].relayList, u"s1");
    // Relays 0 to 4 of a carrier card: bank 0 holds four, bank 1 the fifth.
    ASSERT_EQ(image.relayState.banks.size(), 2u);
    EXPECT_EQ(image.relayState.banks[1].relays.size(), 1u);
}

TEST(SwitchStateImage, DecodesWhatItEncodesAndRefusesEveryTruncation)
{
    tTopology device;
    // The device has a matrix, a multiplexer, an action, a route, a timing and an identity, so
    // that the truncations below cut through filled sections and not just zero counts.
    device.matrix({.rows = 2, .columns = 2});
    device.multiplexer({.common = u"m", .inputs = 2});
    device.connection(u"r0", u"c0").connectActions({{7, kResetTrigger, 0, u"kr0c0"}});
    device.establish({u"r0", u"c0"});
    device.timing().closeSettling = 300;
    device.deviceGUID({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    std::vector<u8> bytes = device.stream();

    EXPECT_EQ(decode(bytes), device.image());
    // Every shorter length must throw, from the empty stream up to one byte missing, and so must
    // one byte too many.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_THROW(decode(std::vector<u8>(bytes.begin(), bytes.begin() + size)), tDecodeError) << size;
    bytes.push_back(0);
    EXPECT_THROW(decode(bytes), tDecodeError);
}

TEST(SwitchStateImage, ComparesMapsWithoutTheirOrder)
{
    tTopology device;
    device.independentRelays({.relays = 3});
    device.connection(u"com0", u"no0").connectActions({{6, kResetTrigger, 0, u"k0"}});
    tSwitchStateImage image = device.image();
    tSwitchStateImage shuffled = image;
    std::reverse(shuffled.relays.begin(), shuffled.relays.end());
    std::reverse(shuffled.channels.begin(), shuffled.channels.end());
    std::reverse(shuffled.directConnections.begin(), shuffled.directConnections.end());

    // Plain equality does depend on order; without this check the reversals might have changed
    // nothing and the next line would prove little.
    EXPECT_NE(shuffled, image);
    EXPECT_EQ(normalized(shuffled), normalized(image));
    // Reversing three connections puts com0 to no0, the one with the action, at index 2. Clearing
    // its actions is then a real difference, which disappears only when cached actions are left
    // out of the comparison.
    shuffled.directConnections[2].connectActions.clear();
    EXPECT_NE(normalized(shuffled), normalized(image));
    EXPECT_EQ(withoutCachedActions(normalized(shuffled)), withoutCachedActions(normalized(image)));
}

}  // namespace
