// The digital primitives of the two chassis controller modules, published by their drivers in the
// framework's resource pool: an immediate digital primitive, a hardware and a software timing
// controller and the routing of the chassis communication lines.
//
// The K73 primitives drive the module's controller chip through its register map; the four of one
// driver share one chip object, which stays the driver's, and three of them write VOLXIOControl:
// every write sends the register's whole shadow, so it carries the others' latest bits along.
// Every change is written at once (a forced flush). The K62 primitives do nothing.
#pragma once

#include "lib/chip/tQVK73ChipObject.h"
#include "platform/wex/digitalResources.h"
#include "status/raisers.h"

namespace nQVKOR100 {

// What the four K73 primitives share: the chip, the driver's GUID, and a copy of a warning or an
// error that the caller's status held when the primitive was made.
class tK73PrimitiveBase {
public:
    tK73PrimitiveBase(tQVK73ChipObject* chip, const tGUID& driverGUID, tStatus2& status) noexcept
        : chip_(chip), bound_(chip != nullptr ? 1 : 0), driverGUID_(driverGUID)
    {
        if (status.getCode() != 0) construction_.merge(status);
    }
    tK73PrimitiveBase(const tK73PrimitiveBase&) = delete;
    tK73PrimitiveBase& operator=(const tK73PrimitiveBase&) = delete;

protected:
    ~tK73PrimitiveBase()
    {
        chip_ = nullptr;
        bound_ = 0;
    }
    // Sets a VOLXIOControl bit and writes the register.
    void writeControlBit(u32 field, u32 value, tStatus2& status) noexcept
    {
        chip_->writeForced(chip_->volxIOControl(), field, value, status);
    }
    u32 readControlBit(u32 field, tStatus2& status) noexcept { return chip_->volxIOControl().read(field, status); }

    tStatus2 construction_;
    tQVK73ChipObject* chip_;
    u32 bound_;
    tGUID driverGUID_;
};

// Lines 0 to 4: serial data in (read only), serial data out, and VOLXIOControl bits 4, 3 and 0.
class tK73ImmedDigPrim final : public nQVBRYL100::iImmedDigPrim, private tK73PrimitiveBase {
public:
    using tK73PrimitiveBase::tK73PrimitiveBase;
    u32 read(u32 mask, u32& value, tStatus2& status) noexcept override;
    // Mask bit 0 and the bits above 4 are ignored.
    u32 write(u32 mask, u32 value, tStatus2& status) noexcept override;
    void configure(u32, u32, tStatus2&) noexcept override { }
};

class tK73HWTimingController final : public nQVBRYL100::iVOLX_HWTimingController, private tK73PrimitiveBase {
public:
    // Sets VOLXIOControl bit 0 and writes it: making the controller writes the chip.
    tK73HWTimingController(tQVK73ChipObject* chip, const tGUID& driverGUID, tStatus2& status) noexcept;

    void setControlBit7(tStatus2& status) noexcept override;
    void setControlBit0ClearBit7(tStatus2& status) noexcept override;
    // Mode 0 clears bit 5, mode 1 sets it; any other mode does nothing.
    void setControlBit5(u32 mode, tStatus2& status) noexcept override;
    // Bit 6 is one-shot: the chip map drops it from the shadow after the write.
    void pulseControlBit6(tStatus2& status) noexcept override;
    u8 readSerialDataIn(tStatus2& status) noexcept override;
    void writeSerialDataOut(u8 value, tStatus2& status) noexcept override;
    u32 readStatusBit(tStatus2& status) noexcept override;
};

class tK73SWTimingController final : public nQVBRYL100::iVOLX_SWTimingController, private tK73PrimitiveBase {
public:
    using tK73PrimitiveBase::tK73PrimitiveBase;
    // VOLXIOControl bit 0 := (mode is 1).
    void setControlBit0(i32 mode, tStatus2& status) noexcept override;
};

// Lines 2 or 3 route FrontBackIOSel bits 2-1, lines 1 or 3 bits 5-4, in that order; other values
// do nothing.
class tK73CommRoutingPrim final : public nQVBRYL100::iVOLXCommRoutingPrim, private tK73PrimitiveBase {
public:
    using tK73PrimitiveBase::tK73PrimitiveBase;
    void route(i32 lines, tStatus2& status) noexcept override { setRoutes(lines, 3, status); }
    void unroute(i32 lines, tStatus2& status) noexcept override { setRoutes(lines, 0, status); }

private:
    void setRoutes(i32 lines, u32 value, tStatus2& status) noexcept;
};

// The K62's primitives: the same interfaces, and no hardware behind them.
class tNullImmedDigPrim final : public nQVBRYL100::iImmedDigPrim {
public:
    u32 read(u32, u32&, tStatus2&) noexcept override { return 0; }
    u32 write(u32, u32, tStatus2&) noexcept override { return 0; }
    void configure(u32, u32, tStatus2&) noexcept override { }
};

class tNullHWTimingController final : public nQVBRYL100::iVOLX_HWTimingController {
public:
    void setControlBit7(tStatus2&) noexcept override { }
    void setControlBit0ClearBit7(tStatus2&) noexcept override { }
    void setControlBit5(u32, tStatus2&) noexcept override { }
    void pulseControlBit6(tStatus2&) noexcept override { }
    u8 readSerialDataIn(tStatus2&) noexcept override { return 0; }
    void writeSerialDataOut(u8, tStatus2&) noexcept override { }
    u32 readStatusBit(tStatus2&) noexcept override { return 0; }
};

class tNullSWTimingController final : public nQVBRYL100::iVOLX_SWTimingController {
public:
    void setControlBit0(i32, tStatus2&) noexcept override { }
};

class tNullCommRoutingPrim final : public nQVBRYL100::iVOLXCommRoutingPrim {
public:
    void route(i32, tStatus2&) noexcept override { }
    void unroute(i32, tStatus2&) noexcept override { }
};

}  // namespace nQVKOR100
