/*
 * Stores the input channels of multiplexer common channels and uses them to block pairs in a
 * connection matrix. Names are compared without regard to case, and the first list given for a
 * common channel stays. The blocking tests read a three-channel matrix from bytes, reserve the
 * inputs of a common channel and ask the matrix whether a pair may still connect; a reservation
 * lasts until it is released. Lookups by channel number need indexInputs to run after the last
 * list was added.
 */
#include "connectionState/tConnectionStateMatrix.h"
#include "connectionState/tMUXList.h"
#include "status/codes.h"
#include "tests/connectionState/modelFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace nQVKOR100;
using nQVTest::blockOf;
using nQVTest::tBytes;
using nQVTest::threeChannelBlock;
using nQVTest::tReadMatrix;

// The result of find is dereferenced without a check, so common must already have an entry. One
// without inputs gives an empty vector.
std::vector<std::u16string> inputsOf(const tMUXList& list, tNameView common)
{
    std::vector<std::u16string> names;
    for (const tName& input : *list.getMapRef().find(common)) names.emplace_back(input.str());
    return names;
}

TEST(MUXList, ListsSplitAtCommasAndTheFirstListOfACommonChannelStays)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    tMUXList list(status);
    list.addMUXList(u"com", u",a,, b,", status);
    // COM and com are the same common channel, so this list is dropped, and without an error: the
    // status is still 0 below.
    list.addMUXList(u"COM", u"c", status);
    // An empty list is accepted and still makes the name a common channel, one with no inputs.
    list.addMUXList(u"other", u"", status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(inputsOf(list, u"com"), (std::vector<std::u16string>{u"a", u" b"}));
    EXPECT_TRUE(inputsOf(list, u"other").empty());

    EXPECT_EQ(list.isMUXCommonChannel(u"Com", status), 1u);
    EXPECT_EQ(list.isMUXCommonChannel(u"a", status), 0u);
    EXPECT_EQ(list.isMUXInputChannelInList(u"com", u"A", status), 1u);
    EXPECT_EQ(list.isMUXInputChannelInList(u"com", u"b", status), 0u);  // the blank belongs to the name
    // The question has a direction. Here a is an input and not a common channel, which answers 0
    // and sets no error, whereas getMUXInputChannels reports one for the same name.
    EXPECT_EQ(list.isMUXInputChannelInList(u"a", u"com", status), 0u);
    EXPECT_EQ(status.getCode(), 0);

    tMUXList::tInputs out;
    // A leftover element that the call has to remove: the size afterwards is 2, not 3.
    out.pushBack(tName(u"old"));
    list.getMUXInputChannels(u"COM", out, status);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].str(), u"a");
    list.getMUXInputChannels(u"a", out, status);
    EXPECT_EQ(status.getCode(), kStatusNotMUXCommon);
}

TEST(MUXList, TheStreamIsTheCountThenEachCommonChannelWithItsInputs)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    tMUXList list(status);
    EXPECT_EQ(nQVTest::writtenBy(list), tBytes().u32(0).bytes());

    auto bytes = tBytes().u32(2).wstr(u"com").u32(2).wstr(u"a").wstr(u"b").wstr(u"COM").u32(1).wstr(u"c");
    auto block = blockOf(bytes);
    list.deserialize(block, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(list.getMapRef().size(), 1u);  // a repeated common channel keeps its first list
    // The count written is that of the entries kept, 1 and not the 2 that was read, and the name
    // has the spelling of its first occurrence.
    EXPECT_EQ(nQVTest::writtenBy(list), tBytes().u32(1).wstr(u"com").u32(2).wstr(u"a").wstr(u"b").bytes());
}

// In the three-channel block "!"-"0" is an established hop and "!"-"a" a free pair.
TEST(MUXList, BlockingAMUXLeavesEveryByteAsItFoundItAndNests)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());
    tConnectionStateMatrix& matrix = read.matrix;
    auto before = nQVTest::writtenBy(matrix);
    tStatus2 status;
    tMUXList list(status);
    list.addMUXList(u"!", u"a,0", status);
    // Both lists cover the pair "!"-"a", once from either side, so the two reservations below hold
    // the same pair twice.
    list.addMUXList(u"a", u"!", status);

    list.reserveMUXInputChannels(u"!", matrix, status);
    list.reserveMUXInputChannels(u"a", matrix, status);
    EXPECT_EQ(matrix.canConnectDirectly(u"!", u"a"), 0u);
    // "0" is an input of "!" as well, but reserving it does not break the established hop.
    EXPECT_EQ(matrix.areDirectlyConnected(u"!", u"0"), 1u);
    // The pair is blocked at this point and the bytes are still the same, so a reservation is not
    // part of what the matrix writes.
    EXPECT_EQ(nQVTest::writtenBy(matrix), before);

    list.unreserveMUXInputChannels(u"a", matrix, status);
    EXPECT_EQ(matrix.canConnectDirectly(u"!", u"a"), 0u);  // still held by the outer reservation
    list.unreserveMUXInputChannels(u"!", matrix, status);
    EXPECT_EQ(matrix.canConnectDirectly(u"!", u"a"), 1u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(nQVTest::writtenBy(matrix), before);

    // A channel that is no common channel is refused and blocks nothing.
    list.reserveMUXInputChannels(u"0", matrix, status);
    // The error stays in this status, which is why the clean state was checked before this call.
    EXPECT_EQ(status.getCode(), kStatusNotMUXCommon);
    EXPECT_EQ(matrix.canConnectDirectly(u"!", u"a"), 1u);
}

