// The timing supervisor over a device's timing double, and the software-trigger supervisor over FIFO
// supervisors of the framework's map.
#include "supervisors/tFIFOSupervisor.h"
#include "supervisors/tSoftwareTriggerSettings.h"
#include "supervisors/tSoftwareTriggerSupervisor.h"
#include "supervisors/tTimingSettings.h"
#include "supervisors/tTimingSupervisor.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/leakCheck.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVFENRA100::tPrimitiveTask;
using nQVFENRA100::tSupervisorMap;
using nQVULM100::brokerCast;

class TimingSupervisor : public ::testing::Test {
protected:
    TimingSupervisor()
    {
        tStatus2 own;
        tTimingInfo& held = device.timing->getTimingInfoRef(own);
        held.setOpenSettlingTime(300, own);
        held.setCloseSettlingTime(500, own);
        held.setScanConDelay(20, own);
        settings.setDeviceGUID(device.guid, own);
        tTimingInfo& wanted = settings.getTimingInfoRef(own);
        wanted = held;
        wanted.setOpenSettlingTime(700, own);
        wanted.setAdvCompletePulseWidth(4, own);
    }
    tTimingSupervisor& supervisor() { return *brokerCast<tTimingSupervisor>(task.object()); }

    tRegistriesWarm ready;
    tLeakCheck leaks;
    tScanDevice device;
    tTimingSettings settings;
    tPrimitiveTask task{"nQVKOR100::tTimingSupervisor"};
    tSupervisorMap map;
    tStatus2 status;
};

TEST_F(TimingSupervisor, AppliesTheSettingsAndPutsBackWhatThePrimitiveHad)
{
    tTimingInfo before = device.timing->getTimingInfoRef(status);
    task.configure(&settings, status);
    task.reserve(map, status);
    EXPECT_TRUE(device.anythingTaken());
    EXPECT_EQ(supervisor().savedTiming(), before);

    // Same close settling time: every other changed value is applied.
    task.control(tTimingSupervisor::kApply, status);
    ASSERT_EQ(device.timing->applied.size(), 1u);
    EXPECT_EQ(device.timing->applied[0], settings.getTimingInfoRef(status));
    task.control(tTimingSupervisor::kRestore, status);
    ASSERT_EQ(device.timing->applied.size(), 2u);
    EXPECT_EQ(device.timing->applied[1], before);
    EXPECT_EQ(status.getCode(), 0);

    task.cancel(status);
    EXPECT_EQ(device.timing->applied.size(), 3u) << "cancel restores";
    task.release(status);
    EXPECT_FALSE(device.anythingTaken());
    EXPECT_FALSE(supervisor().holdsPrimitive());

    tStatus2 idle;
    task.cancel(idle);
    EXPECT_EQ(idle.getCode(), 0) << "nothing held: nothing to restore, nothing reported";
    EXPECT_EQ(device.timing->applied.size(), 3u);
}

// The refused values stay in the primitive for the length of the task only: the release puts back
// what the primitive had, as a restore does.
TEST_F(TimingSupervisor, ARefusedCloseSettlingTimeKeepsTheHardwareTiming)
{
    tTimingInfo before = device.timing->getTimingInfoRef(status);
    settings.getTimingInfoRef(status).setCloseSettlingTime(900, status);
    task.configure(&settings, status);
    task.reserve(map, status);
    task.control(tTimingSupervisor::kApply, status);
    EXPECT_EQ(status.getCode(), kStatusTimingMismatch);
    EXPECT_EQ(reportedValues(status, nUsage::kTimingValueA), std::vector<u32>{500});
    EXPECT_EQ(reportedValues(status, nUsage::kTimingValueB), std::vector<u32>{900});
    EXPECT_TRUE(device.timing->applied.empty());
    tStatus2 own;
    EXPECT_EQ(device.timing->getTimingInfoRef(own).getCloseSettlingTime(), 900u) << "kept, not applied";
    task.release(own);
    EXPECT_EQ(own.getCode(), 0);
    EXPECT_EQ(device.timing->getTimingInfoRef(own), before);
    EXPECT_EQ(device.timing->applied, std::vector<tTimingInfo>{before});
    EXPECT_FALSE(device.anythingTaken());

    // A task that restored before its release is not restored again.
    tPrimitiveTask restored("nQVKOR100::tTimingSupervisor");
    restored.configure(&settings, own);
    restored.reserve(map, own);
    tStatus2 refused;
    restored.control(tTimingSupervisor::kApply, refused);
    restored.control(tTimingSupervisor::kRestore, own);
    restored.release(own);
    EXPECT_EQ(own.getCode(), 0);
    EXPECT_EQ(device.timing->applied.size(), 2u);
}

