// The K62 and K73 drivers as the framework drives them: created by name, initialised with a GUID
// and a device, sent their controls, and destroyed, leaving nothing in the resource pool, no bus
// held and no kernel block. Their resources are reached through the pool, as other users of the
// framework reach them.
#include "host/models/tK73ChipModel.h"
#include "platform/fenra/iDriver.h"
#include "platform/fenra/resourcePoolControl.h"
#include "platform/vek/busControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "platform/wex/digitalResources.h"
#include "status/codes.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using nQVFENRA100::nTest::resourceEntries;
using nQVFENRA100::nTest::tPoolOperation;
using nQVTESK100::tStatus2;
using nQVULM100::tGUID;
using tBytes = std::vector<u8>;
using tHWTimingPool = nQVWEX110::tDigSingularResourcePool<nQVBRYL100::iVOLX_HWTimingController>;

// Owner of what the drivers publish. Looking up the pool by it shows the driver's entries and, in
// one test, the squatter placed under the same GUID.
const tGUID kGUID(std::array<u8, 16>{0xC0, 7});
constexpr u32 kDeviceID = 31;
// Commit replaces the four published resources with one reserved placeholder, uncommit brings the
// four back, and rebuild makes them anew but is refused while committed.
constexpr u32 kCommit = 1005, kRebuild = 1022, kUncommit = 1023;

struct tModule {
    const char* className;
    bool simulated;
    // Part of the lookup key: the K62 publishes its resources under number 2, the K73 under number
    // 1, and a reservation must use the same one.
    u32 number;  // of the resources' identifiers
};
// Each test runs once per row. The K73 has no simulated row, so its register writes can be
// expected whenever isK73() holds.
constexpr tModule kModules[] = {
    {"nQVKOR100::tK62Driver", true, 2},
    {"nQVKOR100::tK62Driver", false, 2},
    {"nQVKOR100::tK73Driver", false, 1},
};

// GoogleTest finds this by argument-dependent lookup and prints the class name in failure messages
// instead of raw bytes.
void PrintTo(const tModule& module, std::ostream* out)
{
    *out << module.className << (module.simulated ? " simulated" : "");
}

// A controller module's device: on its modelled chip, or simulated without a bus.
class ControllerDriver : public ::testing::TestWithParam<tModule> {
protected:
    ControllerDriver()
    {
        using namespace nQVVEK100::nTest;
        // The device is given the address of the chip member, which has to outlive it; the
        // destructor removes the device while the chip still exists.
        nQVVEK100::iDevice* device = addDevice(kDeviceID, nQVVEK100::kNoDeviceID,
            GetParam().simulated ? tDeviceBus::kNone : tDeviceBus::kModel, GetParam().simulated ? nullptr : &chip);
        tStatus2 status;
        if (GetParam().simulated)
            device->setFourCCAttribute(nQVVEK100::kDeviceKindAttribute, nQVVEK100::kSimulatedDeviceFourCC, status);
    }
    ~ControllerDriver() override
    {
        // Does nothing if the test has already destroyed its driver. It runs while the device
        // still exists and before the pool is inspected.
        destroy();
        // Looks at the whole pool, not just this GUID, and must come before the reset, which would
        // hide leftovers.
        EXPECT_TRUE(resourceEntries().empty());
        nQVFENRA100::nTest::resetResourcePool();
        nQVVEK100::nTest::removeDevice(kDeviceID);
    }

