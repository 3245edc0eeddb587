// DMA of the platform: a block of memory that a device can reach, and a channel of a device's bus
// that moves such a block to the device. The meaning of the channel's attribute numbers and values
// is the platform's; callers pass them through. A forwarding bus hands the channel's settings,
// buffer and controls to its hardware model, which says how far the transfer has come.
#pragma once

#include "platform/qvTypes.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVVEK100 {

// Codes of the DMA interfaces.
constexpr i32 kStatusDMAOutsideBlock = -50003;  // a copy beyond the end of the block
constexpr i32 kStatusNoDMA = -50004;  // a bus whose device has no DMA engine

// A block of DMA memory; it frees itself when it goes.
class tMemBlockReferenceBase {
public:
    tMemBlockReferenceBase() noexcept = default;
    ~tMemBlockReferenceBase() { release(); }
    tMemBlockReferenceBase(const tMemBlockReferenceBase&) = delete;
    tMemBlockReferenceBase& operator=(const tMemBlockReferenceBase&) = delete;

    // A zeroed block of `size` bytes, in place of the one held; `flags` and `alignment` are the
    // platform's. -50352 when it cannot be had.
    void allocate(u64 size, u32 flags, u32 alignment, nQVTESK100::tStatus2& status) noexcept;
    // Copies bytes into the block at an offset; -50003 when they do not fit.
    void copy(u64 offset, const u8* bytes, u64 count, nQVTESK100::tStatus2& status) noexcept;
    void free(nQVTESK100::tStatus2& status) noexcept;

    const u8* data() const noexcept { return bytes_; }
    u64 size() const noexcept { return size_; }
    u32 flags() const noexcept { return flags_; }
    u32 alignment() const noexcept { return alignment_; }

private:
    void release() noexcept;

    u8* bytes_ = nullptr;
    u64 size_ = 0;
    u32 flags_ = 0;
    u32 alignment_ = 0;
};

class iDMAChannel : public tKernelObject {
public:
    virtual ~iDMAChannel() = default;
    // The channel's two kinds of setting.
    virtual void setAttribute(u32 attribute, u32 value, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setPairedAttribute(u32 attribute, u32 value, nQVTESK100::tStatus2& status) noexcept = 0;
    // The block the channel moves; the caller keeps it until the channel is destroyed.
    virtual void set(u32 attribute, const tMemBlockReferenceBase& block, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void control(u32 operation, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u64 query64(u32 item, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual u32 query32(u32 item, nQVTESK100::tStatus2& status) noexcept = 0;
};

// The DMA engine behind a forwarding bus, seen from the hardware's side.
class iDMAModel {
public:
    virtual ~iDMAModel() = default;
    // Whether a channel can be made with these arguments now; a model says no with a code.
    virtual i32 open(u32 first, u32 second) noexcept = 0;
    virtual void close() noexcept = 0;
    // `paired` tells the second kind of setting from the first.
    virtual void setting(bool paired, u32 attribute, u32 value) noexcept = 0;
    virtual void buffer(u32 attribute, const u8* bytes, u64 size) noexcept = 0;
    virtual void control(u32 operation) noexcept = 0;
    virtual u64 query64(u32 item) noexcept = 0;
    virtual u32 query32(u32 item) noexcept = 0;
};

}  // namespace nQVVEK100
