#include "connectionState/tRelayNamesAndID.h"
#include "connectionState/tSwitchChannels.h"
#include "status/codes.h"
#include "tests/connectionState/modelFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace {

using namespace nQVKOR100;
using nQVMARL100::kReservedForRouting;
using nQVMARL100::kSourceChannel;
using nQVMARL100::kUnassigned;
using nQVTest::blockOf;
using nQVTest::tBytes;
using nQVTest::tChannelsAndMatrix;

i32 reportedProperty(const tStatus2& status, u32 usage)
{
    const auto* description = status.getDescription();
    for (u64 i = 0; description != nullptr && i < description->itemCount(); ++i)
        if (description->usageAt(i) == usage)
            return nQVULM100::brokerCast<nQVTESK100::tPropertyIDReportable>(&description->itemAt(i))->propertyID();
    return 0;
}

const tBytes kOneChannel = tBytes()
                               .u64(1)
                               .wstr(u"ch0")
                               .i32(kSourceChannel)
                               .wstr(u"ch0")
                               .wstr(u"")
                               .u32(1)
                               .u32(0)
                               .u64(2)
                               .wstr(u"k1")
                               .wstr(u"k2")
                               .u32(7);

TEST(SwitchChannels, TheChannelMapStreamsEveryFieldInOrder)
{
    nQVTest::tLeakCheck leaks;
    tSwitchChannels channels;
    auto in = blockOf(kOneChannel);
    tStatus2 status;
    channels.deserialize(in, status);
    ASSERT_EQ(status.getCode(), 0);
    const tSwitchChannelData& data = channels.getSwitchChannelDataRef(u"CH0", status);
    EXPECT_EQ(data.usage, kSourceChannel);
    EXPECT_EQ(data.source.str(), u"ch0");
    EXPECT_EQ(data.sharingCapable, 1u);
    ASSERT_EQ(data.relayNames.elements().size(), 2u);
    EXPECT_EQ(data.relayNames.elements()[1].str(), u"k2");
    EXPECT_EQ(data.furtherValue, 7u);
    EXPECT_EQ(nQVTest::writtenBy(channels), kOneChannel.bytes());
}

TEST(SwitchChannels, AnUnknownChannelRaisesAndGetsTheDefaultRecord)
{
    nQVTest::tLeakCheck leaks;
    tChannelsAndMatrix model({u"a"});
    tSwitchChannelData& missing = model.data(u"nope");
    EXPECT_EQ(&missing, &defaultSwitchChannelData());
    EXPECT_EQ(model.status.getCode(), kStatusChannelUnknown);
    EXPECT_EQ(nQVTest::reportedText(model.status, nUsage::kChannel), u"nope");
    EXPECT_EQ(missing.getUsage(model.status), kUnassigned);
    // With the error held, writes through the default change nothing.
    missing.setUsage(u"nope", model.matrix, kSourceChannel, model.status);
    EXPECT_EQ(defaultSwitchChannelData().usage, kUnassigned);
}

TEST(SwitchChannels, UsageFollowsItsRules)
{
    nQVTest::tLeakCheck leaks;
    tChannelsAndMatrix model({u"a", u"b", u"c"});
    tSwitchChannelData& a = model.data(u"a");
    tStatus2 status;

    a.setUsage(u"a", model.matrix, kSourceChannel, status);
    EXPECT_EQ(a.source.str(), u"a");
    a.setUsage(u"a", model.matrix, kUnassigned, status);
    EXPECT_TRUE(a.source.empty());
    a.setUsage(u"a", model.matrix, kSourceChannel, status);
    a.setUsage(u"a", model.matrix, kReservedForRouting, status);
    EXPECT_TRUE(a.source.empty());
    a.setUsage(u"a", model.matrix, -5, status);  // any value is stored
    EXPECT_EQ(a.getUsage(status), -5);
    EXPECT_EQ(status.getCode(), 0);

    // Reserved for routing refuses a channel that shares the analog bus.
    tSwitchChannelData& b = model.data(u"b");
    b.analogBusSharing = 1;
    b.setUsage(u"b", model.matrix, kReservedForRouting, status);
    EXPECT_EQ(status.getCode(), kStatusRoutingWithSharing);
    EXPECT_EQ(reportedProperty(status, nUsage::kProperty), kPropertyChannelUsage);
    EXPECT_EQ(reportedProperty(status, nUsage::kConflictingProperty), kPropertyAnalogBusSharing);
    EXPECT_EQ(b.usage, kUnassigned);

    // A hop of an established connection keeps its usage; setting the same value is no change.
    model.connectHop(u"b", u"c");
    tStatus2 connected;
    b.setUsage(u"b", model.matrix, kUnassigned, connected);
    EXPECT_EQ(connected.getCode(), 0);
    b.setUsage(u"b", model.matrix, kSourceChannel, connected);
    EXPECT_EQ(connected.getCode(), kStatusChannelInUse);
    EXPECT_EQ(nQVTest::reportedText(connected, nUsage::kChannel), u"b");
    EXPECT_EQ(b.usage, kUnassigned);
    EXPECT_TRUE(b.source.empty());
}

