/*
 * Maps line, source and edge attributes onto two routing registers of the same layout. Each
 * register has its own route slot, so one line can be routed through A while another is routed
 * through B. Source values pass through lookup tables that give a source code and an edge
 * separately, and register writes wait in the storages until flush().
 */
#include "topography/tPXIA1RoutableResource.h"

namespace nQVKOR100 {

namespace {

enum tAttribute : u32 {
    kLastLineOfA = 7,
    kFirstLineOfB = 9,
    kLastLineOfB = 16,
    kBit15OfA = 20,
    kBit15OfB = 22,
    kSourceOfA = 23,
    kSourceOfB = 24,
};

constexpr u32 kFirstLineCodeOfA = 8;
constexpr u32 kRouteShift = 11;
constexpr u32 kRouteWidth = 4;
constexpr u32 kSourceWidth = 4;
constexpr u32 kEdgeBit = 4;
constexpr u32 kFallbackSource = 6;
constexpr u32 kSelfSteppingValue = 4;

// The source code of each value of the table, or none.
struct tSource {
    bool known;
    u32 code;
};

tSource sourceOfA(u32 value) noexcept
{
    // Values 5 to 12 and 13 to 20 are two runs over the same codes 8 to 15, which edgeOfA tells
    // apart: 6 gives code 9 falling, 14 gives code 9 rising.
    if (value == 1 || value == 2) return {true, 0};
    if (value == 3 || value == 4) return {true, 6};
    if (value == 5 || value == 13) return {true, 8};
    if (value >= 6 && value <= 12) return {true, value + 3};
    if (value >= 14 && value <= 20) return {true, value - 5};
    return {false, kFallbackSource};
}

tSource sourceOfB(u32 value) noexcept
{
    // The runs lie one value higher than those of A: 6 to 13 falling and 14 to 21 rising give
    // codes 8 to 15. Values 3 and 4 have no source here.
    if (value == 1 || value == 2) return {true, 0};
    if (value == 5) return {true, 6};
    if (value >= 6 && value <= 12) return {true, value + 2};
    if (value == 13 || value == 21) return {true, 15};
    if (value >= 14 && value <= 20) return {true, value - 6};
    return {false, kFallbackSource};
}

// Bit 4 of each register: 1 for a rising edge, 0 for a falling one; none for other values.
tSource edgeOfA(u32 value) noexcept
{
    if (value == 1 || (value >= 13 && value <= 20)) return {true, 1};
    if (value >= 2 && value <= 12) return {true, 0};
    return {false, 0};
}

tSource edgeOfB(u32 value) noexcept
{
    if (value == 1 || value == 5 || (value >= 14 && value <= 21)) return {true, 1};
    if (value == 2 || (value >= 6 && value <= 13)) return {true, 0};
    return {false, 0};
}

}  // namespace

void tPXIA1RoutableResource::setBit15(iHWStorage* storage, u32 value, u32 one, tStatus2& status) noexcept
{
    // `one` gives the polarity: A passes 1, so value 1 sets the bit; B passes 0, so value 0 sets
    // it and 1 clears it.
    if (value > 1) {
        setBits(storage, 15, 1, 0, status);
        setError(status, kStatusInvalidArgument);
        return;
    }
    setBits(storage, 15, 1, value == one ? 1 : 0, status);
}

void tPXIA1RoutableResource::chooseSourceOfA(u32 value, tStatus2& status) noexcept
{
    tSource source = sourceOfA(value);
    // The code is written before an unknown value is reported, so the fallback goes out on a
    // status that does not yet carry that error.
    setBits(a_, 0, kSourceWidth, source.code, status);
    // Values 3 and 4 leave the same bits in the register, code 6 and a falling edge; this flag
    // alone tells them apart. Any other value clears it, an unknown one too.
    skip_ = value == kSelfSteppingValue ? 1 : 0;
    if (!source.known) setError(status, kStatusInvalidArgument);
    tSource edge = edgeOfA(value);
    // The edge table knows the same values as the source table, so an unknown value leaves the
    // edge bit as it was.
    if (edge.known)
        setBits(a_, kEdgeBit, 1, edge.code, status);
    else
        setError(status, kStatusInvalidArgument);
}

void tPXIA1RoutableResource::chooseSourceOfB(u32 value, tStatus2& status) noexcept
{
    tSource source = sourceOfB(value);
    setBits(b_, 0, kSourceWidth, source.code, status);
    if (!source.known) setError(status, kStatusInvalidArgument);
    tSource edge = edgeOfB(value);
    if (edge.known)
        setBits(b_, kEdgeBit, 1, edge.code, status);
    else
        setError(status, kStatusInvalidArgument);
}

void tPXIA1RoutableResource::setRoutingAttribute(u32 attribute, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (attribute <= kLastLineOfA) {
        routeTriggerLine(routeA_, value, a_, kRouteShift, kRouteWidth, kFirstLineCodeOfA + attribute, status);
        return;
    }
    if (attribute >= kFirstLineOfB && attribute <= kLastLineOfB) {
        // Attribute 9 gives code 8 and 16 gives 15, the codes that attributes 0 and 7 give in A.
        routeTriggerLine(routeB_, value, b_, kRouteShift, kRouteWidth, attribute - 1, status);
        return;
    }
    switch (attribute) {
    case kBit15OfA: setBit15(a_, value, 1, status); break;
    case kBit15OfB: setBit15(b_, value, 0, status); break;
    case kSourceOfA: chooseSourceOfA(value, status); break;
    case kSourceOfB: chooseSourceOfB(value, status); break;
    default: break;  // 8, 17 to 19, 21 and everything above 24 mean nothing here
    }
}

void tPXIA1RoutableResource::flush(tStatus2& status) noexcept
{
    flushStorage(a_, status);
    flushStorage(b_, status);
}

}  // namespace nQVKOR100
