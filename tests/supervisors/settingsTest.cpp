// The three settings objects as they cross from user mode: their streams item by item, written out by
// hand, their copies and clones, and streams whose counts the bytes do not back.
#include "platform/vek/allocatorControl.h"
#include "supervisors/tFIFOSettings.h"
#include "supervisors/tSoftwareTriggerSettings.h"
#include "supervisors/tTimingSettings.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVFENRA100::tParameterBlock;
using nQVULM100::tGUID;

const std::array<u8, 16> kGUIDBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

tBytes& guid(tBytes& bytes)
{
    for (u8 b : kGUIDBytes) bytes.u8(b);
    return bytes;
}

template <class T> std::vector<u8> streamOf(const T& object, i32& code)
{
    tParameterBlock block;
    object.writeExternal(block.getWriter(), code);
    return contents(block);
}

template <class T> void readFrom(T& object, const std::vector<u8>& bytes, i32& code)
{
    tParameterBlock block;
    load(block, bytes);
    object.readExternal(block.getReader(), code);
}

TEST(TimingSettings, StreamTheFrameworkPartTheEightValuesAndTheGUID)
{
    tLeakCheck leaks;
    tTimingSettings settings;
    tStatus2 status;
    settings.setRuntimePrimitiveID(9);
    settings.getTimingInfoRef(status).setCloseSettlingTime(500, status);
    settings.getTimingInfoRef(status).setScanConDelay(7, status);
    settings.setDeviceGUID(tGUID(kGUIDBytes), status);
    i32 code = 0;
    tBytes expected;
    expected.u32(9).u32(0xFFFFFFFF).u32(500).u32(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(7).u32(0).u32(0xFFFFFFFF);
    EXPECT_EQ(streamOf(settings, code), guid(expected).bytes());

    tTimingSettings read;
    readFrom(read, expected.bytes(), code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read.getRuntimePrimitiveID(), 9u);
    EXPECT_EQ(read.getTimingInfoRef(status), settings.getTimingInfoRef(status));
    EXPECT_EQ(read.getDeviceGUID(status), settings.getDeviceGUID(status));
}

TEST(TimingSettings, AFailedCloneReportsOutOfMemory)
{
    tLeakCheck leaks;
    tTimingSettings settings;
    nQVVEK100::nTest::failAllocation(1);
    i32 code = 0;
    EXPECT_EQ(settings.clone(code), nullptr);
    nQVVEK100::nTest::failAllocation(0);
    EXPECT_EQ(code, kStatusOutOfMemory);
}

TEST(FIFOSettings, ADefaultObjectStreamsItsTwelveItemsAndReadsBack)
{
    tLeakCheck leaks;
    tFIFOSettings settings;
    settings.setRuntimePrimitiveID(4);
    i32 code = 0;
    tBytes expected;
    // Actions, held, accessory names, topology, command class, time, continuous, wait, HVAB.
    expected.u32(4).u32(0).u32(1).u32(0).wstr(u"").str("").u32(0).u32(1).u32(0).u32(0);
    guid(expected);
    expected.u32(10110);
    std::vector<u8> bytes = streamOf(settings, code);
    ASSERT_EQ(code, 0);
    std::vector<u8> withNullGUID = expected.bytes();
    std::fill(withNullGUID.end() - 20, withNullGUID.end() - 4, 0);
    EXPECT_EQ(bytes, withNullGUID);

    tFIFOSettings read;
    tStatus2 set;
    read.setContinuous(0, set);
    readFrom(read, expected.bytes(), code);
    EXPECT_EQ(code, 0);
    tStatus2 status;
    EXPECT_EQ(read.getContinuous(status), 1u);
    EXPECT_EQ(read.getBreakMode(status), 10110u);
    EXPECT_EQ(read.getTerminalActionsHeld(), 1u);
    EXPECT_EQ(read.getDeviceGUID(status), tGUID(kGUIDBytes));
}

TEST(FIFOSettings, AShallowCopyKeepsEverythingButTheActions)
{
    tLeakCheck leaks;
    tFIFOSettings settings;
    tStatus2 status;
    settings.setTerminalPathActions(
        requests({connect(u"a", u"b"), disconnect(u"a", u"b"), connect(u"a", u"c")}), status);
    settings.setTopologyName(u"mux4", status);
    settings.setCommandClass("nQVKOR100::tCA1Command", status);
    settings.setReserveHVAB(1, status);
    settings.setRuntimePrimitiveID(6);

    tFIFOSettings kept;
    kept.shallowCopy(settings);
    EXPECT_TRUE(kept.getTerminalPathActions(status).empty());
    EXPECT_EQ(kept.getTerminalActionsHeld(), 0u);
    EXPECT_EQ(kept.getTopologyName(status), tName(u"MUX4"));
    EXPECT_EQ(kept.getCommandClass(status).str(), "nQVKOR100::tCA1Command");
    EXPECT_EQ(kept.getReserveHVAB(status), 1u);
    EXPECT_EQ(kept.getRuntimePrimitiveID(), 6u);

    // A stream carries the flag as it was; a copy holds its actions again.
    i32 code = 0;
    tFIFOSettings read;
    readFrom(read, streamOf(kept, code), code);
    EXPECT_EQ(read.getTerminalActionsHeld(), 0u);
    tFIFOSettings copy(kept);
    EXPECT_EQ(copy.getTerminalActionsHeld(), 1u);
    readFrom(read, streamOf(settings, code), code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read.getTerminalPathActions(status).size(), 3u);
    EXPECT_EQ(read.getTerminalPathActions(status)[2].second.str(), u"c");
}

TEST(FIFOSettings, ClonesOrReportsWhyNot)
{
    tLeakCheck leaks;
    tFIFOSettings settings;
    tStatus2 status;
    settings.setTerminalPathActions(requests({connect(u"a", u"b")}), status);
    nQVVEK100::tVector<tName> names;
    names.pushBack(tName(u"ch2"));
    settings.setAccessoryAdditionalEmptyTerminals(names, status);
    u64 points = sweepAllocations([&](const tFaultPoint& point) {
        i32 code = 0;
        point.arm();
        nQVULM100::iCloneable* clone = settings.clone(code);
        EXPECT_TRUE(clone == nullptr ? code == kStatusOutOfMemory : code == 0 || code == kStatusOutOfMemory);
        if (clone != nullptr) {
            i32 own = 0;
            clone->getClass(own).deleteInstance(clone, own);
        }
    });
    EXPECT_GT(points, 3u);
}

TEST(Settings, CountsTheBytesDoNotBackEndTheReadingAtOnce)
{
    tLeakCheck leaks;
    {
        tFIFOSettings settings;
        i32 code = 0;
        readFrom(settings, tBytes().u32(0).u32(0).u32(1).u32(0xFFFFFFFF).bytes(), code);
        EXPECT_EQ(code, nQVULM100::kStatusEndOfData);
    }
    for (const std::vector<u8>& bytes :
        {tBytes().u32(0).u32(0xFFFFFFFF).bytes(), tBytes().u32(0).u32(1).u32(0xFFFFFFFF).u32(3).bytes()}) {
        tSoftwareTriggerSettings settings;
        i32 code = 0;
        u64 calls = nQVVEK100::nTest::allocatorCounts().calls;
        readFrom(settings, bytes, code);
        EXPECT_EQ(code, nQVULM100::kStatusEndOfData);
        EXPECT_LT(nQVVEK100::nTest::allocatorCounts().calls - calls, 8u) << "nothing reserved for the count";
    }
}

tPrimitiveIDGroups groupsOf(std::initializer_list<std::initializer_list<u32>> groups)
{
    tPrimitiveIDGroups out;
    for (auto group : groups) {
        tPrimitiveIDGroup ids;
        for (u32 id : group) ids.pushBack(id);
        out.pushBack(ids);
    }
    return out;
}

TEST(SoftwareTriggerSettings, StreamTheirGroupsAndTheirStatus)
{
    tLeakCheck leaks;
    tStatus2 status;
    struct tCase {
        tPrimitiveIDGroups groups;
        tBytes stream;
    };
    tCase cases[] = {
        {groupsOf({{3, 5}, {7}}), tBytes().u32(2).u32(2).u32(2).u32(3).u32(5).u32(1).u32(7).i32(0)},
        {groupsOf({}), tBytes().u32(2).u32(0).i32(0)},
    };
    for (tCase& c : cases) {
        tSoftwareTriggerSettings settings;
        settings.setRuntimePrimitiveID(2);
        settings.setPrimitivesToTrigger(c.groups, status);
        i32 code = 0;
        EXPECT_EQ(streamOf(settings, code), c.stream.bytes());
        tSoftwareTriggerSettings read;
        readFrom(read, c.stream.bytes(), code);
        EXPECT_EQ(code, 0);
        ASSERT_EQ(read.getPrimitivesToTrigger(status).size(), c.groups.size());
        for (u64 g = 0; g < c.groups.size(); ++g)
            EXPECT_TRUE(std::ranges::equal(read.getPrimitivesToTrigger(status)[g], c.groups[g]));
    }
}

TEST(SoftwareTriggerSettings, TravelWithTheirStatus)
{
    tLeakCheck leaks;
    for (i32 stored : {240000, -50352}) {
        tSoftwareTriggerSettings settings;
        i32 code = 0;
        readFrom(settings, tBytes().u32(0).u32(0).i32(stored).bytes(), code);
        EXPECT_EQ(code, stored) << "a successful reader takes the stored code";
        EXPECT_EQ(settings.getStatus().getCode(), stored);

        i32 warned = 7;
        readFrom(settings, tBytes().u32(0).u32(0).i32(stored).bytes(), warned);
        EXPECT_EQ(warned, stored < 0 ? stored : 7) << "a warning gives way to an error only";

        // A copy carries the stored status by the first-error rule; clearing drops it.
        tSoftwareTriggerSettings copy(settings);
        EXPECT_EQ(copy.getStatus().getCode(), stored);
        tStatus2 status;
        copy.clearStatus(status);
        EXPECT_EQ(copy.getStatus().getCode(), 0);
        EXPECT_EQ(copy.getStatus().getDescription(), nullptr);
    }
}

}  // namespace