    // The fixture keeps ownership through object; the returned pointer is the same driver seen
    // through another interface. Call destroy() before creating again, or the earlier driver is
    // lost.
    nQVFENRA100::iDriver* create()
    {
        i32 code = 0;
        object = nQVULM100::tClass::forName(GetParam().className, code).newInstance(code);
        EXPECT_EQ(code, 0);
        return nQVULM100::brokerCast<nQVFENRA100::iDriver>(object);
    }
    void destroy()
    {
        if (object == nullptr) return;
        i32 code = 0;
        // Deletion goes through the object's own class, the counterpart of newInstance.
        object->getClass(code).deleteInstance(object, code);
        // Makes a second call, such as the one from the fixture's destructor, return at once.
        object = nullptr;
        EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
        EXPECT_EQ(nQVVEK100::nTest::liveWindows(), 0u);
    }
    // The names and numbers published under the GUID, in order.
    std::vector<std::pair<std::string, u32>> published()
    {
        std::vector<std::pair<std::string, u32>> entries;
        for (const auto& entry : resourceEntries(kGUID)) entries.emplace_back(entry.name, entry.number);
        return entries;
    }
    // Order matters, as the vectors are compared element by element with the pool's entries. The
    // third one, the software timing controller, is the one the squatter test blocks.
    std::vector<std::pair<std::string, u32>> theFour()
    {
        u32 n = GetParam().number;
        return {{nQVWEX100::kImmedDigPrimName, n}, {nQVWEX100::kHWTimingControllerName, n},
            {nQVWEX100::kSWTimingControllerName, n}, {nQVWEX100::kVOLXCommRoutingPrimName, n}};
    }
    bool isK73() const { return std::string(GetParam().className) == "nQVKOR100::tK73Driver"; }
    // Whether a code was raised at the driver's own site, named after its class.
    bool raisedByDriver(const tStatus2& status) const
    {
        // Eleven is the length of "nQVKOR100::", so the search is for "tK62Driver" or "tK73Driver"
        // in the file name the status recorded.
        return std::string(status.getFile()).find(GetParam().className + 11) != std::string::npos;
    }
    // Serves for buses and windows alike: a published driver on the model holds one of each, a
    // simulated one none.
    u64 busesWhilePublished() const { return GetParam().simulated ? 0 : 1; }

    // Declared first and so destroyed last, after the destructor has deleted the driver and
    // removed the device and after the chip is gone.
    nQVTest::tLeakCheck leaks;
    nQVHost::tK73ChipModel chip;
    nQVULM100::tObject* object = nullptr;
};

TEST_P(ControllerDriver, PublishesCommitsRebuildsAndGivesEverythingBack)
{
    nQVFENRA100::iDriver* driver = create();
    ASSERT_NE(driver, nullptr);
    tStatus2 status;
    driver->initialize(kGUID, kDeviceID, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(published(), theFour());
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), busesWhilePublished());
    EXPECT_EQ(nQVVEK100::nTest::liveWindows(), busesWhilePublished());
    // The K73's bring-up: acquisition mode 3, then bit 0 of VOLXIOControl from the timing controller.
    EXPECT_EQ(chip.log(),
        isK73() ? (std::vector<nQVHost::tK73ChipModel::tAccess>{{true, 7, 0x0C}, {true, 17, 0x01}})
                : std::vector<nQVHost::tK73ChipModel::tAccess>{});

    // Codes the driver has no work for must leave the status at 0 and the four resources in place.
    for (u32 other : {1000u, 1008u, 1032u}) driver->control(other, nullptr, nullptr, status);
    driver->control(kUncommit, nullptr, nullptr, status);  // nothing to undo
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(published(), theFour());

    // The second commit finds the driver already committed and must neither fail nor add another
    // placeholder.
    for (int twice = 0; twice < 2; ++twice) driver->control(kCommit, nullptr, nullptr, status);
    EXPECT_EQ(status.getCode(), 0);
    ASSERT_EQ(resourceEntries(kGUID).size(), 1u);
    EXPECT_EQ(resourceEntries(kGUID)[0].name, "");
    EXPECT_EQ(resourceEntries(kGUID)[0].number, 1u);
    EXPECT_EQ(resourceEntries(kGUID)[0].resource->isReserved(), 1u);
    // A committed driver also lets go of its hardware: bus and window are given back along with
    // the four resources.
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
    EXPECT_EQ(nQVVEK100::nTest::liveWindows(), 0u);

    // The expected refusal gets its own status, because the shared one has to stay at 0 for the
    // steps that follow.
    tStatus2 refused;
    driver->control(kRebuild, nullptr, nullptr, refused);
    EXPECT_EQ(refused.getCode(), nQVKOR100::kStatusReloadWhileDeployed);
    EXPECT_TRUE(raisedByDriver(refused)) << refused.getFile();
    EXPECT_EQ(resourceEntries(kGUID).size(), 1u);

    chip.clearLog();
    // Uncommit has to come first, since rebuild has just been refused in the committed state.
    driver->control(kUncommit, nullptr, nullptr, status);
    driver->control(kRebuild, nullptr, nullptr, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(published(), theFour());
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), busesWhilePublished());
    if (isK73()) {
        // Each of the two makes a new chip object, whose fresh shadows are written again.
        EXPECT_EQ(chip.writesTo(7), (tBytes{0x0C, 0x0C}));
        EXPECT_EQ(chip.writesTo(17), (tBytes{0x01, 0x01}));
    }
}

