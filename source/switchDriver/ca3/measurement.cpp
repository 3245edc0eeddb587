// The value that a CA3 module measures on request (control 1044): a start pulse on register 10,
// then the module's done bit and 10-bit result in register 11. Status bit 27 tells that the module
// has a measurement at all, bit 25 that one is running. What is measured is the module's business;
// a simulated module answers 92.
#include "lib/utils/blockItems.h"
#include "switchDriver/ca3/tCA3Driver.h"
#include "utility/pollUntil.h"

#include <algorithm>
#include <iterator>

namespace nQVKOR100 {
namespace {

// Status register (2).
constexpr u32 kMeasuringBit = 25;
constexpr u32 kMeasurementBit = 27;
// Register 10 starts, register 11 answers.
constexpr u32 kStartBit = 0;
constexpr u32 kDoneBit = 0;
constexpr u32 kResultShift = 1;
constexpr u32 kResultWidth = 10;
constexpr u32 kResultSignBit = 1u << 9;
// A negative result is extended to 16 bits only: the caller reads the low half.
constexpr u32 kResultExtension = 0xFC00;

// The products that measure, and carry the insertion-loss table.
constexpr u32 kMeasuringProducts[] = {30301, 30302, 30138, 30139, 30303, 30304, 30283};

constexpr i32 kSimulatedValue = 92;
constexpr u64 kFirstPause = 500;
constexpr u64 kLimit = 1000;

// Intervals from 500 halving to 40. Once the limit has passed the condition is looked at once more
// on the caller's status, and only a look that still misses it is the timeout.
tPollPlan measurementPlan(tAdaptivePollInterval& intervals) noexcept
{
    tPollPlan plan(tPauseKind::kInterval);
    plan.pause = kFirstPause;
    plan.intervals = &intervals;
    return plan;
}

}  // namespace

bool tCA3Driver::isMeasuringProduct() const noexcept
{
    return std::ranges::find(kMeasuringProducts, productID) != std::end(kMeasuringProducts);
}

void tCA3Driver::readMeasuredValue(iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (!isMeasuringProduct()) return raiseStatus200193(driverGUID, status);
    if (!requireBlock(out, status)) return;
    u32 simulatedNow = isSimulated(status);
    if (status.isFatal()) return;
    if (simulatedNow != 0) return writeI32(*out, kSimulatedValue, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    tHWStorageWithSimulation* result = reg(11);
    if (result == nullptr || reg(10) == nullptr) return setError(status, kStatusInvalidArgument);

    waitMeasurementIdle(status);
    writeMeasureStart(1, status);
    waitMeasurementIdle(status);
    writeMeasureStart(0, status);
    waitMeasurementIdle(status);
    waitMeasurementDone(status);
    u32 value = result->get32(kResultShift, kResultWidth, status);
    if ((value & kResultSignBit) != 0) value |= kResultExtension;
    if (status.isNotFatal()) writeI32(*out, static_cast<i32>(value), status);
}

void tCA3Driver::writeMeasureStart(u32 value, tStatus2& status) noexcept
{
    tHWStorageWithSimulation* start = reg(10);
    start->set32(kStartBit, 1, value, status);
    start->write(status);
}

void tCA3Driver::waitMeasurementIdle(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tHWStorageWithSimulation& statusRegister = *reg(2);
    u32 present = statusRegister.get32(kMeasurementBit, 1, status);
    if (status.isNotFatal() && present != 1) return raiseStatus200193(driverGUID, status);
    tAdaptivePollInterval intervals;
    pollWithin(
        kLimit, measurementPlan(intervals), [&](tStatus2& s) { return statusRegister.get32(kMeasuringBit, 1, s); },
        [](u32 measuring) { return measuring == 0; }, status);
}

// One look for the result: the start bit is cleared again, the module must be idle, then the done
// bit is read. Any error ends the wait.
u32 tCA3Driver::readMeasureDone(tStatus2& status) noexcept
{
    writeMeasureStart(0, status);
    waitMeasurementIdle(status);
    return status.isFatal() ? 0 : reg(11)->get32(kDoneBit, 1, status);
}

void tCA3Driver::waitMeasurementDone(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 present = reg(2)->get32(kMeasurementBit, 1, status);
    if (status.isNotFatal() && present != 1) return raiseStatus200193(driverGUID, status);
    tAdaptivePollInterval intervals;
    pollWithin(
        kLimit, measurementPlan(intervals), [&](tStatus2& s) { return readMeasureDone(s); },
        [](u32 done) { return done == 1; }, status);
}

}  // namespace nQVKOR100
