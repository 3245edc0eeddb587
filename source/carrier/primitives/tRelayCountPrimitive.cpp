#include "carrier/primitives/tRelayCountPrimitive.h"

#include "status/raisers.h"
#include "status/tIntrinsicTypeReportable.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

constexpr u32 kSlots = 6;
constexpr u32 kPollsPerTimeout = 5;  // the poll interval is the timeout shifted right by this

// Failure kinds in register 0x40, most telling first.
constexpr u32 kKindTimeout = 13, kKindTwelve = 12, kKindEleven = 11;

}  // namespace

void tRelayCountPrimitive::initialize(tBaseRegisterMap* base, u32 simulated, u32 timeout, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    base_ = base;
    simulated_ = simulated;
    initialized_ = 1;
    doneWait_.reset();
    if (base == nullptr) return;
    tFieldWaitSettings settings{
        0, timeout, kStatusRelayCountTimeout, tTimeUnit::kMilliseconds, timeout >> kPollsPerTimeout};
    doneWait_.configure(settings, *base, nBaseRegister::kRelayCountBusy, status);
}

void tRelayCountPrimitive::reset() noexcept
{
    doneWait_.reset();
    base_ = nullptr;
    simulated_ = 0;
    initialized_ = 0;
}

bool tRelayCountPrimitive::ready(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (initialized_ != 0 && base_ != nullptr) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

// A command bit is a strobe: written once, then gone from the shadow, so a later flush of the
// register does not repeat the command.
void tRelayCountPrimitive::pulse(u32 bit, tStatus2& status) noexcept
{
    if (!ready(status) || simulated_ != 0) return;
    tRegister control = base_->at(nBaseRegister::kReg40);
    control.setBits(bit, 1, 1, status);
    control.flush(status, 0);
}

void tRelayCountPrimitive::relayCountCommand2(tStatus2& status) noexcept
{
    pulse(2, status);
    if (status.isFatal() || simulated_ != 0) return;
    doneWait_.wait(true, status);
}

void tRelayCountPrimitive::checkRelayCountResult(tStatus2& status) noexcept
{
    if (!ready(status) || simulated_ != 0) return;
    if (base_->readReg14Bit18(status) != 1 || status.isFatal()) return;
    u32 counted = base_->readReg44Bits0to5(status);
    if (status.isFatal()) return;
    tStatus2DescriptionBuilder description;
    for (u32 slot = 1; slot <= kSlots; ++slot) {
        if ((counted >> (slot - 1) & 1) != 0) continue;
        nQVTESK100::tSignedReportable item(static_cast<i32>(slot), description.status);
        description.addReportItem(nUsage::kFailingSlot, item, description.status);
    }
    // The value the done wait read last.
    u32 outcome = base_->at(nBaseRegister::kReg40).shadow();
    auto has = [&](u32 bit) { return (outcome >> bit & 1) != 0; };
    i32 code = has(kKindTimeout) ? kStatusRelayCountTimeout
        : has(kKindTwelve)       ? kStatusRelayCountFailure12
        : has(kKindEleven)       ? kStatusRelayCountFailure11
                                 : kStatusRelayCountFailure;
    status.setCode(code, kComponent, __FILE__, __LINE__, &description);
}

}  // namespace nQVTESSEL100