TEST_F(TimingSupervisor, RefusesWhatItCannotServe)
{
    tTimingSettings elsewhere = settings;
    elsewhere.setDeviceGUID(deviceGUID(9), status);
    struct tCase {
        const char* what;
        const nQVFENRA100::iPrimitiveSettings* settings;
        u32 code;
        i32 expected;
    };
    tFIFOSettings wrong;
    const tCase cases[] = {
        {"settings of another class", &wrong, 1, kStatusWrongClass},
        {"no settings", nullptr, 1, kStatusWrongClass},
        {"an unregistered device", &elsewhere, 1, kStatusNoEntry},
        {"another control code", &settings, 2, kStatusInvalidArgument},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        tPrimitiveTask other("nQVKOR100::tTimingSupervisor");
        tStatus2 refused;
        other.configure(c.settings, refused);
        other.reserve(map, refused);
        other.control(c.code, refused);
        EXPECT_EQ(refused.getCode(), c.expected);
        tStatus2 release;
        other.release(release);
        EXPECT_FALSE(device.anythingTaken());
    }
    // Before a reservation, and with the primitive held by another supervisor.
    task.configure(&settings, status);
    tStatus2 early;
    task.control(tTimingSupervisor::kApply, early);
    EXPECT_EQ(early.getCode(), kStatusInvalidArgument);
    task.reserve(map, status);
    tPrimitiveTask second("nQVKOR100::tTimingSupervisor");
    tStatus2 held;
    second.configure(&settings, held);
    second.reserve(map, held);
    EXPECT_EQ(held.getCode(), kStatusEntryHeld);
    EXPECT_TRUE(device.anythingTaken()) << "the refused one gave back nothing it did not hold";
    tStatus2 again;
    task.supervisor()->reserveResource(again);
    EXPECT_EQ(again.getCode(), kStatusInvalidArgument);
    task.release(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_FALSE(device.anythingTaken());
}

TEST_F(TimingSupervisor, ForgetsItsPrimitiveWhenTheReleaseFails)
{
    tScanDevice reloaded(6);
    tTimingSettings other = settings;
    other.setDeviceGUID(reloaded.guid, status);
    task.configure(&other, status);
    task.reserve(map, status);
    ASSERT_TRUE(supervisor().holdsPrimitive());
    // The driver's reload removes the entry: the notice cancels the supervisor, and its release finds
    // no entry to give the primitive back to.
    timingPrimitiveRegistry().remove(reloaded.guid);
    EXPECT_EQ(task.facade().removalNotices(), 1u);
    EXPECT_FALSE(supervisor().holdsPrimitive());
    tStatus2 later;
    task.cancel(later);
    task.release(later);
    EXPECT_EQ(later.getCode(), 0) << "nothing held, nothing touched";
}

class SoftwareTriggerSupervisor : public ::testing::Test {
protected:
    // FIFO supervisors under ids 3, 5 and 7 (devices 3, 5, 7), reserved, loaded and started, in the map.
    SoftwareTriggerSupervisor()
    {
        for (u8 id : {3, 5, 7}) {
            devices.push_back(std::make_unique<tScanDevice>(id));
            scans.push_back(std::make_unique<tPrimitiveTask>("nQVKOR100::tFIFOSupervisor"));
            tFIFOSettings scan = scanSettings(*devices.back());
            tStatus2 own;
            scans.back()->configure(&scan, own);
            scans.back()->reserve(map, own);
            scans.back()->control(tFIFOSupervisor::kLoad, own);
            scans.back()->control(tFIFOSupervisor::kStart, own);
            EXPECT_EQ(own.getCode(), 0);
            map.add(id, scans.back()->object());
        }
    }
    ~SoftwareTriggerSupervisor() override
    {
        for (auto& scan : scans) {
            tStatus2 own;
            scan->control(tFIFOSupervisor::kStop, own);
            scan->release(own);
        }
        trigger.destroy();
        scans.clear();
        devices.clear();
    }
    // The triggers each device saw, in the order of the devices 3, 5, 7.
    std::vector<u32> triggers() const
    {
        std::vector<u32> counts;
        for (const auto& d : devices) counts.push_back(d->fifo->count("trigger"));
        return counts;
    }
    void configure(std::initializer_list<std::initializer_list<u32>> groups, tStatus2& outcome)
    {
        tPrimitiveIDGroups ids;
        for (auto group : groups) {
            tPrimitiveIDGroup one;
            for (u32 id : group) one.pushBack(id);
            ids.pushBack(one);
        }
        settings.setPrimitivesToTrigger(ids, outcome);
        trigger.configure(&settings, outcome);
    }

    tRegistriesWarm ready;
    tLeakCheck leaks;
    std::vector<std::unique_ptr<tScanDevice>> devices;
    tSupervisorMap map;
    std::vector<std::unique_ptr<tPrimitiveTask>> scans;
    tSoftwareTriggerSettings settings;
    tPrimitiveTask trigger{"nQVKOR100::tSoftwareTriggerSupervisor"};
    tStatus2 status;
};

TEST_F(SoftwareTriggerSupervisor, FiresTheGroupsInTurn)
{
    configure({{3, 5}, {7, 3}}, status);
    trigger.reserve(map, status);
    EXPECT_EQ(brokerCast<tSoftwareTriggerSupervisor>(trigger.object())->linkedCount(), 3u) << "3 is linked once";
    trigger.control(tSoftwareTriggerSupervisor::kFire, status);
    EXPECT_EQ(triggers(), (std::vector<u32>{1, 1, 0}));
    trigger.control(tSoftwareTriggerSupervisor::kFire, status);
    EXPECT_EQ(triggers(), (std::vector<u32>{2, 1, 1}));
    trigger.control(tSoftwareTriggerSupervisor::kFire, status);
    EXPECT_EQ(triggers(), (std::vector<u32>{3, 2, 1}));

    // A deploy starts again at the first group.
    trigger.supervisor()->deploy(&settings, status);
    trigger.control(tSoftwareTriggerSupervisor::kFire, status);
    EXPECT_EQ(triggers(), (std::vector<u32>{4, 3, 1}));
    for (u32 code : {1u, 2u, 3u, 4u}) trigger.control(code, status);
    trigger.cancel(status);
    EXPECT_EQ(status.getCode(), 0);
    trigger.control(0x101, status);
    EXPECT_EQ(status.getCode(), kStatusNoHandler);
}

TEST_F(SoftwareTriggerSupervisor, ARefusedLinkStoresNothingAndFiresNothing)
{
    map.add(9, trigger.object());  // a supervisor, but no FIFO supervisor
    for (u32 stranger : {8u, 9u}) {
        tStatus2 refused;
        configure({{3}, {5, stranger}}, refused);
        trigger.reserve(map, refused);
        EXPECT_EQ(refused.getCode(), kStatusWrongClass) << stranger;
        EXPECT_EQ(brokerCast<tSoftwareTriggerSupervisor>(trigger.object())->linkedCount(), 0u);
        tStatus2 fire;
        trigger.control(tSoftwareTriggerSupervisor::kFire, fire);
        EXPECT_EQ(fire.getCode(), kStatusInvalidArgument);
        EXPECT_EQ(triggers(), (std::vector<u32>{0, 0, 0}));
    }
    // No groups to take in turn.
    tStatus2 empty;
    configure({}, empty);
    trigger.reserve(map, empty);
    trigger.control(tSoftwareTriggerSupervisor::kFire, empty);
    EXPECT_EQ(empty.getCode(), kStatusInvalidArgument);
}

TEST_F(SoftwareTriggerSupervisor, WithoutSettingsNothingLinksOrFires)
{
    tTimingSettings wrong;
    trigger.supervisor()->initialize(&wrong, &trigger.facade(), status);
    EXPECT_EQ(status.getCode(), kStatusWrongClass);
    for (bool link : {true, false}) {
        tStatus2 refused;
        if (link)
            trigger.supervisor()->link(map, refused);
        else
            trigger.control(tSoftwareTriggerSupervisor::kFire, refused);
        EXPECT_EQ(refused.getCode(), kStatusMissing) << link;
    }
}

TEST_F(SoftwareTriggerSupervisor, AScanThatIsNotArmedRefusesTheTriggerAndStopsTheGroup)
{
    configure({{3, 5, 7}}, status);
    trigger.reserve(map, status);
    tStatus2 own;
    scans[1]->control(tFIFOSupervisor::kStop, own);
    trigger.control(tSoftwareTriggerSupervisor::kFire, status);
    EXPECT_EQ(status.getCode(), kStatusFIFONotReady);
    EXPECT_EQ(triggers(), (std::vector<u32>{1, 0, 0}));
}

}  // namespace
