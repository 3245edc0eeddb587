// Runs `work` once for every allocation that its operation makes, failing that allocation (and,
// with `andAllLater`, every one after it), until a run makes no allocation fail. `work` prepares
// what it needs, then calls point.arm() just before the operation under test. Returns the number of
// allocation points swept.
#pragma once

#include "platform/vek/allocatorControl.h"
#include "status/codes.h"

namespace nQVTest {

struct tFaultPoint {
    u64 n;
    bool andAllLater;
    void arm() const { nQVVEK100::nTest::failAllocation(n, andAllLater); }
};

template <class F> u64 sweepAllocations(F&& work, bool andAllLater = false)
{
    for (u64 n = 1;; ++n) {
        nQVVEK100::nTest::failAllocation(0);
        work(tFaultPoint{n, andAllLater});
        bool fired = nQVVEK100::nTest::injectedFailures() != 0;
        nQVVEK100::nTest::failAllocation(0);
        if (!fired) return n - 1;
    }
}

// How a failed allocation may reach the caller: out of memory, or as the PXI storage factory reports
// a bus handler or serial line that it could not make.
inline bool isAllocationFailure(i32 code)
{
    return code == nQVKOR100::kStatusOutOfMemory || code == nQVKOR100::kStatusSerialAccessNotMade;
}

// Runs `work(n)` for n = 1, 2, ...: the hardware fails from its n-th access on. `work` returns
// whether the hardware reached access n; the sweep ends with the first run that did not, and
// returns the number of accesses swept.
template <class F> u64 sweepAccesses(F&& work)
{
    for (u64 n = 1;; ++n)
        if (!work(n)) return n - 1;
}

}  // namespace nQVTest
