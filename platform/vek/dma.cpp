#include "platform/vek/dma.h"

#include <cstring>

namespace nQVVEK100 {
namespace {

constexpr i32 kStatusOutOfMemory = -50352;

}  // namespace

void tMemBlockReferenceBase::allocate(u64 size, u32 flags, u32 alignment, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    release();
    auto* bytes = static_cast<u8*>(_memNewUsingKernel(size));
    if (bytes == nullptr) return status.setBareCode(kStatusOutOfMemory);
    if (size != 0) std::memset(bytes, 0, size);
    bytes_ = bytes;
    size_ = size;
    flags_ = flags;
    alignment_ = alignment;
}

void tMemBlockReferenceBase::copy(u64 offset, const u8* bytes, u64 count, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (offset > size_ || count > size_ - offset) return status.setBareCode(kStatusDMAOutsideBlock);
    if (count != 0) std::memcpy(bytes_ + offset, bytes, count);
}

void tMemBlockReferenceBase::free(nQVTESK100::tStatus2&) noexcept { release(); }

void tMemBlockReferenceBase::release() noexcept
{
    _memDelete(bytes_);
    bytes_ = nullptr;
    size_ = 0;
}

}  // namespace nQVVEK100