TEST_P(ControllerDriver, ItsResourcesAreReachedThroughThePool)
{
    nQVFENRA100::iDriver* driver = create();
    tStatus2 status;
    driver->initialize(kGUID, kDeviceID, status);
    nQVFENRA100::tResourcePool* pool = nQVFENRA100::tResourcePool::instance(status);
    nQVFENRA100::tGeneralIdentifier timing(kGUID, nQVWEX100::kHWTimingControllerName, GetParam().number);
    // The cast gives null if the entry is of another type, so the assertion checks both that the
    // resource was found and what it is.
    auto* reserved = nQVULM100::castableCast<tHWTimingPool>(pool->reserveResource(timing, nullptr, status));
    ASSERT_NE(reserved, nullptr);
    ASSERT_NE(reserved->getPrimitive(), nullptr);
    chip.clearLog();
    reserved->getPrimitive()->setControlBit7(status);
    // The bring-up left 0x01 in register 17; adding bit 7, 0x80, gives 0x81. The K62 writes
    // nothing to this chip.
    EXPECT_EQ(chip.writesTo(17), isK73() ? tBytes{0x81} : tBytes{});
    tStatus2 second;  // one user at a time
    pool->reserveResource(timing, nullptr, second);
    EXPECT_EQ(second.getCode(), nQVFENRA100::kStatusResourceReserved);
    pool->releaseResource(timing, nullptr, status);

    nQVFENRA100::tGeneralIdentifier lines(kGUID, nQVWEX100::kImmedDigPrimName, GetParam().number);
    auto* digital =
        nQVULM100::castableCast<nQVWEX110::tImmedDigResource>(pool->reserveResource(lines, nullptr, status));
    ASSERT_NE(digital, nullptr);
    EXPECT_EQ(digital->getPrimitive()->write(0x08, 0x08, status), isK73() ? 1u : 0u);
    // The digital write adds 0x08 to 0x81, giving 0x89. Bits set through the timing controller
    // survive, so both resources work from one shadow of the register; separate ones would have
    // given 0x09.
    EXPECT_EQ(chip.writesTo(17), isK73() ? (tBytes{0x81, 0x89}) : tBytes{});
    pool->releaseResource(lines, nullptr, status);
    EXPECT_EQ(status.getCode(), 0);

    // A commit refused while a user holds a resource changes nothing.
    pool->reserveResource(timing, nullptr, status);
    tStatus2 refused;
    driver->control(kCommit, nullptr, nullptr, refused);
    EXPECT_EQ(refused.getCode(), nQVFENRA100::kStatusResourceReserved);
    EXPECT_EQ(published(), theFour());
    // Nobody held the digital lines before the commit, so a reservation the commit took before it
    // was refused must have been given back.
    EXPECT_EQ(digital->isReserved(), 0u);
    pool->releaseResource(timing, nullptr, status);
}

