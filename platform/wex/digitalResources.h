// The digital-resource library: the primitive interfaces of digital lines and of the controller
// modules' timing and routing hardware, the resources that wrap them for the framework's resource
// pool, and the names under which they are published.
//
// A resource refers to its primitive and never deletes it; whoever made both deletes the primitive
// and then the resource. An immediate digital resource admits any number of reservations, each
// given back by a release; a singular resource pool admits one user at a time.
#pragma once

#include "platform/fenra/resourcePool.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVWEX100 {

// Resource names of the pool; any four distinct texts.
inline constexpr const char* kImmedDigPrimName = "wex.immediateDigital";
inline constexpr const char* kHWTimingControllerName = "wex.hwTimingController";
inline constexpr const char* kSWTimingControllerName = "wex.swTimingController";
inline constexpr const char* kVOLXCommRoutingPrimName = "wex.commRouting";

}  // namespace nQVWEX100

namespace nQVBRYL100 {

using nQVTESK100::tStatus2;

// Up to 32 digital lines, one bit a line. read and write answer non-zero once they did their work.
class iImmedDigPrim : public nQVVEK100::tKernelObject {
public:
    virtual u32 read(u32 mask, u32& value, tStatus2& status) noexcept = 0;
    virtual u32 write(u32 mask, u32 value, tStatus2& status) noexcept = 0;
    // The direction or drive of the lines in the mask.
    virtual void configure(u32 mask, u32 mode, tStatus2& status) noexcept = 0;
    virtual ~iImmedDigPrim() = default;
};

// The hardware timing controller of a chassis controller module.
class iVOLX_HWTimingController : public nQVVEK100::tKernelObject {
public:
    virtual void setControlBit7(tStatus2& status) noexcept = 0;
    virtual void setControlBit0ClearBit7(tStatus2& status) noexcept = 0;
    virtual void setControlBit5(u32 mode, tStatus2& status) noexcept = 0;
    virtual void pulseControlBit6(tStatus2& status) noexcept = 0;
    virtual u8 readSerialDataIn(tStatus2& status) noexcept = 0;
    virtual void writeSerialDataOut(u8 value, tStatus2& status) noexcept = 0;
    virtual u32 readStatusBit(tStatus2& status) noexcept = 0;
    virtual ~iVOLX_HWTimingController() = default;
};

// The software timing controller of a chassis controller module.
class iVOLX_SWTimingController : public nQVVEK100::tKernelObject {
public:
    virtual void setControlBit0(i32 mode, tStatus2& status) noexcept = 0;
    virtual ~iVOLX_SWTimingController() = default;
};

// The routing of the chassis communication lines to the front or the back of a controller module.
class iVOLXCommRoutingPrim : public nQVVEK100::tKernelObject {
public:
    virtual ~iVOLXCommRoutingPrim() = default;
    virtual void route(i32 lines, tStatus2& status) noexcept = 0;
    virtual void unroute(i32 lines, tStatus2& status) noexcept = 0;
};

}  // namespace nQVBRYL100

namespace nQVWEX110 {

class tImmedDigResource final : public nQVULM100::tCastableClass<tImmedDigResource, nQVFENRA100::iResource> {
public:
    explicit tImmedDigResource(nQVBRYL100::iImmedDigPrim& primitive) noexcept : primitive_(&primitive) { }

    nQVBRYL100::iImmedDigPrim* getPrimitive() const noexcept { return primitive_; }

    void reserve(nQVFENRA100::iRuntimeFacade*, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isNotFatal()) ++reservations_;
    }
    void release(nQVFENRA100::iRuntimeFacade*) noexcept override
    {
        if (reservations_ != 0) --reservations_;
    }
    u32 isReserved() const noexcept override { return reservations_ != 0 ? 1 : 0; }
    u32 reservations() const noexcept { return reservations_; }

private:
    nQVBRYL100::iImmedDigPrim* primitive_;
    u32 reservations_ = 0;
};

// One primitive for one user at a time; an empty pool holds none.
template <class T>
class tDigSingularResourcePool final
    : public nQVULM100::tCastableClass<tDigSingularResourcePool<T>, nQVFENRA100::iResource> {
public:
    tDigSingularResourcePool() noexcept = default;
    explicit tDigSingularResourcePool(T* primitive) noexcept : primitive_(primitive) { }

    T* getPrimitive() const noexcept { return primitive_; }

    void reserve(nQVFENRA100::iRuntimeFacade* holder, nQVTESK100::tStatus2& status) noexcept override
    {
        strategy_.reserve(holder, status);
    }
    void release(nQVFENRA100::iRuntimeFacade* holder) noexcept override { strategy_.release(holder); }
    u32 isReserved() const noexcept override { return strategy_.isReserved(); }

private:
    T* primitive_ = nullptr;
    nQVFENRA100::tExclusiveReservationStrategy strategy_;
};

}  // namespace nQVWEX110