TEST(SwitchChannels, AnalogBusSharingFollowsItsRules)
{
    nQVTest::tLeakCheck leaks;
    tChannelsAndMatrix model({u"a", u"b"});
    tSwitchChannelData& a = model.data(u"a");

    // Not sharing capable: refused before anything else, even on a connected channel.
    model.connectHop(u"a", u"b");
    tStatus2 incapable;
    a.setAnalogBusSharing(u"a", model.matrix, 1, incapable);
    EXPECT_EQ(incapable.getCode(), kStatusSharingNotCapable);
    EXPECT_EQ(reportedProperty(incapable, nUsage::kProperty), kPropertyAnalogBusSharing);

    a.sharingCapable = 1;
    tStatus2 connected;
    a.setAnalogBusSharing(u"a", model.matrix, 1, connected);
    EXPECT_EQ(connected.getCode(), kStatusChannelInUse);
    model.matrix.clearDirectlyConnected(u"a", u"b");

    a.usage = kReservedForRouting;
    tStatus2 routing;
    a.setAnalogBusSharing(u"a", model.matrix, 1, routing);
    EXPECT_EQ(routing.getCode(), kStatusRoutingWithSharing);
    EXPECT_EQ(reportedProperty(routing, nUsage::kProperty), kPropertyAnalogBusSharing);
    EXPECT_EQ(reportedProperty(routing, nUsage::kConflictingProperty), kPropertyChannelUsage);
    EXPECT_EQ(a.analogBusSharing, 0u);

    a.usage = kUnassigned;
    tStatus2 status;
    a.setAnalogBusSharing(u"a", model.matrix, 2, status);
    EXPECT_EQ(a.analogBusSharing, 2u);
    a.usage = kReservedForRouting;
    a.setAnalogBusSharing(u"a", model.matrix, 0, status);
    EXPECT_EQ(a.analogBusSharing, 0u);
    EXPECT_EQ(status.getCode(), 0);
}

// A source channel A connected to B through the routing channels R1 and R2; C carries another
// source X and is connected to R2 and to D.
struct tSpreadModel : tChannelsAndMatrix {
    tSpreadModel() : tChannelsAndMatrix({u"A", u"R1", u"R2", u"B", u"C", u"D"})
    {
        data(u"A").setUsage(u"A", matrix, kSourceChannel, status);
        data(u"C").source = u"X";
        connectHop(u"A", u"R1");
        connectHop(u"R1", u"R2");
        connectHop(u"R2", u"B");
        connectHop(u"R2", u"C");
        connectHop(u"C", u"D");
    }
};

TEST(SwitchChannels, TheSourceSpreadsAlongHopsAndStopsAtChannelsThatHaveOne)
{
    nQVTest::tLeakCheck leaks;
    tSpreadModel model;
    model.channels.propagateSource(u"A", u"A", model.matrix, model.status);
    EXPECT_EQ(model.status.getCode(), 0);
    for (auto name : {u"A", u"R1", u"R2", u"B"}) EXPECT_EQ(model.data(name).source.str(), u"A");
    EXPECT_EQ(model.data(u"C").source.str(), u"X");
    EXPECT_TRUE(model.data(u"D").source.empty());

    // Clearing by name ignores case and keeps the source channel's own name.
    model.data(u"R1").routedFrom = u"A";
    model.channels.clearSource(u"a", model.status);
    EXPECT_EQ(model.data(u"A").source.str(), u"A");
    for (auto name : {u"R1", u"R2", u"B"}) EXPECT_TRUE(model.data(name).source.empty());
    EXPECT_EQ(model.data(u"C").source.str(), u"X");

    model.channels.clearSourcesOfNonSourceChannels(model.status);
    EXPECT_TRUE(model.data(u"C").source.empty());
    EXPECT_EQ(model.data(u"A").source.str(), u"A");
    model.channels.clearRoutedFrom(model.status);
    EXPECT_TRUE(model.data(u"R1").routedFrom.empty());
}

