/*
 * Serves time from the steady clock or from a virtual counter, chosen by gVirtual on each call.
 * Under the virtual clock, sleeps and spins add their length to the counter and return without
 * waiting for it, while clock reads and yields add a configurable step, so polling loops still
 * reach their deadlines. The state is process-wide and atomic, shared by all threads.
 */
#include "platform/vek/time.h"
#include "platform/vek/timeControl.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace nQVVEK100 {
namespace {

std::atomic<bool> gVirtual{false};
std::atomic<u64> gVirtualNs{0};
std::atomic<bool> gSleepingAllowed{true};
std::atomic<u64> gYields{0};
std::atomic<u64> gReadStepNs{nTest::kVirtualStepNs};
std::atomic<u64> gYieldStepNs{nTest::kVirtualStepNs};

u64 realNs()
{
    using namespace std::chrono;
    return static_cast<u64>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

u64 toNs(u64 amount, tTimeUnit unit)
{
    u64 per = nanosecondsPerUnit(unit);
    // Rounds down: 1,500 ps give 1 ns, and anything below 1,000 ps gives 0.
    if (unit == tTimeUnit::kPicoseconds) return amount / 1000;
    // Saturates instead of wrapping: 5,124,095 hours still fit in 64 bits of nanoseconds,
    // 5,124,096 give the maximum.
    return amount > ~u64{0} / per ? ~u64{0} : amount * per;
}

}  // namespace

u64 nanosecondsPerUnit(tTimeUnit unit) noexcept
{
    switch (unit) {
    case tTimeUnit::kNanoseconds: return 1;
    case tTimeUnit::kMicroseconds: return 1000;
    case tTimeUnit::kMilliseconds: return 1000'000;
    case tTimeUnit::kSeconds: return 1000'000'000;
    case tTimeUnit::kMinutes: return 60'000'000'000;
    case tTimeUnit::kHours: return 3600'000'000'000;
    default: return 1;
    }
}

u64 currentTime(tTimeUnit unit) noexcept
{
    u64 step = gReadStepNs;
    // fetch_add returns the value before the addition, so the step is added again to return the
    // time after this read: from 1,000,000,000 with a step of 1,000 the result is 1,000,001,000.
    u64 ns = gVirtual ? gVirtualNs.fetch_add(step) + step : realNs();
    if (unit == tTimeUnit::kPicoseconds) return ns * 1000;
    return ns / nanosecondsPerUnit(unit);
}

void tThreadUtility::sleep(u64 amount, tTimeUnit unit) noexcept
{
    if (gVirtual) {
        gVirtualNs += toNs(amount, unit);
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(toNs(amount, unit)));
}

void tThreadUtility::spin(u64 amount, tTimeUnit unit) noexcept
{
    if (gVirtual) {
        gVirtualNs += toNs(amount, unit);
        return;
    }
    u64 until = realNs() + toNs(amount, unit);
    while (realNs() < until) { }
}

void tThreadUtility::yield() noexcept
{
    ++gYields;
    if (gVirtual) gVirtualNs += gYieldStepNs;
    std::this_thread::yield();
}

u64 tTimerTimebasePrecise::getCounterValue() noexcept
{
    return currentTime(tTimeUnit::kNanoseconds) / kResolutionValue;
}

u64 tTimerTimebaseEfficient::getCounterValue() noexcept { return currentTime(tTimeUnit::kMilliseconds); }

// Only reports the flag; tThreadUtility::sleep does not consult it, so callers have to ask first.
bool tTimerTimeWasterSleep::canSleepNow() noexcept { return gSleepingAllowed; }

namespace nTest {

void useVirtualClock(bool on, u64 startNs) noexcept
{
    // The start time is stored before the switch, so a thread that sees the virtual clock on does
    // not read the counter from before it.
    gVirtualNs = startNs;
    gVirtual = on;
}
bool isVirtualClock() noexcept { return gVirtual; }
u64 virtualNowNs() noexcept { return gVirtualNs; }
void advanceVirtualClock(u64 ns) noexcept { gVirtualNs += ns; }
void allowSleeping(bool allowed) noexcept { gSleepingAllowed = allowed; }
u64 yieldCount() noexcept { return gYields; }
void setVirtualSteps(u64 readNs, u64 yieldNs) noexcept
{
    gReadStepNs = readNs;
    gYieldStepNs = yieldNs;
}

}  // namespace nTest
}  // namespace nQVVEK100
