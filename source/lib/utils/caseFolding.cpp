#include "lib/utils/caseFolding.h"

#include "status/tStatus.h"

namespace nQVCALD100 {
namespace {

struct tFoldRange {
    char16_t first;
    char16_t last;
    u32 width;
    const char16_t* entries;
};

#include "lib/utils/foldTables.inc"

// The fold tables, for a unit beyond ASCII.
u32 foldOutsideASCII(char16_t unit, char16_t out[3]) noexcept
{
    for (const tFoldRange& range : kFoldRanges) {
        if (unit < range.first || unit > range.last) continue;
        const char16_t* entry = range.entries + (unit - range.first) * range.width;
        u32 count = 0;
        while (count < range.width && entry[count] != 0) {
            out[count] = entry[count];
            ++count;
        }
        return count;
    }
    out[0] = unit;
    return 1;
}

// Names are mostly ASCII, whose fold the first range holds too: A to Z fold to a to z, and every
// other ASCII unit is its own fold. Inline, as the hashes and comparisons fold every unit.
inline u32 foldUnit(char16_t unit, char16_t out[3]) noexcept
{
    if (unit >= 0x80) return foldOutsideASCII(unit, out);
    out[0] = unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
    return 1;
}

// Walks the folded units of a range one at a time, folding one raw unit whenever it runs dry.
class tFoldedCursor {
public:
    tFoldedCursor(const char16_t* first, const char16_t* end) noexcept : next_(first), end_(end) { }

    bool atEnd() const noexcept { return taken_ == count_ && next_ == end_; }
    char16_t take() noexcept
    {
        if (taken_ == count_) {
            count_ = foldUnit(*next_++, units_);
            taken_ = 0;
        }
        return units_[taken_++];
    }

private:
    const char16_t* next_;
    const char16_t* end_;
    char16_t units_[3] = {};
    u32 count_ = 0;
    u32 taken_ = 0;
};

}  // namespace

u32 foldCase(char16_t unit, char16_t out[3]) noexcept { return foldUnit(unit, out); }

u32 foldedUnitCount(char16_t unit) noexcept
{
    char16_t units[3];
    return foldCase(unit, units);
}

i32 caseInsensitiveCompare(
    const char16_t* aFirst, const char16_t* aEnd, const char16_t* bFirst, const char16_t* bEnd) noexcept
{
    // Equal raw units fold alike, so nothing is folded while the raw units agree.
    while (aFirst < aEnd && bFirst < bEnd && *aFirst == *bFirst) {
        ++aFirst;
        ++bFirst;
    }
    tFoldedCursor a(aFirst, aFirst < aEnd ? aEnd : aFirst);
    tFoldedCursor b(bFirst, bFirst < bEnd ? bEnd : bFirst);
    while (!a.atEnd() && !b.atEnd()) {
        char16_t x = a.take();
        char16_t y = b.take();
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.atEnd() && b.atEnd()) return 0;
    return a.atEnd() ? -1 : 1;
}

u32 foldedLength(char16_t* text, u32 capacity, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    u32 rawLength = 0;
    u32 length = 0;
    for (; text[rawLength] != 0; ++rawLength) length += foldedUnitCount(text[rawLength]);
    if (capacity == 0) return length;
    if (capacity < length) {
        nQVKOR100::setError(status, nQVKOR100::kStatusBufferTooSmall);
        return 0;
    }
    // From the last unit back, each fold ends just before the folds already written, so no unread
    // unit is overwritten.
    u32 write = length;
    for (u32 read = rawLength; read-- > 0;) {
        char16_t units[3];
        u32 count = foldCase(text[read], units);
        write -= count;
        for (u32 k = 0; k < count; ++k) text[write + k] = units[k];
    }
    if (capacity > length) text[length] = 0;
    return length;
}

u64 caseInsensitiveHash(std::u16string_view text) noexcept
{
    u64 hash = 5381;
    bool pending = false;
    u32 low = 0;
    for (char16_t raw : text) {
        char16_t units[3];
        const u32 count = foldUnit(raw, units);
        for (u32 k = 0; k < count; ++k) {
            if (!pending) {
                low = units[k];
                pending = true;
                continue;
            }
            hash = hash * 33 + (low + 65536u * units[k]);
            pending = false;
        }
    }
    if (pending) hash = hash * 33 + low;
    return hash;
}

u32 caseInsensitiveCharHash(const char16_t* first, const char16_t* end) noexcept
{
    u32 hash = 5381;
    for (const char16_t* unit = first; unit < end; ++unit) {
        char16_t units[3];
        foldUnit(*unit, units);
        hash = hash * 33 + units[0];
    }
    return hash;
}

}  // namespace nQVCALD100
