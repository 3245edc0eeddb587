// Case-insensitive comparison and hashing of wide names under the driver's own folding tables.
// The hashes decide the bucket order of the name maps, and so the order of the switch-state stream
// and the tie-breaks of the route search: they are part of the stream format.
#pragma once

#include "platform/qvTypes.h"
#include "platform/tesk/tStatus2.h"

#include <string_view>

namespace nQVCALD100 {

// Writes the fold of a unit (one to three units) from out[0] on and returns its length.
u32 foldCase(char16_t unit, char16_t out[3]) noexcept;
u32 foldedUnitCount(char16_t unit) noexcept;

// -1, 0 or 1 by the folded unit sequences; a proper prefix is smaller.
i32 caseInsensitiveCompare(
    const char16_t* aFirst, const char16_t* aEnd, const char16_t* bFirst, const char16_t* bEnd) noexcept;
inline i32 caseInsensitiveCompare(std::u16string_view a, std::u16string_view b) noexcept
{
    return caseInsensitiveCompare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

// The folded length of a null-terminated string. With capacity 0 only the length; with a capacity of
// at least that length the string is folded in place; a capacity in between sets -50150.
u32 foldedLength(char16_t* text, u32 capacity, nQVTESK100::tStatus2& status) noexcept;

// The 64-bit hash of the name maps: folded units taken in pairs.
u64 caseInsensitiveHash(std::u16string_view text) noexcept;
// The 32-bit hash of the linear hash table: the first unit of each fold.
u32 caseInsensitiveCharHash(const char16_t* first, const char16_t* end) noexcept;
inline u32 caseInsensitiveCharHash(std::u16string_view text) noexcept
{
    return caseInsensitiveCharHash(text.data(), text.data() + text.size());
}

}  // namespace nQVCALD100
