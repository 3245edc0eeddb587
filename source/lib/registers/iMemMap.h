// A byte-addressed memory that the register marshal serves by name, such as a slot's flash.
// Offsets and counts are bytes. The memory buffers what it holds: set and get work on the buffer,
// write and read reach the device.
#pragma once

#include "platform/vek/memory.h"
#include "platform/vek/tVector.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using tByteVector = nQVVEK100::tVector<u8>;

class iMemMap : public nQVVEK100::tKernelObject {
public:
    virtual ~iMemMap() = default;
    // Writes the buffered bytes of a range to the device.
    virtual void flush(u32 offset, u32 length, u32 force, tStatus2& status) noexcept = 0;
    virtual void flushAll(u32 force, tStatus2& status) noexcept = 0;
    // Changes the buffered bytes without writing the device.
    virtual void set(u32 offset, const tByteVector& bytes, tStatus2& status) noexcept = 0;
    virtual void write(u32 offset, const tByteVector& bytes, u32 force, tStatus2& status) noexcept = 0;
    // The buffered bytes.
    virtual void get(u32 offset, u32 count, tByteVector& out, tStatus2& status) noexcept = 0;
    // The bytes read from the device.
    virtual void read(u32 offset, u32 count, tByteVector& out, tStatus2& status) noexcept = 0;
    virtual u32 size(tStatus2& status) noexcept = 0;
};

}  // namespace nQVKOR100
