#include "parser/tAction.h"
#include "status/tStatus.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace nQVKOR100;
using nQVFENRA100::tParameterBlock;
using nQVTest::tBytes;

tTerminalAction terminal(
    u32 type, u32 trigger, u32 time, tNameView first, tNameView second, std::initializer_list<tNameView> path = {})
{
    tTerminalAction action;
    action.type = type;
    action.trigger = trigger;
    action.time = time;
    action.first = first;
    action.second = second;
    for (tNameView name : path) action.path.pushBack(tName(name));
    return action;
}

tRelayAction relayAction(u32 type, tNameView relay)
{
    tRelayAction action;
    action.type = type;
    action.trigger = tAction::kResetTrigger;
    action.time = 0;
    action.relay = relay;
    return action;
}

tRelayStateAction relayState(tNameView relay, u32 position, u32 count)
{
    tRelayStateAction action;
    action.relay = relay;
    action.position = position;
    action.count = count;
    return action;
}

tParameterBlock blockOf(const tBytes& bytes)
{
    tParameterBlock block;
    nQVTest::load(block, bytes.bytes());
    return block;
}

// connect along ch0-ch1-ch2, then a wait for trigger 3 with no names and no path.
const tBytes kTerminalStream = tBytes()
                                   .u32(2)
                                   .u32(10)
                                   .u32(111)
                                   .u32(0)
                                   .wstr(u"ch0")
                                   .wstr(u"ch2")
                                   .u32(3)
                                   .wstr(u"ch0")
                                   .wstr(u"ch1")
                                   .wstr(u"ch2")
                                   .u32(5)
                                   .u32(3)
                                   .u32(7)
                                   .wstr(u"")
                                   .wstr(u"")
                                   .u32(0);

// Timing steps 1 to 5 carry no relay name; 6 and 7 do.
const tBytes kRelayStream = tBytes()
                                .u32(4)
                                .u32(1)
                                .u32(111)
                                .u32(0)
                                .wstr(u"")
                                .u32(3)
                                .u32(111)
                                .u32(250)
                                .wstr(u"")
                                .u32(6)
                                .u32(111)
                                .u32(0)
                                .wstr(u"k9")
                                .u32(7)
                                .u32(111)
                                .u32(0)
                                .wstr(u"k1");

const tBytes kRelayStateStream =
    tBytes().u32(3).wstr(u"k1").u32(10438).u32(4).wstr(u"k2").u32(10437).u32(0).wstr(u"K3").u32(5).u32(9);

void expectSame(const tTerminalAction& a, const tTerminalAction& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.trigger, b.trigger);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.first.str(), b.first.str());
    EXPECT_EQ(a.second.str(), b.second.str());
    ASSERT_EQ(a.path.size(), b.path.size());
    for (u64 i = 0; i < a.path.size(); ++i) EXPECT_EQ(a.path[i].str(), b.path[i].str());
}

