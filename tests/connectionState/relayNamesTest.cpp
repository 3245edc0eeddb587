#include "connectionState/tChannelNamesVector.h"
#include "connectionState/tRelayNamesAndID.h"
#include "connectionState/tSwitchChannels.h"
#include "status/codes.h"
#include "tests/connectionState/modelFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace nQVKOR100;
using nQVTest::blockOf;
using nQVTest::tBytes;

// The name-map hash of a one-unit name u is 5381 * 33 + u = 177573 + u, and 177573 = 920 * 193 + 13:
// "0" (48) and "ñ" (241) both fall into bucket 61 of a new map.
constexpr std::u16string_view kFirstInBucket61 = u"0";
constexpr std::u16string_view kSecondInBucket61 = u"\u00F1";

tRelayInformation relay(u32 number, std::initializer_list<u32> lines, i32 value)
{
    tRelayInformation information;
    information.relayNumber = number;
    for (u32 line : lines) information.lines.lines().pushBack(line);
    information.value = value;
    return information;
}

std::vector<u8> written(const tRelayInformationMap& map)
{
    nQVFENRA100::tParameterBlock block;
    i32 status = 0;
    map.writeExternal(block.getWriter(), status);
    EXPECT_EQ(status, 0);
    return nQVTest::contents(block);
}

TEST(RelayNames, LookupsIgnoreCaseAndUnknownNamesGetTheDefaultRecord)
{
    nQVTest::tLeakCheck leaks;
    tRelayNamesAndID relays;
    relays.getMapRef().map().insert(u"Relay1", relay(12, {3}, 0));

    tStatus2 status;
    EXPECT_EQ(relays.getRelayNumber(u"RELAY1", status), 12u);
    EXPECT_EQ(relays.getRelayInformation(u"relay1", status).lines.lines()[0], 3u);
    EXPECT_EQ(status.getCode(), 0);

    const tRelayInformation& missing = relays.getRelayInformation(u"k9", status);
    EXPECT_EQ(&missing, &defaultRelayInformation());
    EXPECT_EQ(missing.relayNumber, 0xFFFFFFFFu);
    EXPECT_EQ(status.getCode(), kStatusRelayUnknown);
    EXPECT_EQ(nQVTest::reportedText(status, nUsage::kRelay), u"k9");
    EXPECT_EQ(status.getDescription()->itemCount(), 1u);  // no driver GUID: the directory knows none

    // Once the status holds an error, even a known name gives the default.
    EXPECT_EQ(relays.getRelayNumber(u"Relay1", status), 0xFFFFFFFFu);
}

TEST(RelayNames, TheMapStreamsInMapOrderAndReversesEachChainOnAReadBack)
{
    nQVTest::tLeakCheck leaks;
    tRelayInformationMap map;
    map.map().insert(kFirstInBucket61, relay(5, {1, 2}, -3));
    map.map().insert(kSecondInBucket61, relay(7, {}, 0));

    // The later insertion heads the chain.
    auto secondFirst = tBytes()
                           .u64(2)
                           .wstr(kSecondInBucket61)
                           .u32(7)
                           .u64(0)
                           .i32(0)
                           .wstr(kFirstInBucket61)
                           .u32(5)
                           .u64(2)
                           .u32(1)
                           .u32(2)
                           .i32(-3);
    EXPECT_EQ(written(map), secondFirst.bytes());

    tRelayInformationMap readBack;
    auto block = blockOf(secondFirst);
    i32 status = 0;
    readBack.readExternal(block.getReader(), status);
    ASSERT_EQ(status, 0);
    auto firstFirst = tBytes()
                          .u64(2)
                          .wstr(kFirstInBucket61)
                          .u32(5)
                          .u64(2)
                          .u32(1)
                          .u32(2)
                          .i32(-3)
                          .wstr(kSecondInBucket61)
                          .u32(7)
                          .u64(0)
                          .i32(0);
    EXPECT_EQ(written(readBack), firstFirst.bytes());

    // A copy iterates like its source.
    tRelayInformationMap copy(readBack);
    EXPECT_EQ(written(copy), firstFirst.bytes());
}

TEST(RelayNames, TheMapGrowsPastItsBucketCountToTheNextPrime)
{
    nQVTest::tLeakCheck leaks;
    tRelayInformationMap map;
    for (u32 i = 0; i < 193; ++i) map.map().insert(nQVTest::numbered(u"r", i), relay(i, {}, 0));
    EXPECT_EQ(map.map().size(), 193u);
    EXPECT_EQ(map.map().bucketCount(), 193u);

    map.map().insert(nQVTest::numbered(u"r", 193), relay(193, {}, 0));
    EXPECT_EQ(map.map().bucketCount(), 389u);
    u64 last = 0;
    u64 count = 0;
    for (auto& entry : map.map()) {
        u64 bucket = nQVCALD100::caseInsensitiveHash(entry.name().str()) % 389;
        EXPECT_GE(bucket, last) << "iteration follows the buckets of the grown table";
        last = bucket;
        ++count;
    }
    EXPECT_EQ(count, 194u);
}

