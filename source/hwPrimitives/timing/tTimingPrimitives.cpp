#include "hwPrimitives/timing/tTimingPrimitives.h"

#include <iterator>

namespace nQVKOR100 {
namespace {

constexpr u32 kNotSet = tTimingInfo::kNotSet;

// The PXIA1 delay ranges: the largest delay of each (microseconds) and its count unit (nanoseconds).
struct tRange {
    u32 largest;
    u32 unit;
};
constexpr tRange kPXIA1Ranges[] = {{2047, 125}, {32766, 2000}, {262128, 16000}, {1048512, 64000}};

// The VOLXA2 scan delays the module knows; a delay's code is its position plus 1.
constexpr u32 kVOLXA2Delays[] = {1, 3, 4, 13, 26, 205, 820, 1640, 3280, 6550, 13100, 26200, 210000, 840000, 1600000};

}  // namespace

void tTimingPrimitive::program(tRegisterField& field, u32 value, tStatus2& status) noexcept
{
    if (value == kNotSet || status.isFatal()) return;
    field.set(value, status);
    if (field.storage() != nullptr) field.storage()->flush(status);
}

tCA1And2TimingPrimitive::tCA1And2TimingPrimitive(const tTimingInfo& timing, iHWStorage* pulseWidth, iHWStorage* delay,
    tTimingModeBitField* timingMode, tDeferred) noexcept
    : tTimingPrimitive(timing), pulseWidth_(pulseWidth, 0, 6), delay_(delay, 0, 24), timingMode_(timingMode)
{
}

tCA1And2TimingPrimitive::tCA1And2TimingPrimitive(const tTimingInfo& timing, iHWStorage* pulseWidth, iHWStorage* delay,
    tTimingModeBitField* timingMode, tStatus2& status) noexcept
    : tCA1And2TimingPrimitive(timing, pulseWidth, delay, timingMode, tDeferred{})
{
    tCA1And2TimingPrimitive::applyTiming(status);
}

void tCA1And2TimingPrimitive::applyTiming(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    program(delay_, timing().getAdvCompleteDelay(), status);
    // The register takes one more than the width; the largest width must not wrap to "not set".
    u32 width = timing().getAdvCompletePulseWidth();
    if (width == kNotSet - 1)
        setError(status, kStatusFieldOverflow);
    else
        program(pulseWidth_, width == kNotSet ? kNotSet : width + 1, status);
    // An unset filter flag counts as on: the bit is cleared.
    u32 filter = timing().isDigitalEdgeDigitalFilterEnabled(status);
    if (timingMode_ != nullptr) timingMode_->apply(filter == 0 ? 1 : 0, status);
}

tCA3TimingPrimitive::tCA3TimingPrimitive(const tTimingInfo& timing, iHWStorage* pulseWidth, iHWStorage* delay,
    tTimingModeBitField* timingMode, iHWStorage* settlingDelay, tStatus2& status) noexcept
    : tCA1And2TimingPrimitive(timing, pulseWidth, delay, timingMode, tDeferred{}), settlingDelay_(settlingDelay, 0, 24)
{
    applyTiming(status);
}

void tCA3TimingPrimitive::applyTiming(tStatus2& status) noexcept
{
    tCA1And2TimingPrimitive::applyTiming(status);
    program(settlingDelay_, timing().getCloseSettlingTime(), status);
}

tPXIA1TimingPrimitive::tPXIA1TimingPrimitive(const tTimingInfo& timing, iHWStorage* storage) noexcept
    : tTimingPrimitive(timing), storage_(storage), count_(storage, 0, 14), range_(storage, 14, 2)
{
}

u32 tPXIA1TimingPrimitive::chooseDelay() const noexcept
{
    u32 scan = timing().getScanConDelay();
    u32 close = timing().getCloseSettlingTime();  // taken even when it is not set
    if (scan != 0 && scan != kNotSet) return scan > close ? scan : close;
    u32 advance = timing().getAdvCompleteDelay();
    return advance != kNotSet && advance > close ? advance : close;
}

void tPXIA1TimingPrimitive::applyTiming(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 t = chooseDelay();
    for (u32 range = 0; range < std::size(kPXIA1Ranges); ++range) {
        if (t > kPXIA1Ranges[range].largest) continue;
        range_.set(range, status);
        count_.set(t * 1000 / kPXIA1Ranges[range].unit, status);
        if (storage_ != nullptr) storage_->write(status);
        return;
    }
    setError(status, kStatusDelayTooLong);
}

tVOLXA2TimingPrimitive::tVOLXA2TimingPrimitive(
    const tTimingInfo& timing, iHWStorage* scanDelay, tStatus2& status) noexcept
    : tTimingPrimitive(timing), code_(scanDelay, 0, 4)
{
    applyTiming(status);
}

u32 tVOLXA2TimingPrimitive::codeOf(u32 scanDelay) noexcept
{
    for (u32 i = 0; i < std::size(kVOLXA2Delays); ++i)
        if (kVOLXA2Delays[i] == scanDelay) return i + 1;
    return 0;
}

void tVOLXA2TimingPrimitive::applyTiming(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 scan = timing().getScanConDelay();
    if (scan != kNotSet) program(code_, codeOf(scan), status);
}

}  // namespace nQVKOR100
