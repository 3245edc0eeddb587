// The maker's identifiers that the carrier's cards carry. The PCI vendor id is set by the build
// (QV_MAKER_PCI_VENDOR_ID): a card's identification record counts as valid only when its vendor id
// matches, and a card whose record is rejected is given this id.
#pragma once

#include "platform/qvTypes.h"

#ifndef QV_MAKER_PCI_VENDOR_ID
#define QV_MAKER_PCI_VENDOR_ID 0x1D5A
#endif

namespace nQVTESSEL100 {

inline constexpr u32 kMakerPCIVendorID = QV_MAKER_PCI_VENDOR_ID;

}  // namespace nQVTESSEL100
