/*
 * Checks a matrix that keeps one byte of connection bits for each pair of named channels, together
 * with the recorded paths and the reservations of pairs. A model is built from a list of names or
 * read from a byte block, then changed through channel names. The bytes it writes serve as its
 * fingerprint: a test takes them before a change and compares them after undoing it. Reservations
 * do not show in those bytes and are checked through canConnectDirectly. Channel numbers come from
 * the order of the name table, so expected indices and bytes depend on how names hash, not on the
 * order given. The last tests feed damaged blocks and make allocations fail one by one.
 */
#include "connectionState/tConnectionStateMatrix.h"
#include "status/codes.h"
#include "tests/connectionState/modelFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace nQVKOR100;
using nQVTest::blockOf;
using nQVTest::tBytes;
using nQVTest::tChannelsAndMatrix;
using nQVTest::threeChannelBlock;
using nQVTest::tReadMatrix;

tRoute route(std::initializer_list<tNameView> names)
{
    tRoute path;
    for (tNameView name : names) path.pushBack(tName(name));
    return path;
}

// Indices by the table rule (linearHashTableTest): "!" and "a" in bucket 6, "0" in 21, "Z" in 31.
TEST(ConnectionStateMatrix, ChannelsAreIndexedByTheTableAndEveryPairStartsBlocked)
{
    nQVTest::tLeakCheck leaks;
    // Given in the reverse of the expected order, so the indices cannot come from the list. "!"
    // and "a" share a bucket, and "!" comes first although it is listed later. The lookups with
    // "A" and "z" show that case does not count.
    tChannelsAndMatrix model({u"Z", u"0", u"a", u"!"});
    EXPECT_EQ(model.matrix.indexOf(u"!"), 0);
    EXPECT_EQ(model.matrix.indexOf(u"A"), 1);
    EXPECT_EQ(model.matrix.indexOf(u"0"), 2);
    EXPECT_EQ(model.matrix.indexOf(u"z"), 3);
    for (auto name : {u"!", u"a", u"0", u"Z"}) EXPECT_EQ(model.matrix.isDirectlyConnected(name), 0u);

    // Recording a path leaves the pair bytes alone: all ten are still 4 in the block below.
    model.matrix.addPath(route({u"!", u"0", u"Z"}), model.status);
    // The layout is the row count, the upper triangle with its diagonal (4 * 5 / 2 = 10 bytes),
    // the table keys, the names again behind a 64-bit count, the paths as index lists, and the
    // path texts with the number of their path. "!->0->Z" is the path 0, 2, 3.
    auto expected = tBytes().u32(4);
    for (int i = 0; i < 10; ++i) expected.u8(4);
    expected.u32(4).wstr(u"!").wstr(u"a").wstr(u"0").wstr(u"Z");
    expected.u64(4).wstr(u"!").wstr(u"a").wstr(u"0").wstr(u"Z");
    expected.u32(1).u32(3).u32(0).u32(2).u32(3);
    expected.u32(1).wstr(u"!->0->Z").u32(0);
    EXPECT_EQ(nQVTest::writtenBy(model.matrix), expected.bytes());
}

TEST(ConnectionStateMatrix, AMatrixWithoutChannelsIsFiveZeroCounts)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    tConnectionStateMatrix matrix(status);
    EXPECT_EQ(nQVTest::writtenBy(matrix), tBytes().u32(0).u32(0).u64(0).u32(0).u32(0).bytes());
}

