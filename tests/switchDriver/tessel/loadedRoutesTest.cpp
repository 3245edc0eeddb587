// Routes that a Tessel device's switch state brings in as established, by a configure, a reload or a
// reset, hold their analog-bus lines against the other devices of the carrier as connected routes
// do, and give them back when they are disconnected. A loaded route whose line another device holds
// is refused as a connect would be, and the load leaves nothing behind.
#include "registry/registries.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/leakCheck.h"
#include "tests/support/tesselDeviceBench.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVTest;
using nQVKOR100::nUsage::kAnalogBusLine;
using nQVKOR100::nUsage::kChannel;
using nQVTESK100::tStatus2;
using tBench = tTesselDeviceBench;

constexpr u32 kSlot = 2;  // the device whose state is loaded
constexpr u32 kOtherSlot = 5;  // another device of the same carrier
constexpr u32 kLine = 3;  // the line of every relay of both devices, unless a test moves one

// Whether a line is free for the device of a slot in the mode of one exclusive claim (203012).
u32 freeFor(tBench& device, u32 slot, u32 line = kLine)
{
    tStatus2 status;
    u32 answer =
        device.carrier.answer(nQVTESSEL100::nCarrierControl::kQueryLine, tBytes().u32(slot).u32(line).u32(1), status);
    EXPECT_EQ(status.getCode(), 0);
    return answer;
}

void establish(tBench& device, u32 relay)
{
    device.topology.establish({tBench::common(1, relay), tBench::contact(1, relay)});
}

enum class tRoad { kConfigure, kReload, kReset };

TEST(LoadedRoutes, ARouteBroughtInHoldsItsLineUntilItIsDisconnected)
{
    struct tCase {
        const char* what;
        tRoad road;
    };
    const tCase cases[] = {{"configure", tRoad::kConfigure}, {"reload", tRoad::kReload}, {"reset", tRoad::kReset}};
    for (const tCase& c : cases) {
        tTesselCachesWarm warm;
        tLeakCheck leaks;
        tBench device({kSlot}, {.otherCards = {kOtherSlot}, .busLines = {kLine}, .onTheBus = true});
        tTesselDriverOn other(device.carrier, kOtherSlot, {.busLines = {kLine}, .onTheBus = true});
        tStatus2 status;
        if (c.road == tRoad::kReload) device.configure(status);
        establish(device, 0);
        if (c.road == tRoad::kReload)
            device.requests->reload(device.configuration, device.topology, status);
        else
            device.configure(status);
        if (c.road == tRoad::kReset) {
            // The reset brings back the loaded route after it was disconnected.
            device.disconnect(1, 0, status);
            EXPECT_EQ(freeFor(device, kOtherSlot), 1u) << c.what;
            device.requests->resetSwitch(status);
        }
        ASSERT_EQ(status.getCode(), 0) << c.what;
        EXPECT_EQ(freeFor(device, kOtherSlot), 0u) << c.what;
        EXPECT_EQ(freeFor(device, kSlot), 1u) << c.what;
        tStatus2 refused;
        other.connect(1, refused);
        EXPECT_EQ(refused.getCode(), -201352) << c.what;
        EXPECT_FALSE(other.closed(1)) << c.what;

        device.disconnect(1, 0, status);
        EXPECT_EQ(status.getCode(), 0) << c.what;
        EXPECT_EQ(freeFor(device, kOtherSlot), 1u) << c.what;
        other.connect(1, status);
        EXPECT_EQ(status.getCode(), 0) << c.what;
        EXPECT_TRUE(other.closed(1)) << c.what;
        other.disconnect(1, status);
    }
}

// The other device holds line 3. The loaded state has com1_1-no1_1 on line 4 first, then
// com1_0-no1_0 on line 3: the load fails with the channel and the line, holds no state, and gives
// back line 4; once line 3 is free, the same load succeeds.
TEST(LoadedRoutes, ARouteBroughtInOnALineHeldElsewhereFailsTheLoad)
{
    for (tRoad road : {tRoad::kConfigure, tRoad::kReload}) {
        const char* what = road == tRoad::kConfigure ? "configure" : "reload";
        tTesselCachesWarm warm;
        tLeakCheck leaks;
        tBench device({kSlot}, {.otherCards = {kOtherSlot}, .busLines = {kLine}, .onTheBus = true});
        tTesselDriverOn other(device.carrier, kOtherSlot, {.busLines = {kLine}, .onTheBus = true});
        device.topology.relay(tBench::relay(1, 1)).lines({4});
        tStatus2 status;
        if (road == tRoad::kReload) device.configure(status);
        other.connect(2, status);
        ASSERT_EQ(status.getCode(), 0) << what;
        establish(device, 1);
        establish(device, 0);
        auto load = [&](tStatus2& into) {
            if (road == tRoad::kReload)
                device.requests->reload(device.configuration, device.topology, into);
            else
                device.configure(into);
        };
        tStatus2 refused;
        load(refused);
        EXPECT_EQ(refused.getCode(), -201352) << what;
        EXPECT_EQ(reportedTexts(refused, kChannel), (std::vector<tText>{u"com1_0"})) << what;
        EXPECT_EQ(reportedValues(refused, kAnalogBusLine), (std::vector<u32>{kLine})) << what;
        EXPECT_EQ(nQVKOR100::switchStateRegistry().peek(tBench::kGUID), nullptr) << what;
        EXPECT_EQ(freeFor(device, kOtherSlot, 4), 1u) << what;
        EXPECT_EQ(freeFor(device, kSlot), 0u) << what;
        EXPECT_TRUE(other.closed(2)) << what;

        other.disconnect(2, status);
        load(status);
        EXPECT_EQ(status.getCode(), 0) << what;
        EXPECT_EQ(freeFor(device, kOtherSlot), 0u) << what;
        EXPECT_EQ(freeFor(device, kOtherSlot, 4), 0u) << what;
        device.disconnect(1, 0, status);
        device.disconnect(1, 1, status);
        EXPECT_EQ(status.getCode(), 0) << what;
        EXPECT_EQ(freeFor(device, kOtherSlot), 1u) << what;
        EXPECT_EQ(freeFor(device, kOtherSlot, 4), 1u) << what;
    }
}

}  // namespace
