// Tessel devices on two linked carriers claim the one analog bus through their drivers' connects: a
// line held alone, or shared in the other mode, is refused to the other carrier's device with the
// line and the channel, and nothing reaches its card; a line shared in one mode is shared.
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/leakCheck.h"
#include "tests/support/tesselDeviceBench.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVTest;
using nQVKOR100::nUsage::kAnalogBusLine;
using nQVKOR100::nUsage::kChannel;
using nQVTESK100::tStatus2;
using tSide = tLinkedTesselDevices::tSide;

TEST(LinkedDeviceClaims, ALineHeldOnOneCarrierIsRefusedOnTheOtherUntilItIsGivenBack)
{
    struct tCase {
        const char* what;
        tSide left;
        tSide right;
        u32 rightMode;  // the mode of the right device's claim
        i32 code;
    };
    const tCase cases[] = {
        {"exclusive, then exclusive", {{3}, false}, {{3}, false}, 1, -201352},
        {"exclusive, then shared", {{3}, false}, {{3}, true}, 2, -201352},
        {"shared on one line, then shared on two", {{3}, true}, {{3, 4}, true}, 3, -201436},
        {"shared on one line by both", {{3}, true}, {{3}, true}, 2, 0},
    };
    for (const tCase& c : cases) {
        tTesselCachesWarm warm;
        tLeakCheck leaks;
        tLinkedTesselDevices devices(c.left, c.right);
        tTesselDriverOn& left = *devices.leftDevice;
        tTesselDriverOn& right = *devices.rightDevice;
        tStatus2 status;
        left.connect(0, status);
        ASSERT_EQ(status.getCode(), 0) << c.what;
        ASSERT_TRUE(left.closed(0)) << c.what;

        const u64 wordsBefore = right.wordsRun();
        tStatus2 claimed;
        right.connect(0, claimed);
        EXPECT_EQ(claimed.getCode(), c.code) << c.what;
        EXPECT_TRUE(left.closed(0)) << c.what;
        if (c.code == 0) {
            EXPECT_TRUE(right.closed(0)) << c.what;
            continue;
        }
        EXPECT_EQ(reportedValues(claimed, kAnalogBusLine), (std::vector<u32>{3})) << c.what;
        EXPECT_EQ(reportedTexts(claimed, kChannel), (std::vector<tText>{u"com1_0"})) << c.what;
        EXPECT_FALSE(right.closed(0)) << c.what;
        EXPECT_EQ(right.wordsRun(), wordsBefore) << c.what;
        // The pool itself refuses every conflicting claim alike; only the route search tells the modes apart.
        tStatus2 reserved;
        devices.right.send(nQVTESSEL100::nCarrierControl::kReserveLine,
            tBytes().u32(tLinkedTesselDevices::kRightSlot).u32(3).u32(c.rightMode), tCarrierDriverBench::kGrowable,
            reserved);
        EXPECT_EQ(reserved.getCode(), -201352) << c.what;

        left.disconnect(0, status);
        right.connect(0, status);
        EXPECT_EQ(status.getCode(), 0) << c.what;
        EXPECT_TRUE(right.closed(0)) << c.what;
        EXPECT_FALSE(left.closed(0)) << c.what;
    }
}

}  // namespace
