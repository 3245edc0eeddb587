// Control parameter blocks: the input and output of a control request. A block is read through its
// object reader and written through its object writer (tObjectStream.h).
//
// tParameterBlock is the platform's block over memory: either of a fixed capacity, where a write that
// does not fit sets kStatusBlockFull, or growable, whose size is the bytes written.
#pragma once

#include "platform/qvTypes.h"
#include "platform/ulm/tObjectStream.h"
#include "platform/vek/tVector.h"

namespace nQVFENRA100 {

class iControlParameterBlock : public nQVVEK100::tKernelObject {
public:
    virtual ~iControlParameterBlock() = default;
    virtual nQVULM100::iObjectReader& getReader() noexcept = 0;
    virtual nQVULM100::iObjectWriter& getWriter() noexcept = 0;
    // Bytes the block can hold; ~0 for a growable block.
    virtual u64 getCapacity() const noexcept = 0;
    // Bytes written so far.
    virtual u64 getSize() const noexcept = 0;
};

class tParameterBlock final : public iControlParameterBlock,
                              private nQVULM100::iObjectReader,
                              private nQVULM100::iObjectWriter {
public:
    static constexpr u64 kGrowable = ~u64{0};

    explicit tParameterBlock(u64 capacity = kGrowable) noexcept : capacity_(capacity) { }

    nQVULM100::iObjectReader& getReader() noexcept override { return *this; }
    nQVULM100::iObjectWriter& getWriter() noexcept override { return *this; }
    u64 getCapacity() const noexcept override { return capacity_; }
    u64 getSize() const noexcept override { return bytes_.size(); }

    const u8* data() const noexcept { return bytes_.data(); }
    // Replaces the contents with bytes to be read; resets the read position.
    bool load(const u8* data, u64 size) noexcept;
    // Forgets what was written and read.
    void reset() noexcept
    {
        bytes_.clear();
        readAt_ = 0;
    }
    u64 readPosition() const noexcept { return readAt_; }

private:
    void readBytes(void* out, u64 n, i32& status) noexcept override;
    u64 remaining() const noexcept override { return bytes_.size() - readAt_; }
    void writeBytes(const void* data, u64 n, i32& status) noexcept override;

    u64 capacity_;
    nQVVEK100::tVector<u8> bytes_;
    u64 readAt_ = 0;
};

}  // namespace nQVFENRA100
