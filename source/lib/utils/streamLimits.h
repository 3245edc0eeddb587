// Counts read from a stream are untrusted: nothing is reserved for more items than the bytes left in
// the stream can back, and a reading loop stops at the reader's first error.
#pragma once

#include "platform/ulm/tObjectStream.h"

namespace nQVKOR100 {

// The part of `count` that the unread bytes can back, each item taking at least `minItemBytes`.
inline u64 backedCount(u64 count, const nQVULM100::iObjectReader& reader, u64 minItemBytes) noexcept
{
    u64 most = reader.remaining() / (minItemBytes == 0 ? 1 : minItemBytes);
    return count < most ? count : most;
}

// Smallest stream sizes of the common items.
inline constexpr u64 kStringItemBytes = 4;  // a string is at least its u32 count

}  // namespace nQVKOR100
