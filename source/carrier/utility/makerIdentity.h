// How the maker's own hardware names itself. The PCI vendor id is made up: the build may set it
// (QV_PCI_VENDOR_ID), and cards read as unidentified unless it matches theirs.
#pragma once

#include "platform/qvTypes.h"

#ifndef QV_PCI_VENDOR_ID
#define QV_PCI_VENDOR_ID 0x1E5B
#endif

namespace nQVTESSEL100 {

inline constexpr u32 kMakerPCIVendorID = QV_PCI_VENDOR_ID;
inline constexpr const char* kMakerName = "Quorvane";

}  // namespace nQVTESSEL100
