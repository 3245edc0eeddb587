// Access to the operation counter that a module keeps for every relay: read one relay's counter,
// preset it, and hand the counter memory between the module and the driver. The relay-count
// registry owns it. Every operation takes the status last and does nothing when it already holds an
// error; an unknown relay name is -200202.
#pragma once

#include "lib/utils/tCaseInsensitiveBasicString.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVKOR100 {

class tRelayNamesAndID;

class iRelayCount : public nQVVEK100::tKernelObject {
public:
    virtual ~iRelayCount() = default;

    // 0 when the status holds an error.
    virtual u32 getRelayCount(
        tNameView relay, const tRelayNamesAndID& relays, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setRelayCount(
        tNameView relay, const tRelayNamesAndID& relays, u32 count, nQVTESK100::tStatus2& status) noexcept = 0;
    // Gives the counter memory back to the module.
    virtual void endAccess(nQVTESK100::tStatus2& status) noexcept = 0;
    // Takes the counter memory from the module.
    virtual void beginAccess(nQVTESK100::tStatus2& status) noexcept = 0;
    // Makes the module keep its counters.
    virtual void storeCounters(nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVKOR100