TEST(ConnectionStateMatrix, ReadingMirrorsTheUpperTriangleAndRebuildsTheIndices)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());
    ASSERT_EQ(read.status.getCode(), 0);
    tConnectionStateMatrix& matrix = read.matrix;
    EXPECT_EQ(matrix.indexOf(u"0"), 2);
    // "0" is row 2 and "!" column 0, a place below the diagonal that the block does not carry: the
    // answer relies on the mirroring.
    EXPECT_EQ(matrix.areDirectlyConnected(u"0", u"!"), 1u);
    EXPECT_EQ(matrix.areConnected(u"0", u"!"), 1u);
    EXPECT_EQ(matrix.canConnectDirectly(u"a", u"!"), 1u);
    EXPECT_EQ(matrix.canConnectDirectly(u"a", u"0"), 0u);
    EXPECT_EQ(matrix.isDirectlyConnected(u"!"), 1u);
    EXPECT_EQ(matrix.isDirectlyConnected(u"a"), 0u);
    // Written back, the keys come in table order.
    EXPECT_EQ(nQVTest::writtenBy(matrix), threeChannelBlock({u"!", u"a", u"0"}).bytes());
}

TEST(ConnectionStateMatrix, PairBitsAreKeptInBothDirectionsAndVisitedInColumnZero)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());
    tConnectionStateMatrix& matrix = read.matrix;
    matrix.setDirectlyConnected(u"a", u"!");
    EXPECT_EQ(matrix.areDirectlyConnected(u"!", u"a"), 1u);
    EXPECT_EQ(matrix.isDirectlyConnected(u"a"), 1u);
    matrix.clearDirectlyConnected(u"!", u"A");
    EXPECT_EQ(matrix.areDirectlyConnected(u"a", u"!"), 0u);
    // Clears the one bit for the pair; the direct connection stays, as the check two lines on
    // shows.
    matrix.clearConnected(u"0", u"!");
    EXPECT_EQ(matrix.areConnected(u"!", u"0"), 0u);
    EXPECT_EQ(matrix.areDirectlyConnected(u"!", u"0"), 1u);
    matrix.setConnected(u"0", u"!");

    matrix.setVisited(u"a");
    EXPECT_EQ(matrix.isNotVisited(u"a"), 0u);
    EXPECT_EQ(matrix.isNotVisited(u"0"), 1u);
    // The visited mark is the bit 8 in column 0 of the channel's own row and, unlike the
    // connection bits, is not mirrored. The rest of this byte is 0 because the direct connection
    // of "a" and "!" was cleared above.
    EXPECT_EQ(matrix.getPairBytes()[1][0], 8u);
    EXPECT_EQ(matrix.getPairBytes()[0][1], 0u);
    matrix.clearVisited(u"a");
    EXPECT_EQ(nQVTest::writtenBy(matrix), threeChannelBlock({u"!", u"a", u"0"}).bytes());
}

TEST(ConnectionStateMatrix, UnknownNamesAreNeitherConnectedNorConnectableAndChangeNothing)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());
    tConnectionStateMatrix& matrix = read.matrix;
    auto before = nQVTest::writtenBy(matrix);
    EXPECT_EQ(matrix.indexOf(u"x"), -1);
    EXPECT_EQ(matrix.areDirectlyConnected(u"!", u"x"), 0u);
    EXPECT_EQ(matrix.areConnected(u"x", u"!"), 0u);
    EXPECT_EQ(matrix.canConnectDirectly(u"x", u"a"), 0u);
    EXPECT_EQ(matrix.isDirectlyConnected(u"x"), 0u);
    // An unknown name also answers 0 here, so 0 alone does not prove that a channel was visited.
    EXPECT_EQ(matrix.isNotVisited(u"x"), 0u);
    matrix.setDirectlyConnected(u"x", u"a");
    matrix.setConnected(u"a", u"x");
    matrix.setVisited(u"x");
    // Reserving with an unknown name reports success, though there is no pair to hold.
    EXPECT_TRUE(matrix.reservePair(u"x", u"a"));
    matrix.addPath(route({u"a", u"x"}), read.status);
    EXPECT_EQ(read.status.getCode(), 0);
    EXPECT_EQ(nQVTest::writtenBy(matrix), before);
}

