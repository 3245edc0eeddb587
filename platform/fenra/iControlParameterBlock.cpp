/*
 * Appends written bytes to one vector and reads them back from a separate position, so both can
 * interleave; once a status is negative, further reads and writes do nothing.
 */
#include "platform/fenra/iControlParameterBlock.h"

#include <cstring>

namespace nQVFENRA100 {

using nQVULM100::setBrokerCode;

bool tParameterBlock::load(const u8* data, u64 size) noexcept
{
    // Comes first, so a load larger than the capacity still empties the block.
    reset();
    if (size > capacity_ || !bytes_.resize(size)) return false;
    if (size != 0) std::memcpy(bytes_.data(), data, size);
    return true;
}

void tParameterBlock::readBytes(void* out, u64 n, i32& status) noexcept
{
    if (status < 0) return;
    if (n > remaining()) {
        setBrokerCode(status, nQVULM100::kStatusEndOfData);
        return;
    }
    if (n != 0) std::memcpy(out, bytes_.data() + readAt_, n);
    readAt_ += n;
}

void tParameterBlock::writeBytes(const void* data, u64 n, i32& status) noexcept
{
    if (status < 0) return;
    if (n > capacity_ - bytes_.size()) {
        setBrokerCode(status, nQVULM100::kStatusBlockFull);
        return;
    }
    u64 needed = bytes_.size() + n;
    // With room for 64 and 60 held, 10 more bytes need 70, so 128 is reserved.
    if (needed > bytes_.capacity() &&
        !bytes_.reserve(needed > 2 * bytes_.capacity() ? needed : 2 * bytes_.capacity())) {
        setBrokerCode(status, nQVULM100::kStatusOutOfMemory);
        return;
    }
    const auto* from = static_cast<const u8*>(data);
    for (u64 i = 0; i < n; ++i) bytes_.pushBack(from[i]);
}

}  // namespace nQVFENRA100
