// What the sweeps over failing hardware share: the two faults a module can have from an access on,
// the bound within which every request must end, and the coarse virtual clock they run on.
#pragma once

#include "host/models/iRegisterSide.h"
#include "tests/support/hardwareBench.h"

namespace nQVTest {

struct tHardwareFault {
    const char* what;
    nQVHost::tFaults faults;
};

inline const tHardwareFault kHardwareFaults[] = {
    {"reads all ones", {.readsAllOnes = true}}, {"stays busy", {.staysBusy = true}}};

// The longest wait of a request: the long wait of an immediate command (10 s), which a wait for the
// module to be no longer busy makes twice before it gives up; with room for the rest of the request.
inline constexpr u64 kRequestBoundNs = 21'000'000'000;

// A clock read takes 100 microseconds and a yield gives the processor away for a millisecond, so
// that a wait of seconds looks thousands of times, not millions.
class tSweepClock : public tCoarseClock {
public:
    tSweepClock() : tCoarseClock(100'000, 1'000'000) { }
};

}  // namespace nQVTest
