/*
 * Keeps a current and an oldest version for each library and answers queries and range comparisons
 * from that table. The table is filled with defaults on first use; tests may overwrite entries and
 * later restore them, so results can change while the process runs.
 */
#include "platform/vek/version.h"
#include "platform/vek/moduleControl.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace nQVVEK100 {
namespace {

struct tRange {
    std::atomic<u32> current;
    std::atomic<u32> oldest;
};

// The versions each library reports until a test changes them.
constexpr std::array<std::array<u32, 2>, kLibraries> kDefaultRanges = {{
    {0x01100000, 0x01000000},  // qvwex
    {0x01800000, 0x01000000},  // qvsarp
    {0x01020000, 0x01000000},  // qvtesk
    {0x02300000, 0x02000000},  // qvgarn
    {0x01900000, 0x01000000},  // qvholt
    {0x01010000, 0x01000000},  // qvulm
    {0x1210C000, 0x02000000},  // the platform layer
    {0x01100000, 0x01000000},  // qvtolm
}};

void fill(std::array<tRange, kLibraries>& table)
{
    for (u32 i = 0; i < kLibraries; ++i) {
        table[i].current = kDefaultRanges[i][0];
        table[i].oldest = kDefaultRanges[i][1];
    }
}

// Atomics cannot be copied, so the table is filled in place. The initialisation of the second
// static runs fill exactly once, even when several threads arrive together, and later calls leave
// changed entries alone.
std::array<tRange, kLibraries>& ranges()
{
    static std::array<tRange, kLibraries> table;
    static const bool filled = (fill(table), true);
    (void)filled;
    return table;
}

// The enum value is used directly as the index, unchecked: it must be below kLibraries and match
// the row order of kDefaultRanges.
tRange& rangeOf(tLibrary library) { return ranges()[static_cast<u32>(library)]; }

}  // namespace

void tSSVersion::toString(char* text, u32 size) const noexcept
{
    static constexpr char kPhases[] = {'d', 'a', 'b', 'f'};
    // 0x1210C000 prints as 18.1.0f0: the top byte is 18, the next two nibbles are 1 and 0, bits 14
    // and 15 select phase 3, and the low 14 bits are 0. Longer text is cut to fit size.
    std::snprintf(text, size, "%u.%u.%u%c%u", value_ >> 24, (value_ >> 20) & 0xF, (value_ >> 16) & 0xF,
        kPhases[(value_ >> 14) & 3], value_ & 0x3FFF);
}

i32 vekCompareVersion(tSSVersion highest, tSSVersion lowest) noexcept
{
    return libraryCompareVersion(tLibrary::kVek, highest, lowest);
}

tSSVersion vekGetCurrentVersion() noexcept { return rangeOf(tLibrary::kVek).current.load(); }
tSSVersion vekGetOldestCompatibleVersion() noexcept { return rangeOf(tLibrary::kVek).oldest.load(); }

i32 libraryCompareVersion(tLibrary library, tSSVersion highest, tSSVersion lowest) noexcept
{
    tRange& range = rangeOf(library);
    return compareVersionRange(highest, lowest, range.current.load(), range.oldest.load());
}

namespace nTest {

void setLibraryVersions(tLibrary library, tSSVersion current, tSSVersion oldest) noexcept
{
    rangeOf(library).current = current.value();
    rangeOf(library).oldest = oldest.value();
}

void resetLibraryVersions() noexcept { fill(ranges()); }

}  // namespace nTest
}  // namespace nQVVEK100