// A chain of hops as long as the topology makes it, spread on a thread with a small stack.
TEST(SwitchChannels, TheSourceSpreadsDownALongChainOnASmallStack)
{
    nQVTest::tLeakCheck leaks;
    constexpr u32 kLength = 1500;
    struct tChain {
        tStatus2 status;
        tSwitchChannels channels;
        tConnectionStateMatrix matrix{status};
    } chain;
    for (u32 i = 0; i < kLength; ++i)
        chain.channels.getMapRef().map().insert(nQVTest::numbered(u"c", i), tSwitchChannelData());
    chain.matrix.initializeMatrix(chain.channels, chain.status);
    for (u32 i = 0; i + 1 < kLength; ++i)
        chain.matrix.setDirectlyConnected(nQVTest::numbered(u"c", i), nQVTest::numbered(u"c", i + 1));

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    auto spread = [](void* argument) -> void* {
        auto* c = static_cast<tChain*>(argument);
        c->channels.propagateSource(u"c0", u"c0", c->matrix, c->status);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, spread, &chain), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);

    EXPECT_EQ(chain.status.getCode(), 0);
    tStatus2 status;
    EXPECT_EQ(chain.channels.getSwitchChannelDataRef(nQVTest::numbered(u"c", kLength - 1), status).source.str(), u"c0");
}

TEST(SwitchChannels, AnalogBusLinesAreThoseOfTheRelaysInOrder)
{
    nQVTest::tLeakCheck leaks;
    tRelayNamesAndID relays;
    tRelayInformation first;
    first.lines.lines().pushBack(0);
    first.lines.lines().pushBack(1);
    tRelayInformation second;
    second.lines.lines().pushBack(1);
    relays.getMapRef().map().insert(u"k1", first);
    relays.getMapRef().map().insert(u"k2", second);

    tSwitchChannelData channel;
    channel.relayNames.elements().pushBack(tName(u"k1"));
    channel.relayNames.elements().pushBack(tName(u"K2"));
    nQVVEK100::tVector<u32> lines;
    lines.pushBack(9);
    tStatus2 status;
    channel.getAnalogBusLines(relays, lines, status);
    EXPECT_EQ(status.getCode(), 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], 0u);
    EXPECT_EQ(lines[1], 1u);
    EXPECT_EQ(lines[2], 1u);

    // An unknown relay stops the collection; the lines so far stay.
    channel.relayNames.elements()[1] = u"k3";
    channel.getAnalogBusLines(relays, lines, status);
    EXPECT_EQ(status.getCode(), kStatusRelayUnknown);
    EXPECT_EQ(lines.size(), 2u);
}

TEST(SwitchChannels, EveryTruncationAndFailedAllocationWhileReadingEndsInAnError)
{
    nQVTest::tLeakCheck leaks;
    const auto& bytes = kOneChannel.bytes();
    for (u64 cut = 0; cut < bytes.size(); ++cut) {
        tSwitchChannels channels;
        nQVFENRA100::tParameterBlock block;
        block.load(bytes.data(), cut);
        tStatus2 status;
        channels.deserialize(block, status);
        EXPECT_TRUE(status.isFatal()) << "cut at " << cut;
    }
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tSwitchChannels channels;
        auto block = blockOf(kOneChannel);
        point.arm();
        tStatus2 status;
        channels.deserialize(block, status);
        if (status.isNotFatal())
            EXPECT_EQ(channels.getSwitchChannelDataRef(u"ch0", status).relayNames.elements().size(), 2u);
        else
            EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
    });
    EXPECT_GT(points, 4u);
}

}  // namespace
