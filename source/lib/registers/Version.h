// The version of a register map or of a client's request, as the register library packs it:
//   bits 31-24 major, 23-20 minor, 19-16 update, 15-14 phase (d, a, b, f), 13-0 build below 16384.
// A larger build goes whole into the wide build, and bits 13-0 are then 0. Versions order by the
// packed word, then by the wide build.
//
// Texts come in two forms: dotted, "1.2.3b45", and compact, one digit each for major, minor and
// update, then the phase letter and the build: "110f11062413" is 1.1.0f11062413.
#pragma once

#include "lib/registers/tStatusRecord.h"

#include <compare>

namespace nQVKOR100 {

class Version {
public:
    static constexpr u32 kTextSize = 32;

    constexpr Version() noexcept = default;
    constexpr Version(u32 packed, u32 wideBuild) noexcept : packed_(packed), wideBuild_(wideBuild) { }

    u32 packed() const noexcept { return packed_; }
    u32 wideBuild() const noexcept { return wideBuild_; }

    // The zero version for a null or empty text, and for every text that does not parse (-240008)
    // or whose parts do not fit (-240026). Nothing is read when the record holds an error.
    static Version parse(const char* text, tStatusRecord& record) noexcept;
    static Version pack(u32 major, u32 minor, u32 update, u32 phase, u32 build, tStatusRecord& record) noexcept;
    // The dotted form; the buffer stays untouched when the record holds an error.
    static void toString(const Version& version, char (&buffer)[kTextSize], tStatusRecord& record) noexcept;
    // "d" 0, "a" 1, "b" 2, "f" 3; another letter sets -240008 and gives 0.
    static u32 phaseFromLetter(char letter, tStatusRecord& record) noexcept;
    // "0" to "9"; another character sets -240008 and gives 255.
    static u32 digitValue(char character, tStatusRecord& record) noexcept;

    friend constexpr auto operator<=>(const Version&, const Version&) noexcept = default;

private:
    u32 packed_ = 0;
    u32 wideBuild_ = 0;
};

// The version of a name without one, and of every version that failed to parse.
inline constexpr Version kZeroVersion{};

// Leading blanks, an optional "0x" in either case, then decimal digits up to the first non-digit,
// wrapping modulo 2^32. Letters are never digits here. 0 for a null text.
u32 parseUnsignedNumber(const char* text) noexcept;

}  // namespace nQVKOR100
