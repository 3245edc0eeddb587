// The timing supervisor's apply on the framework's thread against the removal of the device's
// timing primitive on the thread that tears the device down.
#include "supervisors/tTimingSettings.h"
#include "supervisors/tTimingSupervisor.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/leakCheck.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;

// The removal's notice waits for the apply inside the primitive, and gives the primitive back after
// it; the primitive is deleted only then.
TEST(TimingSupervisorOnThreads, TheRemovalOfThePrimitiveWaitsForTheApplyInsideIt)
{
    tRegistriesWarm ready;
    tLeakCheck leaks;
    tScanDevice device;
    tTimingSettings settings;
    tStatus2 status;
    settings.setDeviceGUID(device.guid, status);
    nQVFENRA100::tPrimitiveTask task{"nQVKOR100::tTimingSupervisor"};
    nQVFENRA100::tSupervisorMap map;
    task.configure(&settings, status);
    task.reserve(map, status);
    ASSERT_EQ(status.getCode(), 0);

    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false, open = false;
    device.timing->beforeApply = [&] {
        std::unique_lock lock(mutex);
        if (arrived) return;  // only the first apply is held
        arrived = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    };
    tStatus2 applied;
    std::thread framework([&] { task.control(tTimingSupervisor::kApply, applied); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return arrived; });
    }
    std::atomic<bool> removed{false};
    std::thread teardown([&] {
        timingPrimitiveRegistry().remove(device.guid);
        removed = true;
    });
    // The mended notice waits for the supervisor's mutex; without it the primitive is gone at once,
    // under the held apply.
    while (nQVVEK100::nTest::mutexWaiters() == 0 && !removed) std::this_thread::yield();
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    framework.join();
    teardown.join();
    EXPECT_EQ(applied.getCode(), 0);
    EXPECT_EQ(task.facade().removalNotices(), 1u);
    EXPECT_FALSE(nQVULM100::brokerCast<tTimingSupervisor>(task.object())->holdsPrimitive());
    tStatus2 later;
    task.control(tTimingSupervisor::kApply, later);
    EXPECT_EQ(later.getCode(), kStatusInvalidArgument) << "nothing held after the removal";
}

}  // namespace
