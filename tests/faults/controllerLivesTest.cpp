// The whole life of the K62 and K73 controller drivers on the modelled chip, from the module's load
// to its unload, with every allocation failing in turn (alone, and with all later ones): created by
// name, initialised, committed, uncommitted, rebuilt and destroyed. A request that reports success
// has published what it must, and after the unload the resource pool, the buses and the kernel
// blocks are as before.
#include "host/models/tK73ChipModel.h"
#include "platform/fenra/iDriver.h"
#include "platform/fenra/resourcePoolControl.h"
#include "platform/vek/busControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "status/codes.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/module.h"

#include <gtest/gtest.h>

namespace {

using nQVFENRA100::nTest::resourceEntries;
using nQVTESK100::tStatus2;
using namespace nQVTest;

const nQVULM100::tGUID kGUID(std::array<u8, 16>{0xC0, 9});
constexpr u32 kDeviceID = 32;
constexpr u32 kCommit = 1005, kRebuild = 1022, kUncommit = 1023;
constexpr u64 kPublished = 4;  // the digital lines, the two timing controllers and the routing primitive

class ControllerLives : public ::testing::TestWithParam<const char*> {
protected:
    ControllerLives()
    {
        nQVVEK100::nTest::addDevice(kDeviceID, nQVVEK100::kNoDeviceID, nQVVEK100::nTest::tDeviceBus::kModel, &chip);
    }
    ~ControllerLives() override
    {
        nQVFENRA100::nTest::resetResourcePool();
        nQVVEK100::nTest::removeDevice(kDeviceID);
    }

    // One life; the name of the request that failed ("" when none did) and its code.
    std::pair<std::string, i32> life(const tFaultPoint& point)
    {
        i32 code = 0;
        nQVULM100::tObject* object = nullptr;
        std::pair<std::string, i32> end{"", 0};
        point.arm();
        object = nQVULM100::tClass::forName(GetParam(), code).newInstance(code);
        auto* driver = nQVULM100::brokerCast<nQVFENRA100::iDriver>(object);
        if (driver == nullptr) return {"create", code};
        tStatus2 status;
        driver->initialize(kGUID, kDeviceID, status);
        if (status.isFatal()) {
            end = {"initialize", status.getCode()};
        } else {
            EXPECT_EQ(resourceEntries(kGUID).size(), kPublished) << point.n;
            struct tStep {
                const char* name;
                u32 code;
                u64 published;  // entries under the GUID afterwards: the placeholder of a commit, or all
            };
            for (tStep step : {tStep{"commit", kCommit, 1}, tStep{"uncommit", kUncommit, kPublished},
                     tStep{"rebuild", kRebuild, kPublished}}) {
                driver->control(step.code, nullptr, nullptr, status);
                if (status.isFatal()) {
                    end = {step.name, status.getCode()};
                    break;
                }
                EXPECT_EQ(resourceEntries(kGUID).size(), step.published) << step.name << ", failing " << point.n;
            }
        }
        object->getClass(code).deleteInstance(object, code);
        EXPECT_TRUE(resourceEntries().empty()) << point.n;
        EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u) << point.n;
        EXPECT_EQ(nQVVEK100::nTest::liveWindows(), 0u) << point.n;
        return end;
    }

    tModuleUnloaded unloaded;
    nQVHost::tK73ChipModel chip;
};

TEST_P(ControllerLives, EveryFailedAllocationEndsInAnErrorOrInTheWholeWork)
{
    for (bool andAllLater : {false, true}) {
        u64 points = sweepAllocations(
            [&](const tFaultPoint& point) {
                tLeakCheck leaks;
                EXPECT_EQ(testModule().load(), 0);
                auto [stopped, code] = life(point);
                if (!stopped.empty() && stopped != "create") {
                    EXPECT_EQ(code, nQVKOR100::kStatusOutOfMemory) << stopped << ", failing allocation " << point.n;
                }
                testModule().unload();
            },
            andAllLater);
        RecordProperty(andAllLater ? "allocationPointsAndLater" : "allocationPoints", std::to_string(points));
        EXPECT_GT(points, 8u);
    }
}

INSTANTIATE_TEST_SUITE_P(, ControllerLives, ::testing::Values("nQVKOR100::tK62Driver", "nQVKOR100::tK73Driver"),
    [](const auto& test) { return std::string(test.param + 11); });

}  // namespace
