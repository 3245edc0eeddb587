// Two carriers joined on the expansion bus: they share one analog-bus pool, a line that one
// carrier's device holds is refused to the other's, and a carrier that stops takes its devices'
// session with it.
#include "carrier/analogBus/tAnalogBussesManager.h"
#include "tests/support/carrierDriverBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVTest;
using namespace nQVTESSEL100;
using namespace nQVTESSEL100::nCarrierControl;
using nQVTESK100::tStatus2;
using tBench = tCarrierDriverBench;

u32 lineRequest(tBench& carrier, u32 code, u32 device, u32 line, u32 mode, tStatus2& status)
{
    return carrier.answer(code, tBytes().u32(device).u32(line).u32(mode), status);
}

TEST(LinkedCarriers, ShareOnePoolAndRefuseEachOthersLines)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tLinkedCarrierDrivers carriers;
    tStatus2 status;
    const tCarrierInfo& left = *carriers.left.driver->getCarrierInfo();
    const tCarrierInfo& right = *carriers.right.driver->getCarrierInfo();
    EXPECT_EQ(left.neighbourID1, right.carrierID);
    EXPECT_EQ(right.neighbourID2, left.carrierID);

    tGUIDVector pool;
    pool.elements().pushBack(tGUID(carriers.left.guid()));
    pool.elements().pushBack(tGUID(carriers.right.guid()));
    EXPECT_EQ(carriers.right.send(kGetPoolCarriers, std::nullopt, tBench::kGrowable, status), bytesOf(pool));

    EXPECT_EQ(lineRequest(carriers.left, kReserveLine, 2, 5, 1, status), 1u);
    EXPECT_EQ(lineRequest(carriers.right, kQueryLine, 3, 5, 1, status), 0u);
    EXPECT_EQ(status.getCode(), 0);
    lineRequest(carriers.right, kReserveLine, 3, 5, 1, status);
    EXPECT_EQ(status.getCode(), -201352);
}

// Claims made by line requests, without a device bus, go with their device: on its removal, and on
// its carrier's stop, after which the carrier starts again and the pool is whole.
TEST(LinkedCarriers, ADeviceThatGoesGivesBackTheLinesItClaimed)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tLinkedCarrierDrivers carriers;
    tStatus2 status;
    EXPECT_EQ(lineRequest(carriers.left, kReserveLine, 2, 19, 1, status), 1u);
    carriers.left.removeDevice(2, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(lineRequest(carriers.right, kReserveLine, 3, 19, 1, status), 1u);
    EXPECT_EQ(lineRequest(carriers.right, kUnreserveLine, 3, 19, 1, status), 1u);
    ASSERT_EQ(status.getCode(), 0);

    carriers.left.addDevice(tBench::device({tBench::card(2)}, 0xA0), status);
    EXPECT_EQ(lineRequest(carriers.left, kReserveLine, 2, 19, 1, status), 1u);
    carriers.left.stop(status);
    carriers.left.start(status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(lineRequest(carriers.right, kReserveLine, 3, 19, 1, status), 1u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(LinkedCarriers, AStoppedCarrierDropsTheSessionOfItsDevice)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tLinkedCarrierDrivers carriers;
    tStatus2 status;
    u16 leftId = carriers.left.driver->getCarrierInfo()->carrierID;
    tDeviceInfo* holder = carriers.left.driver->getDeviceInfo(2, status);
    ASSERT_NE(holder, nullptr);
    analogBussesManager()->acquirePoolSession(leftId, holder->guid.get(), status);
    ASSERT_EQ(status.getCode(), 0);
    carriers.left.stop(status);
    EXPECT_EQ(status.getCode(), 0);
    // The other carrier's device gets the session at once; the pool lost a member and is unusable.
    tStatus2 refused;
    lineRequest(carriers.right, kReserveLine, 3, 5, 1, refused);
    EXPECT_EQ(refused.getCode(), -201353);
}

}  // namespace
