#include "carrier/analogBus/tTesselAnalogBusReservation.h"

#include "status/tStatus.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

constexpr u32 kQueryFailed = 0xFFFFFFFF;

}  // namespace

void tTesselAnalogBusReservation::setBus(iTesselBus& bus, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (bus_ != nullptr) return setError(status, kStatusInvalidArgument);
    bus_ = &bus;
}

iTesselBus* tTesselAnalogBusReservation::boundBus(tStatus2& status) const noexcept
{
    if (status.isFatal()) return nullptr;
    if (bus_ == nullptr) setError(status, kStatusNoDeviceBus);
    return bus_;
}

iTesselBus* tTesselAnalogBusReservation::boundBus(tReservationMode mode, tStatus2& status) const noexcept
{
    iTesselBus* bus = boundBus(status);
    if (bus == nullptr) return nullptr;
    if (mode == tReservationMode::kExclusive || mode == tReservationMode::kSharedOneLine ||
        mode == tReservationMode::kSharedTwoLines)
        return bus;
    setError(status, kStatusInvalidArgument);
    return nullptr;
}

u32 tTesselAnalogBusReservation::isLockNeeded(tStatus2& status) noexcept { return boundBus(status) != nullptr ? 1 : 0; }

void tTesselAnalogBusReservation::lock(tStatus2& status) noexcept
{
    if (iTesselBus* bus = boundBus(status)) bus->acquireAnalogBus(status);
}

void tTesselAnalogBusReservation::unlock(tStatus2& status) noexcept
{
    if (iTesselBus* bus = boundBus(status)) bus->releaseAnalogBus(status);
}

void tTesselAnalogBusReservation::reserveLine(u32 line, tReservationMode mode, tStatus2& status) noexcept
{
    if (iTesselBus* bus = boundBus(mode, status)) bus->reserveAnalogBusLine(line, mode, status);
}

void tTesselAnalogBusReservation::unreserveLine(u32 line, tStatus2& status) noexcept
{
    if (iTesselBus* bus = boundBus(status)) bus->unreserveAnalogBusLine(line, status);
}

u32 tTesselAnalogBusReservation::getLineConflict(u32 line, tReservationMode mode, tStatus2& status) noexcept
{
    iTesselBus* bus = boundBus(mode, status);
    return bus != nullptr ? bus->queryAnalogBusLine(line, mode, status) : kQueryFailed;
}

void tTesselAnalogBusReservation::releaseAllLines(tStatus2& status) noexcept
{
    if (iTesselBus* bus = boundBus(status)) bus->releaseAllAnalogBusLines(status);
}

}  // namespace nQVTESSEL100
