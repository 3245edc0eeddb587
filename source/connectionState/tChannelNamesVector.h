// A list of wide names as an object-broker class: the matrix's index-to-name list and a channel's
// relay names.
#pragma once

#include "lib/utils/tExternalizableVector.h"

namespace nQVKOR100 {

class tChannelNamesVector final : public tExternalizableVector<tChannelNamesVector, tName> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tChannelNamesVector";
};

}  // namespace nQVKOR100
