// The real storage of one register in the bus window of a PXI module. A 32-bit register lies at its
// number times 4; a register of any other width is reached with 16-bit accesses at a byte offset,
// as given. The PXI storage factory makes it and wraps it at once; it must not outlive the window.
#pragma once

#include "platform/tolm/hwStorage.h"
#include "platform/vek/bus.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tPXIRegister final : public nQVULM100::tCastableClass<tPXIRegister, nQVTOLM100::tHWStorage> {
public:
    tPXIRegister(u32 width, tAccess access, tVolatile volatility, u32 registerOrOffset, nQVVEK100::iBus* bus,
        u32 window, tStatus2& status) noexcept;

    u32 byteOffset() const noexcept { return offset_; }

protected:
    void _read(tStatus2& status) noexcept override;
    void _write(tStatus2& status) noexcept override;
    void _flushBus(tStatus2& status) noexcept override;

private:
    bool isWide(tStatus2& status) noexcept { return getLength(status) == 32; }
    // The bus's code for the last access, taken as it comes (an error over a warning over success).
    void takeWindowStatus(tStatus2& status, u32 line) noexcept;

    nQVVEK100::iBus* bus_;
    u32 window_;
    u32 offset_;
};

// Copies the first `count` bits of `source` to the first `count` bits of `destination` and leaves
// the destination's other bits alone. 1 when a destination byte changed; 0, changing nothing, when
// the status holds an error.
u32 copyBits(u8* destination, const u8* source, u32 count, tStatus2& status) noexcept;

}  // namespace nQVKOR100
