#include "hwPrimitives/controller/tControllerPrimitives.h"

namespace nQVKOR100 {
namespace {

// Lines of the K73 immediate digital primitive.
constexpr u32 kSerialInLine = 0x01;
constexpr u32 kSerialOutLine = 0x02;
constexpr u32 kBit4Line = 0x04;  // VOLXIOControl bit 4
constexpr u32 kBit3Line = 0x08;  // VOLXIOControl bit 3
constexpr u32 kBit0Line = 0x10;  // VOLXIOControl bit 0

constexpr u32 bitOf(u32 value, u32 line) noexcept { return (value & line) != 0 ? 1 : 0; }

}  // namespace

u32 tK73ImmedDigPrim::read(u32 mask, u32& value, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    value = 0;
    if ((mask & kSerialInLine) != 0) value |= chip_->serialDataIn().read(nK73Field::kSerialData, status);
    if ((mask & kBit0Line) != 0 && readControlBit(nK73Field::kControlBit0, status) != 0) value |= kBit0Line;
    if ((mask & kBit4Line) != 0 && readControlBit(nK73Field::kControlBit4, status) != 0) value |= kBit4Line;
    // Serial data out cannot be read: its shadow answers.
    if ((mask & kSerialOutLine) != 0) value |= chip_->serialDataOut().get(nK73Field::kWhole, status) << 1;
    if ((mask & kBit3Line) != 0 && readControlBit(nK73Field::kControlBit3, status) != 0) value |= kBit3Line;
    return 1;
}

u32 tK73ImmedDigPrim::write(u32 mask, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if ((mask & kBit0Line) != 0) writeControlBit(nK73Field::kControlBit0, bitOf(value, kBit0Line), status);
    if ((mask & kBit4Line) != 0) writeControlBit(nK73Field::kControlBit4, bitOf(value, kBit4Line), status);
    // The serial output line only ever goes to 1, whatever the value asks.
    if ((mask & kSerialOutLine) != 0) chip_->writeForced(chip_->serialDataOut(), nK73Field::kWhole, 1, status);
    if ((mask & kBit3Line) != 0) writeControlBit(nK73Field::kControlBit3, bitOf(value, kBit3Line), status);
    return 1;
}

tK73HWTimingController::tK73HWTimingController(
    tQVK73ChipObject* chip, const tGUID& driverGUID, tStatus2& status) noexcept
    : tK73PrimitiveBase(chip, driverGUID, status)
{
    if (chip_ != nullptr && status.isNotFatal()) writeControlBit(nK73Field::kControlBit0, 1, status);
}

void tK73HWTimingController::setControlBit7(tStatus2& status) noexcept
{
    if (status.isNotFatal()) writeControlBit(nK73Field::kControlBit7, 1, status);
}

void tK73HWTimingController::setControlBit0ClearBit7(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    writeControlBit(nK73Field::kControlBit0, 1, status);
    writeControlBit(nK73Field::kControlBit7, 0, status);
}

void tK73HWTimingController::setControlBit5(u32 mode, tStatus2& status) noexcept
{
    if (status.isNotFatal() && mode <= 1) writeControlBit(nK73Field::kControlBit5, mode, status);
}

void tK73HWTimingController::pulseControlBit6(tStatus2& status) noexcept
{
    if (status.isNotFatal()) writeControlBit(nK73Field::kControlBit6, 1, status);
}

u8 tK73HWTimingController::readSerialDataIn(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    return static_cast<u8>(chip_->serialDataIn().read(nK73Field::kWhole, status));
}

void tK73HWTimingController::writeSerialDataOut(u8 value, tStatus2& status) noexcept
{
    if (status.isNotFatal()) chip_->writeForced(chip_->serialDataOut(), nK73Field::kWhole, value, status);
}

u32 tK73HWTimingController::readStatusBit(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    return chip_->volxIOStatus().read(nK73Field::kStatusBit0, status);
}

void tK73SWTimingController::setControlBit0(i32 mode, tStatus2& status) noexcept
{
    if (status.isNotFatal()) writeControlBit(nK73Field::kControlBit0, mode == 1 ? 1 : 0, status);
}

void tK73CommRoutingPrim::setRoutes(i32 lines, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tRegister routing = chip_->frontBackIOSel();
    if (lines == 2 || lines == 3) chip_->writeForced(routing, nK73Field::kRouteLow, value, status);
    if (lines == 1 || lines == 3) chip_->writeForced(routing, nK73Field::kRouteHigh, value, status);
}

}  // namespace nQVKOR100