TEST_P(ControllerDriver, AFailedRemovalKeepsWhatThePoolStillHolds)
{
    nQVFENRA100::iDriver* driver = create();
    tStatus2 status;
    driver->initialize(kGUID, kDeviceID, status);
    // Makes the next removal from the pool fail with this code, which the driver must pass on
    // unchanged.
    nQVFENRA100::nTest::refuseNext(tPoolOperation::kRemove, -51099);
    tStatus2 refused;
    driver->control(kRebuild, nullptr, nullptr, refused);
    EXPECT_EQ(refused.getCode(), -51099);
    // Still published, so still there: the primitives, the resources and the bus behind them.
    EXPECT_EQ(published(), theFour());
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), busesWhilePublished());
    nQVFENRA100::tGeneralIdentifier lines(kGUID, nQVWEX100::kImmedDigPrimName, GetParam().number);
    auto* digital = nQVULM100::castableCast<nQVWEX110::tImmedDigResource>(
        nQVFENRA100::tResourcePool::instance(status)->reserveResource(lines, nullptr, status));
    ASSERT_NE(digital, nullptr);
    u32 value = 0;
    // Reading through the primitive shows that it and the chip behind it are still alive, not
    // merely listed in the pool.
    digital->getPrimitive()->read(0x10, value, status);
    EXPECT_EQ(status.getCode(), 0);
    nQVFENRA100::tResourcePool::instance(status)->releaseResource(lines, nullptr, status);

    // A second initialize publishes nothing twice; the same for the placeholder of a commit.
    driver->initialize(kGUID, kDeviceID, status);
    EXPECT_EQ(published(), theFour());
    driver->control(kCommit, nullptr, nullptr, status);
    nQVFENRA100::nTest::refuseNext(tPoolOperation::kRemove, -51099);
    tStatus2 uncommit;
    driver->control(kUncommit, nullptr, nullptr, uncommit);
    EXPECT_EQ(uncommit.getCode(), -51099);
    EXPECT_EQ(resourceEntries(kGUID).size(), 1u);
    tStatus2 stillCommitted;
    // With its placeholder still in the pool, the driver must go on counting itself as committed,
    // and the refused rebuild shows that it does.
    driver->control(kRebuild, nullptr, nullptr, stillCommitted);
    EXPECT_EQ(stillCommitted.getCode(), nQVKOR100::kStatusReloadWhileDeployed);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_P(ControllerDriver, APoolThatRefusesMidwayLeavesNothingHalfDone)
{
    // An entry already under the third resource's identifier: the third addition is refused.
    tHWTimingPool squatter;
    // The third of four identifiers lets two additions succeed first, so the driver has something
    // to take back.
    nQVFENRA100::tGeneralIdentifier third(kGUID, nQVWEX100::kSWTimingControllerName, GetParam().number);
    tStatus2 status;
    nQVFENRA100::tResourcePool* pool = nQVFENRA100::tResourcePool::instance(status);
    pool->addResource(third, &squatter, status);
    nQVFENRA100::iDriver* driver = create();
    tStatus2 refused;
    driver->initialize(kGUID, kDeviceID, refused);
    EXPECT_EQ(refused.getCode(), nQVFENRA100::kStatusResourceExists);
    EXPECT_EQ(resourceEntries(kGUID).size(), 1u);  // only the squatter
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
    // The squatter is a local object the pool merely points to, so it must leave the pool before
    // the test body ends.
    pool->removeResource(third, status);
    // Succeeds without a second initialize: the driver kept its GUID and device ID although the
    // first publication failed.
    driver->control(kRebuild, nullptr, nullptr, status);
    EXPECT_EQ(published(), theFour());

    // A commit whose removal is refused gives its reservation back, so that the next one succeeds.
    nQVFENRA100::nTest::refuseNext(tPoolOperation::kRemove, -51099);
    tStatus2 halfCommitted;
    driver->control(kCommit, nullptr, nullptr, halfCommitted);
    EXPECT_EQ(halfCommitted.getCode(), -51099);
    EXPECT_EQ(published(), theFour());
    for (const auto& entry : resourceEntries(kGUID)) EXPECT_EQ(entry.resource->isReserved(), 0u) << entry.name;
    driver->control(kCommit, nullptr, nullptr, status);
    EXPECT_EQ(status.getCode(), 0);
    ASSERT_EQ(resourceEntries(kGUID).size(), 1u);
    EXPECT_EQ(resourceEntries(kGUID)[0].name, "");
}