// The table hash takes only the first unit of each fold, so "Straße" and the equal "STRASSE" hash
// apart; so do the ligature U+FB03 and "ffi".
TEST(ConnectionStateMatrix, NamesEqualUnderAMultiUnitFoldAreFound)
{
    nQVTest::tLeakCheck leaks;
    tChannelsAndMatrix model({u"Straße", u"PLAIN", u"\uFB03x"});
    // Shows that the plain table search misses this spelling, so the equal indices below must come
    // from a further comparison in indexOf.
    ASSERT_FALSE(model.matrix.getNameTable().find(u"STRASSE").found);
    EXPECT_EQ(model.matrix.indexOf(u"STRASSE"), model.matrix.indexOf(u"Straße"));
    EXPECT_EQ(model.matrix.indexOf(u"FFIX"), model.matrix.indexOf(u"\uFB03x"));
    EXPECT_GE(model.matrix.indexOf(u"FFIX"), 0);

    // By the first-unit rule "Straße" hashes as "strase" does, so this name meets it in the same
    // bucket. The full folds still differ, "strasse" against "strase", and it must not be found.
    EXPECT_EQ(model.matrix.indexOf(u"STRASE"), -1);

    // And the other way round: plain keys found by names that fold a unit to several.
    tChannelsAndMatrix other({u"STRASSE", u"fix"});
    EXPECT_EQ(other.matrix.indexOf(u"straße"), other.matrix.indexOf(u"Strasse"));
    EXPECT_EQ(other.matrix.indexOf(u"\uFB01X"), other.matrix.indexOf(u"fix"));
    EXPECT_GE(other.matrix.indexOf(u"straße"), 0);
    EXPECT_GE(other.matrix.indexOf(u"\uFB01X"), 0);
    other.matrix.setDirectlyConnected(u"straße", u"\uFB01x");
    EXPECT_EQ(other.matrix.areDirectlyConnected(u"STRASSE", u"fix"), 1u);
}

TEST(ConnectionStateMatrix, ReservationsNestAndLeaveEveryByteAsItWas)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());
    tConnectionStateMatrix& matrix = read.matrix;
    auto before = nQVTest::writtenBy(matrix);

    // "!"-"0" is an established hop, "!"-"a" is free.
    EXPECT_TRUE(matrix.reservePair(u"!", u"0"));
    EXPECT_TRUE(matrix.reservePair(u"!", u"a"));
    EXPECT_TRUE(matrix.reservePair(u"a", u"!"));  // the same pair, nested
    EXPECT_EQ(matrix.canConnectDirectly(u"!", u"a"), 0u);
    EXPECT_EQ(matrix.canConnectDirectly(u"0", u"!"), 0u);
    EXPECT_EQ(matrix.areDirectlyConnected(u"!", u"0"), 1u);
    EXPECT_EQ(matrix.isDirectlyConnected(u"0"), 1u);
    // Three reservations are held at this point and the written bytes are unchanged: reservations
    // are kept apart from the pair bytes and are not part of the block.
    EXPECT_EQ(nQVTest::writtenBy(matrix), before);

    // The pair was reserved twice, so it takes two releases before it can be connected again.
    matrix.releasePair(u"!", u"a");
    EXPECT_EQ(matrix.canConnectDirectly(u"!", u"a"), 0u);
    matrix.releasePair(u"!", u"a");
    EXPECT_EQ(matrix.canConnectDirectly(u"!", u"a"), 1u);
    matrix.releasePair(u"!", u"a");  // not reserved: nothing happens
    EXPECT_EQ(matrix.canConnectDirectly(u"!", u"a"), 1u);
    matrix.releasePair(u"0", u"!");
    EXPECT_EQ(matrix.areConnected(u"0", u"!"), 1u);
    EXPECT_EQ(nQVTest::writtenBy(matrix), before);
}

