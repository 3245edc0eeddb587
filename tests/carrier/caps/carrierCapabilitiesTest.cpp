#include "carrier/caps/tCapabilitiesManager.h"
#include "platform/vek/allocatorControl.h"
#include "status/tStatus.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/module.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVTESSEL100;
using nQVKOR100::kStatusUnknownPowerClass;

const tCapabilities& carrier()
{
    tStatus2 status;
    const tCapabilities* found = tCapabilitiesManager::getCapabilities(29810, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_NE(found, nullptr);
    return *found;
}

TEST(CarrierCapabilities, TheSupportedCarrierHasSixSlotsAndThreePowerClasses)
{
    const tCapabilities& caps = carrier();
    EXPECT_EQ(caps.carrierType, 29810u);
    EXPECT_EQ(caps.slotCount, 6u);
    EXPECT_EQ(caps.fpgaConfigurationFile.str(), u"fpgaFiles\\qvB10\\pxiB10.cfg");
    EXPECT_EQ(caps.expansionBusDelay, 1u);
    EXPECT_EQ(caps.readyTimeoutPerSlot, 10u);

    struct tRow {
        u32 powerClass, carrierLimit, slotLimit, slotBase;
    };
    for (const tRow& row : {tRow{1, 10000, 8800, 0}, tRow{2, 3900, 3900, 0}, tRow{3, 10000, 8800, 100}}) {
        tStatus2 status;
        EXPECT_TRUE(caps.hasPowerClass(row.powerClass));
        EXPECT_EQ(caps.getCarrierPowerLimit(row.powerClass, status), row.carrierLimit);
        EXPECT_EQ(caps.getSlotPowerLimit(row.powerClass, status), row.slotLimit);
        EXPECT_EQ(caps.getSlotBasePower(row.powerClass, status), row.slotBase);
        EXPECT_EQ(status.getCode(), 0) << row.powerClass;
    }
}

TEST(CarrierCapabilities, AnUnknownPowerClassIsRefusedWithItsOwnResult)
{
    const tCapabilities& caps = carrier();
    for (u32 powerClass : {0u, 4u, kUnknownPowerClass}) {
        EXPECT_FALSE(caps.hasPowerClass(powerClass));
        tStatus2 carrierLimit, slotLimit, slotBase;
        EXPECT_EQ(caps.getCarrierPowerLimit(powerClass, carrierLimit), 0u);
        EXPECT_EQ(caps.getSlotPowerLimit(powerClass, slotLimit), 0u);
        EXPECT_EQ(caps.getSlotBasePower(powerClass, slotBase), 0xFFFFFFFFu);
        for (const tStatus2* status : {&carrierLimit, &slotLimit, &slotBase})
            EXPECT_EQ(status->getCode(), kStatusUnknownPowerClass) << powerClass;
    }

    // An error held on entry gives the same results for a known class, and stays.
    tStatus2 held;
    nQVKOR100::setError(held, -1);
    EXPECT_EQ(caps.getCarrierPowerLimit(1, held), 0u);
    EXPECT_EQ(caps.getSlotPowerLimit(1, held), 0u);
    EXPECT_EQ(caps.getSlotBasePower(3, held), 0xFFFFFFFFu);
    EXPECT_EQ(held.getCode(), -1);
}

TEST(CarrierCapabilities, OnlyTheSupportedTypeHasARecord)
{
    nQVTest::tLeakCheck leaks;
    for (u32 type : {0u, 29811u, 0xFFFFFFFFu}) {
        tStatus2 status;
        EXPECT_EQ(tCapabilitiesManager::getCapabilities(type, status), nullptr) << type;
        EXPECT_EQ(status.getCode(), nQVKOR100::kStatusCarrierRefused) << type;
    }
    tStatus2 held;
    nQVKOR100::setError(held, -1);
    EXPECT_EQ(tCapabilitiesManager::getCapabilities(29810, held), nullptr);
    EXPECT_EQ(held.getCode(), -1);
}

TEST(CarrierCapabilities, TheRecordIsBuiltOnceAndAgainOnlyAfterAFailedBuild)
{
    nQVTest::tModuleUnloaded fresh;
    nQVTest::tLeakCheck leaks;
    u64 points = nQVTest::sweepAllocations([](nQVTest::tFaultPoint point) {
        ASSERT_EQ(nQVTest::testModule().load(), 0);
        tStatus2 status;
        point.arm();
        const tCapabilities* caps = tCapabilitiesManager::getCapabilities(29810, status);
        if (nQVVEK100::nTest::injectedFailures() != 0) {
            EXPECT_EQ(caps, nullptr) << point.n;
            EXPECT_EQ(status.getCode(), nQVKOR100::kStatusOutOfMemory) << point.n;
            status.clear();
            caps = tCapabilitiesManager::getCapabilities(29810, status);
        } else {
            nQVVEK100::nTest::failAllocation(0);
        }
        ASSERT_NE(caps, nullptr) << point.n;
        EXPECT_EQ(status.getCode(), 0) << point.n;
        EXPECT_TRUE(caps->hasPowerClass(3)) << point.n;
        EXPECT_EQ(caps->getSlotBasePower(3, status), 100u) << point.n;

        // Later requests hand out the same record and allocate nothing.
        u64 calls = nQVVEK100::nTest::allocatorCounts().calls;
        EXPECT_EQ(tCapabilitiesManager::getCapabilities(29810, status), caps);
        EXPECT_EQ(nQVVEK100::nTest::allocatorCounts().calls, calls);
        nQVTest::testModule().unload();
    });
    EXPECT_GT(points, 3u);
}

}  // namespace
