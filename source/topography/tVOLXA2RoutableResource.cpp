/*
 * Sets most register bits as attributes arrive, but holds back bits 5 and 6 of register 1 until
 * flush(), because bit 5 depends on two attributes that may come in either order.
 */
#include "topography/tVOLXA2RoutableResource.h"

namespace nQVKOR100 {

void tVOLXA2RoutableResource::checkBit15(u32& a, u32 b, tStatus2& status) noexcept
{
    u32 agreed = a;
    // kUnset on either side counts as no request. After attribute 2 asked for 1, a 0 from
    // attribute 7 is refused: the bit stays 1 and the refused value is not remembered.
    if (agreed != b && b != kUnset) {
        if (agreed != kUnset) {
            raiseStatus200206(driverGUID(), status);
            return;
        }
        agreed = b;
    }
    if (agreed != kUnset) setBits(register1_, 15, 1, agreed, status);
    a = agreed;
}

void tVOLXA2RoutableResource::setRoutingAttribute(u32 attribute, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    switch (attribute) {
    case 0: fifo_->setEndOfStartFlag(value); break;
    case 1: setBits(register1_, 13, 1, value, status); break;
    case 2: {
        u32 request = value;
        checkBit15(request, bit15OfAttribute7_, status);
        if (status.isNotFatal()) bit15OfAttribute2_ = value;
        break;
    }
    case 3: bit6Value_ = value; break;
    case 4:
        bit5Source_ = value;
        // Order matters: an attribute 0 that comes later sets the flag again.
        if (value == 1) fifo_->setEndOfStartFlag(0);
        break;
    case 5: setBits(register52_, 5, 1, value, status); break;
    case 6:
        setBits(register52_, 6, 1, value & 1, status);
        setBits(register52_, 4, 1, value >> 1 & 1, status);
        break;
    case 7: {
        u32 request = bit15OfAttribute2_;
        checkBit15(request, value, status);
        if (status.isNotFatal()) bit15OfAttribute7_ = value;
        break;
    }
    default: setError(status, kStatusInvalidArgument); break;
    }
}

void tVOLXA2RoutableResource::flush(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    setBits(register1_, 6, 1, bit6Value_, status);
    // A non-zero attribute 3 forces bit 5 to 0; only with 0 there does attribute 4 reach the
    // register.
    setBits(register1_, 5, 1, bit6Value_ != 0 ? 0 : bit5Source_, status);
    flushStorage(register1_, status);
    flushStorage(register52_, status);
}

}  // namespace nQVKOR100
