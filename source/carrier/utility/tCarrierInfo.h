// The record of one carrier, as far as the analog-bus sharing reads it: its id and its expansion-bus
// links and neighbours.
#pragma once

#include "platform/qvTypes.h"

namespace nQVTESSEL100 {

inline constexpr u16 kNoCarrierID = 0xFFFF;

class tCarrierInfo {
public:
    u16 carrierID = kNoCarrierID;
    u32 linkValue1 = 0;  // the expansion-bus links, 0 or 1
    u32 linkValue2 = 0;
    u16 neighbourID1 = kNoCarrierID;  // the carrier on either side of the expansion bus
    u16 neighbourID2 = kNoCarrierID;
};

}  // namespace nQVTESSEL100
