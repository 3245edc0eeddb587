#include "registers/tSerial.h"

namespace nQVKOR100 {
namespace {

// The bits of the serial register.
enum : u32 {
    kData = 1u << 0,
    kClock = 1u << 2,
};
constexpr u32 kChipSelectShift = 1;

}  // namespace

tSerial::tSerial(nQVVEK100::iBus* bus, u32 window, tStatus2& status) noexcept : bus_(bus), window_(window)
{
    lock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
}

tSerial::~tSerial() { nQVVEK100::syncClose(lock_); }

u32 tSerial::read32(u32 reg, tStatus2& status) noexcept
{
    return status.isFatal() ? 0 : bus_->read32(window_, reg * 4);
}

void tSerial::write32(u32 reg, u32 value, u32, tStatus2& status) noexcept
{
    if (status.isNotFatal()) bus_->write32(window_, reg * 4, value);
}

void tSerial::clkOut32(u32 reg, u32 data, u32 clocks, u32 chipSelect, u32& in, tStatus2& status) noexcept
{
    in = 0;
    u32 select = (chipSelect & 1) << kChipSelectShift;
    for (u32 i = 0; i < clocks && status.isNotFatal(); ++i) {
        u32 bit = data >> i & kData;
        write32(reg, select | bit, 0, status);
        write32(reg, select | kClock | bit, 0, status);
        u32 line = read32(reg, status) & kData;
        in |= line << (clocks - 1 - i);
    }
}

void tSerial::startSerialOp(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (lock_ == nullptr) return setError(status, kStatusOutOfMemory);
    lock_->acquire(status);
}

void tSerial::endSerialOp(tStatus2&) noexcept
{
    if (lock_ != nullptr) lock_->release();
}

}  // namespace nQVKOR100