TEST(ConnectionStateMatrix, RemovingAPathByItsReverseRenumbersTheLaterOnes)
{
    nQVTest::tLeakCheck leaks;
    tChannelsAndMatrix model({u"a", u"b", u"c", u"d"});
    tConnectionStateMatrix& matrix = model.matrix;
    matrix.addPath(route({u"d", u"c"}), model.status);
    matrix.addPath(route({u"a", u"b", u"c"}), model.status);
    matrix.addPath(route({u"b", u"d"}), model.status);

    // Both the reversed order and the other case still match "a->b->c", which was path 1. "b->d"
    // then moves from 2 to 1, and its number in the path texts has to move with it, or the text
    // would point past the two paths left.
    matrix.removePath(route({u"C", u"B", u"A"}), model.status);
    matrix.removePath(route({u"a", u"d"}), model.status);  // not recorded: no error
    EXPECT_EQ(model.status.getCode(), 0);
    ASSERT_EQ(matrix.getPaths().size(), 2u);
    EXPECT_EQ(*matrix.getPathTexts().find(u"d->c"), 0u);
    EXPECT_EQ(*matrix.getPathTexts().find(u"b->d"), 1u);
    EXPECT_EQ(matrix.getPathTexts().find(u"a->b->c"), nullptr);
    EXPECT_EQ(matrix.getPaths()[1][0], static_cast<u32>(matrix.indexOf(u"b")));
}

TEST(ConnectionStateMatrix, TheSnapshotComesBackAfterChanges)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());
    tConnectionStateMatrix& matrix = read.matrix;
    auto before = nQVTest::writtenBy(matrix);
    // A snapshot is these three parts, restored together because the texts hold numbers of paths.
    // They are held by value, so the changes below do not reach them.
    tConnectionStateMatrix::tPairBytes bytes = matrix.getPairBytes();
    tConnectionStateMatrix::tPaths paths = matrix.getPaths();
    tConnectionStateMatrix::tPathTexts texts = matrix.getPathTexts();

    matrix.setDirectlyConnected(u"a", u"!");
    matrix.removePath(route({u"!", u"0"}), read.status);
    matrix.addPath(route({u"a", u"!"}), read.status);
    matrix.restoreSnapshot(bytes, paths, texts, read.status);
    EXPECT_EQ(read.status.getCode(), 0);
    EXPECT_EQ(nQVTest::writtenBy(matrix), before);
}

// Blocks from user mode that index beyond what they carry.
TEST(ConnectionStateMatrix, ABlockWhoseIndicesLeaveTheMatrixIsRefused)
{
    nQVTest::tLeakCheck leaks;
    // Adds one path from row 0 to the given row, and one text that points to the given path
    // number.
    auto withPaths = [](tBytes bytes, u32 index, u32 textIndex) {
        bytes.u32(1).u32(2).u32(0).u32(index);
        bytes.u32(1).wstr(u"!->0").u32(textIndex);
        return bytes;
    };
    // Two rows take three triangle bytes and three rows take six. The first block names three keys
    // for two rows, so the third key would have no row; its path index 1 is in range and cannot be
    // the reason for the refusal.
    auto twoRowsThreeKeys = tBytes().u32(2).u8(4).u8(0).u8(4).u32(3).wstr(u"!").wstr(u"a").wstr(u"0").u64(0);
    auto threeRows = tBytes().u32(3).u8(4).u8(0).u8(3).u8(4).u8(4).u8(4).u32(3).wstr(u"!").wstr(u"a").wstr(u"0").u64(0);
    struct tCase {
        const char* what;
        tBytes bytes;
    } cases[] = {
        {"more table entries than rows", withPaths(twoRowsThreeKeys, 1, 0)},
        {"a path index beyond the rows", withPaths(threeRows, 3, 0)},
        {"a path-text index beyond the paths", withPaths(threeRows, 2, 1)},
    };
    for (const tCase& c : cases) {
        tReadMatrix read(c.bytes);
        EXPECT_EQ(read.status.getCode(), kStatusInvalidArgument) << c.what;
    }
    // The same builder with the highest valid index, 2 of three rows, is accepted, so the refusals
    // above come from the indices and not from the form of the block.
    tReadMatrix valid(withPaths(threeRows, 2, 0));
    EXPECT_EQ(valid.status.getCode(), 0);
}

