#include "lib/registers/Version.h"

#include "lib/registers/textRoutines.h"

#include <cstring>

namespace nQVKOR100 {
namespace {

namespace nPacked {
constexpr u32 kMajorShift = 24, kMinorShift = 20, kUpdateShift = 16, kPhaseShift = 14;
constexpr u32 kMajorMax = 255, kMinorMax = 15, kUpdateMax = 15, kPhaseMax = 3;
constexpr u32 kNarrowBuildLimit = 16384;
constexpr u32 kBuildMask = kNarrowBuildLimit - 1;
}  // namespace nPacked

constexpr char kPhaseLetters[] = {'d', 'a', 'b', 'f'};
constexpr u32 kShortestCompactText = 5;

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isBlank(char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

// Reads a number where a digit must start, and moves past the digits.
u32 takeNumber(const char*& at, tStatusRecord& record) noexcept
{
    if (record.isFatal()) return 0;
    if (!isDigit(*at)) {
        record.setError(kStatusBadVersionText);
        return 0;
    }
    u32 value = parseUnsignedNumber(at);
    while (isDigit(*at)) ++at;
    return value;
}

void takeDot(const char*& at, tStatusRecord& record) noexcept
{
    if (record.isFatal()) return;
    if (*at != '.') {
        record.setError(kStatusBadVersionText);
        return;
    }
    ++at;
}

u32 takeSingleDigit(const char*& at, tStatusRecord& record) noexcept
{
    if (record.isFatal()) return 0;
    return Version::digitValue(*at++, record);
}

u32 takePhase(const char*& at, tStatusRecord& record) noexcept
{
    if (record.isFatal()) return 0;
    u32 phase = Version::phaseFromLetter(*at, record);
    if (*at != '\0') ++at;
    return phase;
}

}  // namespace

u32 parseUnsignedNumber(const char* text) noexcept
{
    if (text == nullptr) return 0;
    while (isBlank(*text)) ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    u32 value = 0;
    for (; isDigit(*text); ++text) value = value * 10 + static_cast<u32>(*text - '0');
    return value;
}

u32 Version::phaseFromLetter(char letter, tStatusRecord& record) noexcept
{
    for (u32 phase = 0; phase <= nPacked::kPhaseMax; ++phase)
        if (kPhaseLetters[phase] == letter) return phase;
    record.setError(kStatusBadVersionText);
    return 0;
}

u32 Version::digitValue(char character, tStatusRecord& record) noexcept
{
    if (isDigit(character)) return static_cast<u32>(character - '0');
    record.setError(kStatusBadVersionText);
    return 255;
}

Version Version::parse(const char* text, tStatusRecord& record) noexcept
{
    if (record.isFatal() || text == nullptr || *text == '\0') return kZeroVersion;
    const char* at = text;
    u32 major = 0, minor = 0, update = 0;
    if (std::strchr(text, '.') == nullptr) {
        if (std::strlen(text) < kShortestCompactText) {
            record.setError(kStatusBadVersionText);
            return kZeroVersion;
        }
        major = takeSingleDigit(at, record);
        minor = takeSingleDigit(at, record);
        update = takeSingleDigit(at, record);
    } else {
        major = takeNumber(at, record);
        takeDot(at, record);
        minor = takeNumber(at, record);
        takeDot(at, record);
        update = takeNumber(at, record);
    }
    u32 phase = takePhase(at, record);
    u32 build = takeNumber(at, record);
    if (!record.isFatal() && *at != '\0') record.setError(kStatusBadVersionText);
    return pack(major, minor, update, phase, build, record);
}

Version Version::pack(u32 major, u32 minor, u32 update, u32 phase, u32 build, tStatusRecord& record) noexcept
{
    using namespace nPacked;
    if (record.isFatal()) return kZeroVersion;
    if (major > kMajorMax || minor > kMinorMax || update > kUpdateMax || phase > kPhaseMax) {
        record.setError(kStatusVersionPartTooLarge);
        return kZeroVersion;
    }
    u32 packed = major << kMajorShift | minor << kMinorShift | update << kUpdateShift | phase << kPhaseShift;
    if (build < kNarrowBuildLimit) return Version(packed | build, 0);
    return Version(packed, build);
}

void Version::toString(const Version& version, char (&buffer)[kTextSize], tStatusRecord& record) noexcept
{
    using namespace nPacked;
    if (record.isFatal()) return;
    u32 packed = version.packed_;
    u32 build = version.wideBuild_ != 0 ? version.wideBuild_ : packed & kBuildMask;
    snprintfTerminated(buffer, kTextSize, "%u.%u.%u%c%u", packed >> kMajorShift, packed >> kMinorShift & kMinorMax,
        packed >> kUpdateShift & kUpdateMax, kPhaseLetters[packed >> kPhaseShift & kPhaseMax], build);
}

}  // namespace nQVKOR100
