// What the analog-bus sharing reads and writes of a carrier's record: its id and, for each of its
// two expansion links, whether the link is connected and the id of the carrier at its far end.
// A carrier's first link meets its neighbour's second link.
#pragma once

#include "carrier/utility/tCarrierInfo.h"

namespace nQVTESSEL100 {

enum class tLink : u32 { kFirst, kSecond };
inline constexpr tLink kLinks[] = {tLink::kFirst, tLink::kSecond};

constexpr tLink farSide(tLink link) noexcept { return link == tLink::kFirst ? tLink::kSecond : tLink::kFirst; }

inline u16 carrierIdOf(const tCarrierInfo& carrier) noexcept { return carrier.carrierID; }

// 1 when the link is connected, 0 when it is not.
inline u32 linkValueOf(const tCarrierInfo& carrier, tLink link) noexcept
{
    return link == tLink::kFirst ? carrier.linkValue1 : carrier.linkValue2;
}

inline u16 neighbourOf(const tCarrierInfo& carrier, tLink link) noexcept
{
    return link == tLink::kFirst ? carrier.neighbourID1 : carrier.neighbourID2;
}

inline void setNeighbour(tCarrierInfo& carrier, tLink link, u16 id) noexcept
{
    (link == tLink::kFirst ? carrier.neighbourID1 : carrier.neighbourID2) = id;
}

}  // namespace nQVTESSEL100
