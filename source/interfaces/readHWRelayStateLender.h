// How a command object reaches the read-back registry: command objects are created by name and
// know only the device GUID of the switch state they work on, so the registry installs itself here
// as the lender of the devices' read-back primitives.
#pragma once

#include "interfaces/iReadHWRelayState.h"
#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tGUID.h"

namespace nQVKOR100 {

// Lends the read-back primitive of a device for the length of one operation.
class iReadHWRelayStateLender {
public:
    // Null, with the lender's code, when none can be lent.
    virtual iReadHWRelayState* borrow(const nQVULM100::tGUID& device, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void giveBack(
        const nQVULM100::tGUID& device, iReadHWRelayState* primitive, nQVTESK100::tStatus2& status) noexcept = 0;

protected:
    ~iReadHWRelayStateLender() = default;
};

// The read-back registry installs itself with the module's static state and withdraws (null) at
// unload. While none is installed, no device has a read-back primitive.
void installReadHWRelayStateLender(iReadHWRelayStateLender* lender) noexcept;
iReadHWRelayStateLender* readHWRelayStateLender() noexcept;

}  // namespace nQVKOR100
