#include "registers/tPXIRegister.h"

namespace nQVKOR100 {
namespace {

constexpr u32 kWideWidth = 32;

}  // namespace

u32 copyBits(u8* destination, const u8* source, u32 count, tStatus2& status) noexcept
{
    if (status.isFatal() || count == 0) return 0;
    u32 changed = 0;
    for (u32 done = 0; done < count;) {
        u32 take = count - done < 8 ? count - done : 8;
        auto mask = static_cast<u8>((1u << take) - 1);
        u8& target = destination[done / 8];
        auto copied = static_cast<u8>((target & ~mask) | (source[done / 8] & mask));
        if (copied != target) changed = 1;
        target = copied;
        done += take;
    }
    return changed;
}

tPXIRegister::tPXIRegister(u32 width, tAccess access, tVolatile volatility, u32 registerOrOffset, nQVVEK100::iBus* bus,
    u32 window, tStatus2& status) noexcept
    : tCastChain(width, access, volatility, status),
      bus_(bus),
      window_(window),
      offset_(width == kWideWidth ? registerOrOffset * 4 : registerOrOffset)
{
}

void tPXIRegister::takeWindowStatus(tStatus2& status, u32 line) noexcept
{
    i32 code = bus_->getWindowStatus(window_);
    if (code != 0) setError(status, code, __FILE__, line);
}

void tPXIRegister::_read(tStatus2& status) noexcept
{
    u8 value[4] = {};
    if (isWide(status)) {
        u32 word = bus_->read32(window_, offset_);
        for (u32 i = 0; i < 4; ++i) value[i] = static_cast<u8>(word >> (8 * i));
        takeWindowStatus(status, __LINE__);
    } else {
        u16 half = bus_->read16(window_, offset_);
        value[0] = static_cast<u8>(half);
        value[1] = static_cast<u8>(half >> 8);
        takeWindowStatus(status, __LINE__);
    }
    copyBits(image(), value, getLength(status), status);
    if (status.isNotFatal()) setMarks(0, 1);
}

void tPXIRegister::_write(tStatus2& status) noexcept
{
    u8 value[4] = {};
    copyBits(value, image(), getLength(status), status);
    if (isWide(status)) {
        bus_->write32(window_, offset_, u32{value[0]} | u32{value[1]} << 8 | u32{value[2]} << 16 | u32{value[3]} << 24);
        takeWindowStatus(status, __LINE__);
    } else {
        bus_->write16(window_, offset_, static_cast<u16>(value[0] | value[1] << 8));
        takeWindowStatus(status, __LINE__);
    }
    if (status.isNotFatal()) setMarks(0, 1);
}

void tPXIRegister::_flushBus(tStatus2& status) noexcept
{
    if (status.isNotFatal()) bus_->postFlush(status);
}

}  // namespace nQVKOR100
