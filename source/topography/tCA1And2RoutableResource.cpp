/*
 * Turns numbered routing attributes into register bits, a trigger line mask and the trigger words
 * of the FIFO primitive. Bits go into the storages as attributes arrive, and flush() then flushes
 * the storages and applies the mask; the trigger words go to the primitive at once. outputRoute_
 * and generateLine_ remember the line that holds each role, so a second line is refused until the
 * first is cleared.
 */
#include "topography/tCA1And2RoutableResource.h"

namespace nQVKOR100 {

namespace {

enum tAttribute : u32 {
    kLastOutputLine = 7,
    kFirstGenerateLine = 8,
    kGenerateOnLine4 = 16,
    kRoutingBit8 = 17,
    kRoutingBit15 = 18,
    kWaitSource = 19,
    kAuxiliary = 20,
    kChassisTrigger = 21,
};

constexpr u32 kFirstLineCode = 7;
constexpr u32 kLine4Code = 4;
constexpr u32 kRouteShift = 11;
constexpr u32 kRouteWidth = 4;

}  // namespace

tCA1And2RoutableResource::tCA1And2RoutableResource(iHWStorage* routing, iHWStorage* auxiliary,
    iHWStorage* chassisTrigger, tTriggerLineMaskField* mask, tCA1And2FIFOPrimitive* fifo,
    const tGUID* driverGUID) noexcept
    : tRoutableResource(driverGUID),
      routing_(routing),
      auxiliary_(auxiliary),
      chassisTrigger_(chassisTrigger),
      mask_(mask),
      fifo_(fifo)
{
}

tCA1And2RoutableResource::tCA1And2RoutableResource(iHWStorage* routing, tTriggerLineMaskField* mask,
    tCA1And2FIFOPrimitive* fifo, const tGUID* driverGUID, iHWStorage* ca3Trigger) noexcept
    : tCA1And2RoutableResource(routing, nullptr, nullptr, mask, fifo, driverGUID)
{
    // A delegating constructor cannot have member initialisers, so the field is set here.
    // Non-null, it makes setAuxiliaryRouting use the CA3 register.
    ca3Trigger_ = ca3Trigger;
}

void tCA1And2RoutableResource::chooseGenerateLine(u32 code, u32 value, tStatus2& status) noexcept
{
    if (value == 1) {
        // Zero can mean "no line chosen" because the codes passed in are 4 and 7 to 14. With
        // attribute 10 (code 9) chosen, attribute 11 (code 10) is refused and the word stays as it
        // was.
        if (generateLine_ != 0 && generateLine_ != code) {
            raiseStatus200203(driverGUID(), generateLine_, code, status);
            return;
        }
        generateLine_ = code;
    } else if (generateLine_ == code) {
        generateLine_ = 0;
    }
    fifo_->setConfiguredGenerateTriggerWord(nFIFOWords::wordOf(nFIFOWords::kTriggerOutput, generateLine_ & 15));
}

void tCA1And2RoutableResource::setRoutingAttribute(u32 attribute, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (attribute <= kLastOutputLine) {
        routeTriggerLine(outputRoute_, value, routing_, kRouteShift, kRouteWidth, kFirstLineCode + attribute, status);
        // A refused route leaves the mask alone. Attribute 3 with value 1 puts code 10 in bits 11
        // to 14 and 0x08 in the mask.
        if (status.isNotFatal() && mask_ != nullptr) mask_->setRoutingPart(value == 1 ? u32{1} << attribute : 0);
        return;
    }
    if (attribute <= kGenerateOnLine4) {
        u32 code = attribute == kGenerateOnLine4 ? kLine4Code : kFirstLineCode + (attribute - kFirstGenerateLine);
        chooseGenerateLine(code, value, status);
        return;
    }
    switch (attribute) {
    case kRoutingBit8: setBits(routing_, 8, 1, value, status); break;
    case kRoutingBit15: setBits(routing_, 15, 1, value, status); break;
    case kWaitSource:
        fifo_->setConfiguredWaitForTriggerWord(nFIFOWords::wordOf(nFIFOWords::kTriggerWait, value & 63));
        break;
    case kAuxiliary: setAuxiliaryRouting(value, status); break;
    case kChassisTrigger:
        // Bit 8 tells whether there is a source at all: value 3 sets it and puts 3 in bits 4 to 7,
        // value 0 clears both.
        setBits(chassisTrigger_, 8, 1, value != 0 ? 1 : 0, status);
        setBits(chassisTrigger_, 4, 4, value, status);
        break;
    default: setError(status, kStatusInvalidArgument); break;
    }
}

void tCA1And2RoutableResource::setAuxiliaryRouting(u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (ca3Trigger_ != nullptr) {
        // Bit 4 of the value picks between the two fixed patterns of the CA3 trigger register.
        u32 bits = (value & 0x10) == 0 ? value | 0xD0 : (value & ~u32{0x10}) | 0x1A0;
        // Value 0x03 is written as 0xD3, and 0x13 as 0x1A3: the selecting bit is dropped before
        // the second pattern goes in.
        setBits(ca3Trigger_, 0, 9, bits, status);
        return;
    }
    if (auxiliary_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    setBits(auxiliary_, 0, 5, value, status);
}

void tCA1And2RoutableResource::flush(tStatus2& status) noexcept
{
    flushStorage(routing_, status);
    flushStorage(auxiliary_, status);
    flushStorage(chassisTrigger_, status);
    if (mask_ != nullptr) mask_->apply(status);
    flushStorage(ca3Trigger_, status);
}

}  // namespace nQVKOR100
