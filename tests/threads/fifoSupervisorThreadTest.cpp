// A scan's poll timer against its control requests: while the timer's thread asks the FIFO whether
// the scan is done, the framework's thread loads, starts, asks, triggers, stops and aborts, and at
// last another thread removes the device's entry, which cancels the scan in the middle of it all.
#include "supervisors/tFIFOSupervisor.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/leakCheck.h"

#include <atomic>
#include <thread>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
namespace nTest = nQVVEK100::nTest;

constexpr u32 kRounds = 40;

// Moves the virtual clock a millisecond at a time, and flips the FIFO's answer to is-done, until it
// goes: the timer comes due at any moment of a control request.
class tRunningClock {
public:
    explicit tRunningClock(tRecordingFIFO& fifo)
        : thread_([this, &fifo] {
              for (u32 tick = 0; !stop_; ++tick) {
                  nTest::advanceVirtualClock(1'000'000);
                  if (tick % 7 == 0) fifo.done = fifo.done ^ 1;
                  std::this_thread::yield();
              }
          })
    {
    }
    ~tRunningClock()
    {
        stop_ = true;
        thread_.join();
    }
    tRunningClock(const tRunningClock&) = delete;
    tRunningClock& operator=(const tRunningClock&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FIFOSupervisorOnThreads : public tVirtualClockTest {
protected:
    tRegistriesWarm ready;
    tLeakCheck leaks;
    tScanDevice device;
};

TEST_F(FIFOSupervisorOnThreads, ControlRequestsRaceThePollTimerAndARemovalCancelsTheScan)
{
    nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    nQVFENRA100::tSupervisorMap map;
    tFIFOSettings settings = scanSettings(device, 1);
    tStatus2 status;
    task.configure(&settings, status);
    task.reserve(map, status);
    ASSERT_EQ(status.getCode(), 0);
    {
        tRunningClock clock(*device.fifo);
        // Every round is a whole scan, ended by a stop or by an abort, and each request succeeds.
        for (u32 round = 0; round < kRounds; ++round) {
            task.control(tFIFOSupervisor::kLoad, status);
            task.control(tFIFOSupervisor::kStart, status);
            for (u32 ask = 0; ask < 20; ++ask) {
                task.control(tFIFOSupervisor::kIsDone, status);
                task.control(tFIFOSupervisor::kIsWaitingForTrigger, status);
                task.control(tFIFOSupervisor::kSoftwareTrigger, status);
            }
            task.control(round % 2 == 0 ? tFIFOSupervisor::kStop : tFIFOSupervisor::kAbort, status);
            if (round % 2 == 0) task.control(tFIFOSupervisor::kEndScan, status);
            ASSERT_EQ(status.getCode(), 0) << "round " << round;
        }
        EXPECT_LE(task.facade().stream().isDoneEvents(), kRounds) << "one is-done event a start at most";

        // The device's entry goes while a scan runs and its requests keep coming: the removal
        // stops the scan (a question then finds it not armed), releases it, and what comes after
        // is refused.
        task.control(tFIFOSupervisor::kLoad, status);
        task.control(tFIFOSupervisor::kStart, status);
        ASSERT_EQ(status.getCode(), 0);
        std::atomic<bool> removed{false};
        std::thread remover([&] {
            switchStateRegistry().remove(device.guid);
            removed = true;
        });
        i32 code = 0;
        bool known = true;
        while (known && (!removed || code != kStatusInvalidArgument)) {
            tStatus2 ask;
            task.control(tFIFOSupervisor::kIsDone, ask);
            code = ask.getCode();
            known = code == 0 || code == kStatusFIFONotReady || code == kStatusInvalidArgument;
        }
        remover.join();
        EXPECT_TRUE(known) << code;
    }
    EXPECT_EQ(task.facade().removalNotices(), 1u);
    EXPECT_FALSE(device.anythingTaken());
    EXPECT_FALSE(task.facade().stream().isOpen());
    task.release(status);
    EXPECT_EQ(nTest::liveThreads(), 0u);
    EXPECT_EQ(nTest::heldLocks(), 0u);
}

// Starts on the framework's thread, one after another, while another thread releases the scan:
// a start that lands while the release joins the timer must not make a new one, so after each
// release no timer thread is left to call the freed notifier.
TEST_F(FIFOSupervisorOnThreads, AReleaseLeavesNoTimerWhateverStartsMeanwhile)
{
    constexpr u32 kReleases = 200;
    nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    nQVFENRA100::tSupervisorMap map;
    tFIFOSettings settings = scanSettings(device, 1);
    u32 timersLeft = 0;
    for (u32 round = 0; round < kReleases; ++round) {
        tStatus2 status;
        task.configure(&settings, status);
        task.reserve(map, status);
        task.control(tFIFOSupervisor::kLoad, status);
        task.control(tFIFOSupervisor::kStart, status);
        ASSERT_EQ(status.getCode(), 0) << "round " << round;
        std::atomic<bool> released{false};
        std::thread releaser([&] {
            tStatus2 own;
            task.release(own);
            released = true;
        });
        while (!released) {
            tStatus2 start;
            task.control(tFIFOSupervisor::kStart, start);
            EXPECT_TRUE(start.getCode() == 0 || start.getCode() == kStatusInvalidArgument) << start.getCode();
        }
        releaser.join();
        timersLeft += nTest::liveThreads() != 0 ? 1 : 0;
        // A timer left behind is stopped here, before the next round can find it.
        tStatus2 own;
        task.control(tFIFOSupervisor::kStop, own);
    }
    EXPECT_EQ(timersLeft, 0u);
    EXPECT_FALSE(device.anythingTaken());
    EXPECT_EQ(nTest::liveThreads(), 0u);
}

}  // namespace

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
namespace nTest = nQVVEK100::nTest;

// Stops and starts on the framework's thread while the device's entry is removed on another: a
// stop that has taken the timer and joins it must not let the removal's release go on under it.
// Once the removal notice has returned, no timer thread may be left to call the freed notifier.
TEST(FIFOSupervisorRemovalOnThreads, ARemovalWaitsForAStopThatJoinsTheTimer)
{
    constexpr u32 kRemovals = 200;
    tRegistriesWarm ready;
    tLeakCheck leaks;
    u32 timersLeft = 0;
    for (u32 round = 0; round < kRemovals; ++round) {
        tScanDevice device;
        nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        nQVFENRA100::tSupervisorMap map;
        tFIFOSettings settings = scanSettings(device, 1);
        tStatus2 status;
        task.configure(&settings, status);
        task.reserve(map, status);
        task.control(tFIFOSupervisor::kLoad, status);
        ASSERT_EQ(status.getCode(), 0) << "round " << round;
        std::atomic<bool> removed{false};
        std::atomic<bool> leftAlive{false};
        std::thread teardown([&] {
            switchStateRegistry().remove(device.guid);
            leftAlive = nTest::liveThreads() != 0;
            removed = true;
        });
        while (!removed) {
            for (u32 code : {tFIFOSupervisor::kStart, tFIFOSupervisor::kStop}) {
                tStatus2 own;
                task.control(code, own);
                EXPECT_TRUE(own.getCode() == 0 || own.getCode() == kStatusInvalidArgument) << own.getCode();
            }
        }
        teardown.join();
        timersLeft += leftAlive ? 1 : 0;
        EXPECT_EQ(task.facade().removalNotices(), 1u);
        task.release(status);
    }
    EXPECT_EQ(timersLeft, 0u) << "of " << kRemovals << " removals returned with a timer still joined";
    EXPECT_EQ(nTest::liveThreads(), 0u);
    EXPECT_EQ(nTest::heldLocks(), 0u);
}

}  // namespace