// Stored in a table that could not grow, the 194th entry would leave the map in the order of 193
// buckets: the stream order and the route search's tie-breaks would follow that order.
TEST(RelayNames, AMapThatCannotGrowWhileReadingReportsIt)
{
    nQVTest::tLeakCheck leaks;
    tBytes stream;
    stream.u64(194);
    for (u32 i = 0; i < 194; ++i) stream.wstr(nQVTest::numbered(u"r", i)).u32(i).u64(0).i32(0);
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tRelayInformationMap map;
        auto block = blockOf(stream);
        point.arm();
        i32 status = 0;
        map.readExternal(block.getReader(), status);
        if (status == 0) {
            EXPECT_EQ(map.map().size(), 194u);
            EXPECT_EQ(map.map().bucketCount(), 389u);
        } else {
            EXPECT_EQ(status, kStatusOutOfMemory);
        }
    });
    EXPECT_GT(points, 194u);
}

TEST(RelayNames, ARelayRecordStreamsItsThreeFields)
{
    nQVTest::tLeakCheck leaks;
    nQVFENRA100::tParameterBlock block;
    i32 status = 0;
    relay(9, {}, 4).writeExternal(block.getWriter(), status);
    EXPECT_EQ(nQVTest::contents(block), tBytes().u32(9).u64(0).i32(4).bytes());

    tRelayInformation read;
    read.readExternal(block.getReader(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read.relayNumber, 9u);
    EXPECT_EQ(read.value, 4);
}

TEST(RelayNames, AHugeLineCountReservesNothingTheStreamCannotBack)
{
    nQVTest::tLeakCheck leaks;
    tAnalogBusLines lines;
    auto block = blockOf(tBytes().u64(~u64{0}).u32(6));
    i32 status = 0;
    lines.readExternal(block.getReader(), status);
    EXPECT_EQ(status, nQVULM100::kStatusEndOfData);
    ASSERT_EQ(lines.lines().size(), 1u);
    EXPECT_EQ(lines.lines()[0], 6u);
    EXPECT_LE(lines.lines().capacity(), 1u);
}

const tBytes kRelayMapStream =
    tBytes().u64(2).wstr(u"k1").u32(1).u64(2).u32(0).u32(3).i32(0).wstr(u"k2").u32(2).u64(1).u32(1).i32(-1);

TEST(RelayNames, EveryTruncationOfTheMapStreamEndsInAnError)
{
    nQVTest::tLeakCheck leaks;
    const auto& bytes = kRelayMapStream.bytes();
    for (u64 cut = 0; cut < bytes.size(); ++cut) {
        tRelayInformationMap map;
        nQVFENRA100::tParameterBlock block;
        block.load(bytes.data(), cut);
        i32 status = 0;
        map.readExternal(block.getReader(), status);
        EXPECT_LT(status, 0) << "cut at " << cut;
    }
}

TEST(RelayNames, EachFailedAllocationWhileReadingOrCloningIsReportedWithNothingLeaked)
{
    nQVTest::tLeakCheck leaks;
    u64 points = nQVTest::sweepAllocations([](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tRelayInformationMap map;
        auto block = blockOf(kRelayMapStream);
        point.arm();
        i32 status = 0;
        map.readExternal(block.getReader(), status);
        nQVULM100::iCloneable* copy = map.clone(status);
        if (status == 0) {
            const auto& copied = nQVTest::castClone<tRelayInformationMap>(copy)->map();
            EXPECT_EQ(copied.size(), 2u);
            EXPECT_EQ(copied.find(u"k1")->lines.lines()[1], 3u);
            EXPECT_EQ(copied.find(u"k2")->value, -1);
        } else {
            EXPECT_EQ(status, kStatusOutOfMemory);
        }
        delete copy;
    });
    EXPECT_GT(points, 4u);

    // A record's copy that cannot allocate its lines is reported too.
    nQVTest::sweepAllocations([](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tRelayInformation information = relay(3, {1, 2}, 0);
        point.arm();
        i32 status = 0;
        nQVULM100::iCloneable* copy = information.clone(status);
        if (status == 0)
            EXPECT_EQ(nQVTest::castClone<tRelayInformation>(copy)->lines.lines().size(), 2u);
        else
            EXPECT_EQ(status, kStatusOutOfMemory);
        delete copy;
    });
}

template <class T> void expectCreatedByName()
{
    nQVTest::tLeakCheck leaks;
    i32 status = 0;
    nQVULM100::tClass type = nQVULM100::tClass::forName(T::kClassName, status);
    nQVULM100::tObject* object = type.newInstance(status);
    ASSERT_NE(object, nullptr) << T::kClassName;
    ASSERT_NE(nQVULM100::brokerCast<T>(object), nullptr);
    EXPECT_EQ(object->getClass(status), T::staticGetClass(status));
    nQVULM100::iCloneable* copy = nQVULM100::brokerCast<T>(object)->clone(status);
    EXPECT_NE(nQVULM100::brokerCast<T>(static_cast<nQVULM100::tObject*>(copy)), nullptr);
    type.deleteInstance(copy, status);
    type.deleteInstance(object, status);
    EXPECT_EQ(status, 0);

    // With an error held, nothing is allocated.
    status = kStatusInvalidArgument;
    EXPECT_EQ(type.newInstance(status), nullptr);
}

TEST(RelayNames, TheSwitchModelRecordsAreCreatedByName)
{
    expectCreatedByName<tAnalogBusLines>();
    expectCreatedByName<tRelayInformation>();
    expectCreatedByName<tRelayInformationMap>();
    expectCreatedByName<tSwitchChannelData>();
    expectCreatedByName<tSwitchChannelDataMap>();
    expectCreatedByName<tChannelNamesVector>();
}

}  // namespace
