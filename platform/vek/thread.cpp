/*
 * Implements events and threads on the standard library and lets tests wait until the started
 * threads have nothing left to do. Each started thread has a record in gThreads; an event wait
 * marks that record parked with its deadline and unmarks it before returning, and
 * waitForParkedThreads polls the records. gThreadsLock guards the list and the records and is held
 * while an event's own mutex is taken, so code holding an event's mutex must not take
 * gThreadsLock.
 */
#include "platform/vek/thread.h"
#include "platform/vek/threadControl.h"
#include "platform/vek/time.h"
#include "platform/vek/timeControl.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace nQVVEK100 {
namespace {

constexpr i32 kStatusOutOfMemory = -50352;
constexpr u64 kForeverNs = ~u64{0};

// Reads the virtual clock through virtualNowNs because currentTime would move it by a step, and
// the polling in tEvent::wait would then use up its own deadline.
u64 nowNs() noexcept { return nTest::isVirtualClock() ? nTest::virtualNowNs() : currentTime(tTimeUnit::kNanoseconds); }

class tEvent;

// What the quiescence check knows of a platform thread: whether it is parked, on what, until when.
struct tThreadRecord {
    const tEvent* event = nullptr;
    u64 deadlineNs = 0;
    bool parked = false;
};

std::mutex gThreadsLock;
// A list keeps its elements in place while others are added or erased, which the pointers held by
// running threads rely on.
std::list<tThreadRecord> gThreads;
// Null on threads not started by a tThreadController; their waits leave no trace in gThreads.
thread_local tThreadRecord* tCurrentThread = nullptr;

class tEvent final : public iEvent {
public:
    u32 wait(u32 milliseconds, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return 0;
        u64 deadline = kForeverNs;
        // 5 ms becomes 5,000,000 ns past now. The widening comes before the multiplication, which
        // would overflow 32 bits from 4,295 ms on.
        if (milliseconds != kForever) deadline = nowNs() + u64{milliseconds} * 1'000'000;
        park(deadline);
        bool signalled = false;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                signalled = signalled_;
                u64 now = nowNs();
                // The signal is read before the deadline is tested, so a signalled event gives 1
                // even when time has run out, and a wait of 0 ms just polls the event. Looping
                // also absorbs spurious wake-ups.
                if (signalled || (deadline != kForeverNs && now >= deadline)) break;
                if (nTest::isVirtualClock())
                    // The virtual clock moves without telling anyone: look again shortly.
                    woken_.wait_for(lock, std::chrono::microseconds(200));
                else if (deadline == kForeverNs)
                    woken_.wait(lock);
                else
                    woken_.wait_for(lock, std::chrono::nanoseconds(deadline - now));
            }
        }
        // Unparked before the signal is taken, so that the quiescence check never sees a parked
        // thread with nothing pending that is about to run.
        unpark();
        if (signalled) {
            std::lock_guard lock(mutex_);
            signalled_ = false;
        }
        return signalled ? 1 : 0;
    }

    void signal() noexcept override
    {
        // Under the mutex the flag cannot change between a waiter's test and its sleep, which
        // would lose the wake-up. Signals do not add up: two before a wait leave one flag set.
        std::lock_guard lock(mutex_);
        signalled_ = true;
        woken_.notify_one();
    }

    bool isSignalled() const noexcept
    {
        std::lock_guard lock(mutex_);
        return signalled_;
    }

private:
    void park(u64 deadline) const noexcept
    {
        if (tCurrentThread == nullptr) return;
        std::lock_guard lock(gThreadsLock);
        tCurrentThread->event = this;
        tCurrentThread->deadlineNs = deadline;
        tCurrentThread->parked = true;
    }
    static void unpark() noexcept
    {
        if (tCurrentThread == nullptr) return;
        std::lock_guard lock(gThreadsLock);
        tCurrentThread->parked = false;
        tCurrentThread->event = nullptr;
    }

    mutable std::mutex mutex_;
    std::condition_variable woken_;
    bool signalled_ = false;
};

class tThreadController final : public iThreadController {
public:
    explicit tThreadController(iThread& body) noexcept : body_(body) { }

    // Registers the record before the thread exists, so that a quiescence check made right after
    // the start already finds an unparked thread. If std::thread throws, the record is taken out
    // again.
    bool start() noexcept
    {
        {
            std::lock_guard lock(gThreadsLock);
            record_ = gThreads.insert(gThreads.end(), tThreadRecord{});
        }
        try {
            thread_ = std::thread([this] {
                tCurrentThread = &*record_;
                body_.run();
                tCurrentThread = nullptr;
            });
        } catch (...) {
            forget();
            return false;
        }
        return true;
    }

    void stop() noexcept override
    {
        // Once joined, the thread is no longer joinable, so a second stop returns here instead of
        // erasing the record twice.
        if (!thread_.joinable()) return;
        // Joined before the record is erased, because waits inside the body write to it until run
        // returns.
        thread_.join();
        forget();
    }

private:
    void forget() noexcept
    {
        std::lock_guard lock(gThreadsLock);
        gThreads.erase(record_);
    }

    iThread& body_;
    std::thread thread_;
    std::list<tThreadRecord>::iterator record_;
};

// True as well when no thread is registered. A deadline equal to the clock counts as due, since
// the wait ends at that very value.
bool allParked() noexcept
{
    std::lock_guard lock(gThreadsLock);
    u64 now = nowNs();
    for (const tThreadRecord& record : gThreads) {
        if (!record.parked || record.event->isSignalled()) return false;
        if (record.deadlineNs != kForeverNs && record.deadlineNs <= now) return false;
    }
    return true;
}

}  // namespace

iEvent* eventOpen(nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    auto* event = new tEvent;
    if (event == nullptr) status.setBareCode(kStatusOutOfMemory);
    return event;
}

void eventClose(iEvent* event) noexcept { delete event; }

iThreadController* tThreadControllerFactory::create(iThread& body, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    auto* controller = new tThreadController(body);
    if (controller == nullptr || !controller->start()) {
        delete controller;
        status.setBareCode(kStatusOutOfMemory);
        return nullptr;
    }
    return controller;
}

void tThreadControllerFactory::destroy(iThreadController* controller) noexcept
{
    if (controller == nullptr) return;
    // Destroying a std::thread that is still joinable terminates the process, so the join has to
    // come before the delete.
    controller->stop();
    delete controller;
}

namespace nTest {

u64 liveThreads() noexcept
{
    std::lock_guard lock(gThreadsLock);
    return gThreads.size();
}

bool waitForParkedThreads(u64 realLimitMs) noexcept
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realLimitMs);
    // Parked twice in a row, a little apart, so that a thread that was just woken has been seen.
    u32 quiet = 0;
    // One sample with a busy thread sets the count back to 0, so the two parked samples must be
    // consecutive.
    while (quiet < 2) {
        if (std::chrono::steady_clock::now() > until) return false;
        quiet = allParked() ? quiet + 1 : 0;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
}

}  // namespace nTest
}  // namespace nQVVEK100
