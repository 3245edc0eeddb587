// Versions of the platform layer and of the libraries a module imports.
//
// A tSSVersion packs major (bits 24-31), minor (20-23), update (16-19), phase (14-15: d, a, b, f)
// and build (0-13); 0x1210C001 reads 18.1.0f1. Every library checks a caller's desired range
// against its own the same way: -50000 when the range is reversed, -50253 when its highest value is
// below the library's oldest compatible version, -50252 when its lowest value is above the
// library's current version, else 0.
#pragma once

#include "platform/qvTypes.h"

namespace nQVVEK100 {

class tSSVersion {
public:
    static constexpr u32 kTextSize = 16;

    constexpr tSSVersion(u32 value = 0) noexcept : value_(value) { }
    constexpr u32 value() const noexcept { return value_; }
    // The text form, cut to fit `size` units and always terminated.
    void toString(char* text, u32 size) const noexcept;

    friend constexpr bool operator==(tSSVersion a, tSSVersion b) noexcept { return a.value_ == b.value_; }
    friend constexpr bool operator<(tSSVersion a, tSSVersion b) noexcept { return a.value_ < b.value_; }

private:
    u32 value_;
};

inline constexpr i32 kStatusVersionOrder = -50000;
inline constexpr i32 kStatusVersionTooNew = -50252;
inline constexpr i32 kStatusVersionTooOld = -50253;

constexpr i32 compareVersionRange(tSSVersion highest, tSSVersion lowest, tSSVersion current, tSSVersion oldest) noexcept
{
    if (highest < lowest) return kStatusVersionOrder;
    if (highest < oldest) return kStatusVersionTooOld;
    if (current < lowest) return kStatusVersionTooNew;
    return 0;
}

// The platform layer's own check and range.
i32 vekCompareVersion(tSSVersion highest, tSSVersion lowest) noexcept;
tSSVersion vekGetCurrentVersion() noexcept;
tSSVersion vekGetOldestCompatibleVersion() noexcept;

// The libraries whose versions a module checks; each library's compareVersion uses its row.
enum class tLibrary : u32 { kWex, kSarp, kTesk, kGarn, kHolt, kUlm, kVek, kTolm };
inline constexpr u32 kLibraries = 8;

i32 libraryCompareVersion(tLibrary library, tSSVersion highest, tSSVersion lowest) noexcept;

}  // namespace nQVVEK100