// The index by channel answers as the names do, for the channels of the matrix it was built over.
TEST(MUXList, TheIndexByChannelAnswersAsTheNamesDo)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());  // "!" 0, "a" 1, "0" 2
    tStatus2 status;
    tMUXList list(status);
    list.addMUXList(u"!", u"A,x,0", status);  // x is no channel
    list.addMUXList(u"y", u"a", status);  // nor is y
    list.addMUXList(u"a", u"0", status);
    list.indexInputs(read.matrix, status);
    ASSERT_EQ(status.getCode(), 0);
    const char16_t* names[] = {u"!", u"a", u"0"};
    // Covers all nine combinations, including a channel with itself. By the lists above the pairs
    // that hold are (0, 1), (0, 2) and (1, 2); "A" counts as channel "a", and x and y have no
    // number to ask for.
    for (u64 common = 0; common < 3; ++common)
        for (u64 input = 0; input < 3; ++input)
            EXPECT_EQ(
                list.isInputAt(common, input), list.isMUXInputChannelInList(names[common], names[input], status) != 0)
                << common << " " << input;
    EXPECT_TRUE(list.isInputAt(0, 2));
    // "0" is an input of "!" but has no list of its own yet, so the reversed pair is false.
    EXPECT_FALSE(list.isInputAt(2, 0));
    // The largest u64 lies far beyond the three channels; such a number has to answer false
    // instead of being used as a position.
    EXPECT_FALSE(list.isInputAt(~u64{0}, 1));

    // A list added after the index drops it: no stale answer survives.
    list.addMUXList(u"0", u"!", status);
    // This pair was true before and its list has not changed. Until indexInputs runs again, the
    // lookup by number answers false even for lists that were indexed earlier.
    EXPECT_FALSE(list.isInputAt(0, 2));
    list.indexInputs(read.matrix, status);
    EXPECT_TRUE(list.isInputAt(2, 0));
}

// The three operations that need a common channel refuse any other name at one site.
TEST(MUXList, ANameThatIsNoCommonChannelIsRefusedAtOneSite)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());
    tStatus2 status;
    tMUXList list(status);
    list.addMUXList(u"!", u"a", status);
    tMUXList::tInputs out;
    tStatus2 refused[3];
    // The name a does occur in the lists, but as an input; that does not make it a common channel.
    list.getMUXInputChannels(u"a", out, refused[0]);
    list.reserveMUXInputChannels(u"a", read.matrix, refused[1]);
    list.unreserveMUXInputChannels(u"a", read.matrix, refused[2]);
    for (const tStatus2& r : refused) {
        EXPECT_EQ(r.getCode(), kStatusNotMUXCommon);
        EXPECT_NE(std::string_view(r.getFile()).find("tMUXList.cpp"), std::string_view::npos);
        // The status records where its error was set, so equal lines mean that the three
        // operations share one check.
        EXPECT_EQ(r.getLine(), refused[0].getLine());
    }
}

TEST(MUXList, UnblockingRunsWhateverTheStatusHolds)
{
    nQVTest::tLeakCheck leaks;
    tReadMatrix read(threeChannelBlock());
    tStatus2 status;
    tMUXList list(status);
    list.addMUXList(u"!", u"a", status);
    list.reserveMUXInputChannels(u"!", read.matrix, status);
    // Stands for a failure between reserving and releasing. If the release were skipped because of
    // it, the pair would stay blocked for later requests.
    setError(status, kStatusNoFreeRoute);
    list.unreserveMUXInputChannels(u"!", read.matrix, status);
    EXPECT_EQ(read.matrix.canConnectDirectly(u"!", u"a"), 1u);
    // The release leaves the earlier error in place, so the caller still sees the first cause.
    EXPECT_EQ(status.getCode(), kStatusNoFreeRoute);
}

TEST(MUXList, EachFailedAllocationIsReportedAndNoPairStaysBlocked)
{
    nQVTest::tLeakCheck leaks;
    auto bytes = tBytes().u32(2).wstr(u"!").u32(2).wstr(u"a").wstr(u"0").wstr(u"x").u32(1).wstr(u"y");
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tReadMatrix read(threeChannelBlock());
        tStatus2 status;
        tMUXList list(status);
        auto block = blockOf(bytes);
        point.arm();
        list.deserialize(block, status);
        list.addMUXList(u"z", u"a,b", status);
        list.reserveMUXInputChannels(u"!", read.matrix, status);
        tStatus2 cleanUp;
        // If reading failed before "!" was stored, releasing it would be refused as no common
        // channel. The question goes to a status of its own, as the main one may already hold an
        // error.
        if (list.isMUXCommonChannel(u"!", cleanUp) != 0) list.unreserveMUXInputChannels(u"!", read.matrix, status);
        // Without a failure there are three entries: "!" and "x" from the stream and "z" from the
        // call.
        if (status.isFatal())
            EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
        else
            EXPECT_EQ(list.getMapRef().size(), 3u);
        // Has to hold wherever the allocation failed, be it in reading, adding or reserving.
        EXPECT_EQ(read.matrix.canConnectDirectly(u"!", u"a"), 1u);
    });
    EXPECT_GT(points, 5u);

    // The list announces two inputs but the bytes end after the first, so the read must report the
    // end of the data.
    auto truncated = tBytes().u32(1).wstr(u"!").u32(2).wstr(u"a");
    tStatus2 status;
    tMUXList list(status);
    auto block = blockOf(truncated);
    list.deserialize(block, status);
    EXPECT_EQ(status.getCode(), nQVULM100::kStatusEndOfData);
}

}  // namespace
