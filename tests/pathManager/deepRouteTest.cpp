// A route as long as the topology makes it, on a thread whose stack is as small as a kernel's.
#include "tests/pathManager/pathFixtures.h"

#include <pthread.h>

namespace {

using namespace nQVTest;
using nQVHost::tMatrixNames;
using nQVHost::tTopology;

constexpr u32 kRoutingChannels = 2000;
// 64 KiB for a route of 2002 channels is about 32 bytes a channel, so a search or a take-back that
// recursed once per channel would run out of stack here.
constexpr size_t kStackBytes = 64 * 1024;

// Runs `work` on a thread of its own with a stack of `bytes`.
template <class F> void onSmallStack(size_t bytes, F& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    // Without captures the lambda converts to the plain function pointer that pthread_create
    // takes. `work` reaches it by address, which stays valid because the join below comes before
    // this function returns.
    auto body = [](void* argument) -> void* {
        (*static_cast<F*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(PathManagerDeepRoute, ConnectsAndDisconnectsThroughTwoThousandChannelsOnASmallStack)
{
    tTopology device;
    device.channel(u"s").sourceChannel();
    device.channel(u"t");
    tText previous = u"s";
    // One pass more than there are routing channels: the last pass adds no channel but joins the
    // last one to t. So 2000 channels give 2001 hops, each with a relay of its own.
    for (u32 i = 0; i <= kRoutingChannels; ++i) {
        tText next = i == kRoutingChannels ? tText(u"t") : nQVHost::numbered(u"r", i);
        if (i != kRoutingChannels) device.channel(next).reservedForRouting();
        tText relay = nQVHost::numbered(u"k", i);
        device.relay(relay, i);
        device.connection(previous, next).relays(relay);
        previous = next;
    }
    tDevice d(device);
    const nQVHost::tSwitchStateImage before = d.content();

    // Both codes start at 1, so they fail the checks below if the thread could not be started.
    i32 connected = 1;
    i32 disconnected = 1;
    u64 hops = 0;
    u64 closes = 0;
    tText carried;
    auto work = [&] {
        d.run(connect(u"s", u"t"));
        connected = d.status.getCode();
        hops = d.last[0].path.size() - 1;
        // Read before the disconnect, which appends its opening actions to the same list.
        closes = d.relayActions.size();
        carried = tText(d.channel(u"t").source.str());
        d.run(disconnect(u"t", u"s"));
        disconnected = d.status.getCode();
    };
    onSmallStack(kStackBytes, work);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(hops, kRoutingChannels + 1u);
    EXPECT_EQ(closes, kRoutingChannels + 1u);
    EXPECT_EQ(carried, u"s");
    EXPECT_EQ(disconnected, 0);
    EXPECT_EQ(d.content(), before);
}

}  // namespace
