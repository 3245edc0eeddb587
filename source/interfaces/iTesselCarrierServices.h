// What the rest of the carrier code may ask of a carrier. The analog-bus manager keeps every started
// carrier under this interface, and a device bus finds its carrier through the manager by carrier
// id. The carrier driver implements it; only the operations that the analog-bus sharing needs are
// declared so far.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVTESSEL100 {

class tCarrierInfo;

class iTesselCarrierServices : public nQVVEK100::tKernelObject {
public:
    virtual ~iTesselCarrierServices() = default;

    // The carrier's own record, also before the carrier is initialised; never null.
    virtual tCarrierInfo* getCarrierInfo() noexcept = 0;
    // Checks that the expansion-bus links are still as they were read at start.
    virtual void refreshExpansionBus(nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVTESSEL100
