// Carrier services that refuse everything with -225400 and give back nothing: the base of the test
// doubles of a carrier, which override what their test needs.
#pragma once

#include "interfaces/iTesselCarrierServices.h"
#include "status/tStatus.h"

namespace nQVTest {

// Most methods pass their status to refuse, and the ones that answer with a pointer return the
// null it gives back. The other arguments are ignored, so copyDeviceInfo leaves the caller's
// record as it was.
class tCarrierServicesStub : public nQVTESSEL100::iTesselCarrierServices {
public:
    using tStatus2 = nQVTESK100::tStatus2;

    nQVTESSEL100::tDeviceInfo* getDeviceInfo(u32, tStatus2& status) noexcept override { return refuse(status); }
    void copyDeviceInfo(u32, nQVTESSEL100::tDeviceInfo&, tStatus2& status) noexcept override { refuse(status); }
    nQVTESSEL100::tCommandFIFOPrimitive* acquireCommandFIFO(tStatus2& status) noexcept override
    {
        return refuse(status);
    }
    void releaseCommandFIFO(nQVTESSEL100::tCommandFIFOPrimitive*, tStatus2& status) noexcept override
    {
        refuse(status);
    }
    nQVTESSEL100::tSlotPrimitive* getSlotPrimitive(u32, tStatus2& status) noexcept override { return refuse(status); }
    void pulseSlotBit60(u32, tStatus2& status) noexcept override { refuse(status); }
    void pulseSlotBit64(u32, tStatus2& status) noexcept override { refuse(status); }
    void relayCountCommand0(tStatus2& status) noexcept override { refuse(status); }
    void relayCountCommand1(tStatus2& status) noexcept override { refuse(status); }
    void relayCountCommand2(tStatus2& status) noexcept override { refuse(status); }
    void readRelayCounts(tStatus2& status) noexcept override { refuse(status); }
    void refreshExpansionBus(tStatus2& status) noexcept override { refuse(status); }
    u32 getPowerLimit(tStatus2& status) noexcept override
    {
        refuse(status);
        // A number must come back even from a refused call. A caller that skips the status sees
        // the largest u32 here, not a limit of 0.
        return 0xFFFFFFFF;
    }
    u32 hasUnidentifiedCard(tStatus2& status) noexcept override
    {
        refuse(status);
        return 0;
    }
    void registerBorrower(u32, nQVTESSEL100::iCarrierBorrower&, tStatus2& status) noexcept override { refuse(status); }
    // There is no status to refuse through, so the answer 0 is all the caller gets.
    u32 unregisterBorrower(nQVTESSEL100::iCarrierBorrower&) noexcept override { return 0; }

private:
    // The nullptr_t result converts to whatever pointer type a method returns, so one helper
    // serves them all; void methods drop it.
    static std::nullptr_t refuse(tStatus2& status) noexcept
    {
        // A status that is already fatal keeps its code, so the first failure stays visible.
        if (status.isNotFatal()) nQVKOR100::setError(status, nQVKOR100::kStatusCarrierRefused);
        return nullptr;
    }
};

}  // namespace nQVTest