TEST(TerminalActions, StreamItemByItemAndReadBackInOrder)
{
    nQVTest::tLeakCheck leaks;
    tTerminalActions list;
    list.pushBack(terminal(10, 111, 0, u"ch0", u"ch2", {u"ch0", u"ch1", u"ch2"}));
    list.pushBack(terminal(5, 3, 7, u"", u""));
    tParameterBlock written;
    i32 status = 0;
    tTerminalActions::serialize(list, written.getWriter(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(nQVTest::contents(written), kTerminalStream.bytes());

    // The list read into held other records; they are gone, and each path holds only its own names.
    tTerminalActions read;
    read.pushBack(terminal(8, 1, 1, u"x", u"y", {u"x", u"z", u"y"}));
    tParameterBlock in = blockOf(kTerminalStream);
    tTerminalActions::deserialize(read, in.getReader(), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(read.size(), 2u);
    expectSame(read[0], list[0]);
    expectSame(read[1], list[1]);

    tParameterBlock again;
    tTerminalActions::serialize(read, again.getWriter(), status);
    EXPECT_EQ(nQVTest::contents(again), kTerminalStream.bytes());
}

TEST(RelayActions, ReadTimingStepsAndRelaysUnchanged)
{
    nQVTest::tLeakCheck leaks;
    tRelayActions list;
    tParameterBlock in = blockOf(kRelayStream);
    i32 status = 0;
    tRelayActions::deserialize(list, in.getReader(), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].type, 1u);
    EXPECT_TRUE(list[0].relay.empty());
    EXPECT_EQ(list[1].type, 3u);
    EXPECT_EQ(list[1].time, 250u);
    EXPECT_EQ(list[2].relay.str(), u"k9");
    EXPECT_EQ(list[3].type, 7u);
    EXPECT_EQ(list[3].trigger, 111u);

    // The items written one by one, after the count, are the stream again.
    tParameterBlock out;
    out.getWriter().writeU32(4, status);
    for (const tRelayAction& action : list) tRelayActions::writeItem(action, out.getWriter(), status);
    EXPECT_EQ(nQVTest::contents(out), kRelayStream.bytes());
}

TEST(RelayStateActions, StreamNamePositionAndCountAndTakeAnyValue)
{
    nQVTest::tLeakCheck leaks;
    tRelayStateAction fresh;
    EXPECT_TRUE(fresh.relay.empty());
    EXPECT_EQ(fresh.position, tRelayStateAction::kOpen);
    EXPECT_EQ(fresh.count, 0u);

    tRelayStateActions list;
    tParameterBlock in = blockOf(kRelayStateStream);
    i32 status = 0;
    tRelayStateActions::deserialize(list, in.getReader(), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].position, tRelayStateAction::kClosed);
    EXPECT_EQ(list[0].count, 4u);
    EXPECT_EQ(list[2].relay.str(), u"K3");
    EXPECT_EQ(list[2].position, 5u);  // not validated
    EXPECT_EQ(list[2].count, 9u);

    tParameterBlock out;
    tRelayStateActions::serialize(list, out.getWriter(), status);
    EXPECT_EQ(nQVTest::contents(out), kRelayStateStream.bytes());
}

TEST(ActionLists, ACountOfZeroEmptiesTheList)
{
    nQVTest::tLeakCheck leaks;
    i32 status = 0;
    tTerminalActions terminals;
    terminals.pushBack(terminal(8, 0, 0, u"a", u"b"));
    tParameterBlock a = blockOf(tBytes().u32(0));
    tTerminalActions::deserialize(terminals, a.getReader(), status);
    EXPECT_TRUE(terminals.empty());

    tRelayActions relays;
    relays.pushBack(relayAction(6, u"k1"));
    tParameterBlock b = blockOf(tBytes().u32(0));
    tRelayActions::deserialize(relays, b.getReader(), status);
    EXPECT_TRUE(relays.empty());

    tRelayStateActions states;
    states.pushBack(relayState(u"k1", 10438, 1));
    tParameterBlock c = blockOf(tBytes().u32(0));
    tRelayStateActions::deserialize(states, c.getReader(), status);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(status, 0);

    tParameterBlock out;
    tTerminalActions::serialize(terminals, out.getWriter(), status);
    tRelayStateActions::serialize(states, out.getWriter(), status);
    EXPECT_EQ(nQVTest::contents(out), tBytes().u32(0).u32(0).bytes());
}

TEST(ActionLists, DoNothingOnAnErrorHeld)
{
    nQVTest::tLeakCheck leaks;
    const i32 held = -223100;
    tParameterBlock in = blockOf(kTerminalStream);
    tTerminalActions terminals;
    terminals.pushBack(terminal(8, 0, 0, u"a", u"b"));
    tRelayActions relays;
    relays.pushBack(relayAction(6, u"k1"));
    tRelayStateActions states;
    states.pushBack(relayState(u"k1", 10438, 1));
    tTerminalAction record = terminal(9, 0, 0, u"a", u"b");

    i32 status = held;
    tTerminalActions::deserialize(terminals, in.getReader(), status);
    tRelayActions::deserialize(relays, in.getReader(), status);
    tRelayStateActions::deserialize(states, in.getReader(), status);
    record.reset(status);
    EXPECT_EQ(in.readPosition(), 0u);
    EXPECT_EQ(terminals.size(), 1u);
    EXPECT_EQ(relays.size(), 1u);
    EXPECT_EQ(states.size(), 1u);
    EXPECT_EQ(record.type, 9u);

    tParameterBlock out;
    tTerminalActions::serialize(terminals, out.getWriter(), status);
    tRelayStateActions::serialize(states, out.getWriter(), status);
    tRelayActions::writeItem(relays[0], out.getWriter(), status);
    EXPECT_EQ(out.getSize(), 0u);

    tStatus2 failed;
    setError(failed, held);
    serializeU32VectorList(tU32VectorList(), out, failed);
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_EQ(status, held);
    EXPECT_EQ(failed.getCode(), held);
}

TEST(TerminalAction, ResetMakesAResetRecord)
{
    nQVTest::tLeakCheck leaks;
    tTerminalAction action = terminal(10, 4, 9, u"ch0", u"ch2", {u"ch0", u"ch1", u"ch2"});
    i32 status = 0;
    action.reset(status);
    expectSame(action, terminal(0, 111, 0, u"", u""));
    EXPECT_EQ(status, 0);
}

TEST(U32VectorList, StreamsTheOuterCountThenEachLengthAndValues)
{
    nQVTest::tLeakCheck leaks;
    tU32VectorList lists;
    lists.resize(3);
    lists[0].pushBack(1);
    lists[0].pushBack(2);
    lists[2].pushBack(0xFFFFFFFF);
    tParameterBlock out;
    tStatus2 status;
    serializeU32VectorList(lists, out, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(nQVTest::contents(out), tBytes().u32(3).u32(2).u32(1).u32(2).u32(0).u32(1).u32(0xFFFFFFFF).bytes());

    // A block that is too small stops the writing with the block's own code.
    tParameterBlock small(10);
    serializeU32VectorList(lists, small, status);
    EXPECT_EQ(status.getCode(), nQVULM100::kStatusBlockFull);
}

// The three readers under every truncation of their stream, a count the stream does not back, and
// the failure of each allocation in turn.
struct tReader {
    const char* name;
    const tBytes* stream;
    void (*read)(nQVULM100::iObjectReader& reader, i32& status);
};

template <class List> void readInto(nQVULM100::iObjectReader& reader, i32& status)
{
    List list;
    List::deserialize(list, reader, status);
    if (status == 0) {
        EXPECT_FALSE(list.empty());
    }
    EXPECT_LE(list.capacity(), 4u);
}

const tReader kReaders[] = {
    {"terminal", &kTerminalStream, readInto<tTerminalActions>},
    {"relay", &kRelayStream, readInto<tRelayActions>},
    {"relay state", &kRelayStateStream, readInto<tRelayStateActions>},
};

TEST(ActionLists, EveryTruncationEndsInAnErrorWithNothingLeaked)
{
    nQVTest::tLeakCheck leaks;
    for (const tReader& reader : kReaders) {
        const auto& bytes = reader.stream->bytes();
        for (u64 cut = 0; cut < bytes.size(); ++cut) {
            tParameterBlock block;
            block.load(bytes.data(), cut);
            i32 status = 0;
            reader.read(block.getReader(), status);
            EXPECT_EQ(status, nQVULM100::kStatusEndOfData) << reader.name << " cut at " << cut;
        }
        // A count of four billion over the same items reads them and stops at the end of the data.
        std::vector<u8> huge = bytes;
        huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
        tParameterBlock block;
        nQVTest::load(block, huge);
        i32 status = 0;
        reader.read(block.getReader(), status);
        EXPECT_EQ(status, nQVULM100::kStatusEndOfData) << reader.name;
    }
}

TEST(ActionLists, EachFailedAllocationEndsInOutOfMemoryWithNothingLeaked)
{
    nQVTest::tLeakCheck leaks;
    for (const tReader& reader : kReaders) {
        u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
            nQVTest::tLeakCheck each;
            tParameterBlock block = blockOf(*reader.stream);
            point.arm();
            i32 status = 0;
            reader.read(block.getReader(), status);
            EXPECT_TRUE(status == 0 || status == kStatusOutOfMemory) << reader.name << " " << status;
            EXPECT_TRUE(status != 0 || nQVVEK100::nTest::injectedFailures() == 0) << reader.name;
        });
        EXPECT_GE(points, 3u) << reader.name;
    }
}

}  // namespace