TEST_P(ControllerDriver, WithoutADeviceNothingIsMade)
{
    // The driver itself rejects 0 and kNoDeviceID as arguments. 99 is a plausible ID that was
    // never added, so the device lookup fails instead and the error need not come from the
    // driver's file.
    for (u32 deviceID : {0u, nQVVEK100::kNoDeviceID, 99u}) {
        nQVFENRA100::iDriver* driver = create();
        tStatus2 status;
        driver->initialize(kGUID, deviceID, status);
        EXPECT_EQ(
            status.getCode(), deviceID == 99 ? nQVVEK100::kStatusUnknownDevice : nQVKOR100::kStatusInvalidArgument)
            << deviceID;
        EXPECT_TRUE(deviceID == 99 || raisedByDriver(status)) << status.getFile();
        EXPECT_TRUE(resourceEntries().empty());
        EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
        // Nothing to commit; a rebuild finds no device again.
        for (auto [code, expected] : {std::pair{kCommit, nQVKOR100::kStatusInvalidArgument},
                 std::pair{kRebuild, nQVVEK100::kStatusUnknownDevice}, std::pair{kUncommit, 0}}) {
            // A fresh status for each code, so that the error of the commit cannot carry over into
            // the rebuild or uncommit.
            tStatus2 later;
            driver->control(code, nullptr, nullptr, later);
            EXPECT_EQ(later.getCode(), expected) << code;
            EXPECT_TRUE(resourceEntries().empty()) << code;
        }
        destroy();
    }
    // A simulated driver makes no window, so the failure below could not happen to it.
    if (GetParam().simulated) return;
    // A window that cannot be made: the bus is given back at once.
    nQVVEK100::nTest::failWindowCreation(1);
    nQVFENRA100::iDriver* driver = create();
    tStatus2 status;
    driver->initialize(kGUID, kDeviceID, status);
    // Switched off straight after the call, so the setting cannot reach later tests.
    nQVVEK100::nTest::failWindowCreation(0);
    EXPECT_TRUE(status.isFatal());
    EXPECT_TRUE(resourceEntries().empty());
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
    destroy();
}

TEST_P(ControllerDriver, EveryFailedAllocationOfTheBringUpLeavesNothingBehind)
{
    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        nQVFENRA100::iDriver* driver = create();
        tStatus2 status;
        // Armed after create(), so the failures fall on the allocations of initialize and not on
        // making the object.
        point.arm();
        driver->initialize(kGUID, kDeviceID, status);
        // When the bring-up succeeds in spite of the armed point, it must be complete, with the
        // four resources published.
        if (status.isNotFatal()) {
            EXPECT_EQ(published(), theFour());
        } else {
            EXPECT_EQ(status.getCode(), nQVKOR100::kStatusOutOfMemory) << point.n;
            EXPECT_TRUE(published().empty()) << point.n;
            EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u) << point.n;
        }
        destroy();
        EXPECT_TRUE(resourceEntries().empty()) << point.n;
    });
    // Guards against a sweep that ends early and would pass after trying hardly any allocation.
    EXPECT_GE(points, 8u);
}

// GoogleTest needs distinct names, and the suffix separates the two K62 rows: tK62DriverSimulated
// and tK62Driver.
INSTANTIATE_TEST_SUITE_P(K62AndK73, ControllerDriver, ::testing::ValuesIn(kModules), [](const auto& module) {
    return std::string(module.param.className + 11) + (module.param.simulated ? "Simulated" : "");
});

}  // namespace