// Every count of the block is backed by bytes before anything is made for it: with a small pool, a
// huge count still ends at the end of the data, not in an allocation.
TEST(ConnectionStateMatrix, HugeCountsInABlockAllocateNothingTheyCannotBack)
{
    nQVTest::tLeakCheck leaks;
    auto prefix = [](u32 keys) { return tBytes().u32(1).u8(4).u32(keys); };
    // One huge count per case, in block order: rows, keys, names, paths, indices of a path, path
    // texts. The first asks for a triangle of about 2^63 bytes, a size that 32 bits cannot hold.
    tBytes cases[] = {
        tBytes().u32(0xFFFFFFFF).u8(4).u8(4),
        prefix(0xFFFFFFFF).wstr(u"a"),
        prefix(1).wstr(u"a").u64(~u64{0}).wstr(u"a"),
        prefix(1).wstr(u"a").u64(1).wstr(u"a").u32(0xFFFFFFFF).u32(0),
        prefix(1).wstr(u"a").u64(1).wstr(u"a").u32(1).u32(0xFFFFFFFF).u32(0),
        prefix(1).wstr(u"a").u64(1).wstr(u"a").u32(0).u32(0xFFFFFFFF).wstr(u"a").u32(0),
    };
    // With 1048576 bytes to give, storage for 4294967295 entries could not be had. An attempt to
    // make it first would not end in the end-of-data code that the loop expects.
    nQVVEK100::nTest::setPoolLimit(1 << 20);
    for (const tBytes& bytes : cases) {
        tReadMatrix read(bytes);
        EXPECT_EQ(read.status.getCode(), nQVULM100::kStatusEndOfData);
    }
    // The limit outlasts the loop, so it is put back for the tests that run after this one.
    nQVVEK100::nTest::setPoolLimit(nQVVEK100::nTest::kDefaultPoolLimit);
}

TEST(ConnectionStateMatrix, EveryTruncationAndFailedAllocationWhileReadingEndsInAnError)
{
    nQVTest::tLeakCheck leaks;
    tBytes stream = threeChannelBlock();
    const auto& bytes = stream.bytes();
    for (u64 cut = 0; cut < bytes.size(); ++cut) {
        tStatus2 status;
        tConnectionStateMatrix matrix(status);
        nQVFENRA100::tParameterBlock block;
        block.load(bytes.data(), cut);
        matrix.deserialize(block, status);
        EXPECT_TRUE(status.isFatal()) << "cut at " << cut;
    }
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tStatus2 status;
        tConnectionStateMatrix matrix(status);
        auto block = blockOf(threeChannelBlock());
        // Armed after the matrix and the block are made, so the failures fall on the reading
        // alone. The leak check of the run then also covers a matrix that was filled halfway.
        point.arm();
        matrix.deserialize(block, status);
        if (status.isNotFatal())
            EXPECT_EQ(matrix.areConnected(u"!", u"0"), 1u);
        else
            EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
    });
    EXPECT_GT(points, 10u);
}

TEST(ConnectionStateMatrix, ACopyKeepsTheTableShapeAndTellsWhenItFailed)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());
    read.matrix.reservePair(u"!", u"a");
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        point.arm();
        tConnectionStateMatrix copy(read.matrix);
        // A copy constructor has no status to fill, so failed() is how a copy tells that storage
        // ran out.
        EXPECT_EQ(copy.failed(), nQVVEK100::nTest::injectedFailures() != 0);
        if (copy.failed()) return;
        // The bucket count decides the table order and with it the channel indices. A copy with
        // another count could number its channels differently from the pair bytes it took over.
        EXPECT_EQ(copy.getNameTable().bucketCount(), read.matrix.getNameTable().bucketCount());
        EXPECT_EQ(copy.indexOf(u"0"), 2);
        // The reservation made on the source before the sweep must come along with the copy.
        EXPECT_EQ(copy.canConnectDirectly(u"a", u"!"), 0u);
        EXPECT_EQ(copy.areConnected(u"0", u"!"), 1u);
    });
    EXPECT_GT(points, 10u);
    EXPECT_FALSE(read.matrix.failed());
}

}  // namespace
