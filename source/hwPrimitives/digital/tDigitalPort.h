// A 32-relay group of a switch module seen as a 32-bit digital port: line n of port p is relay
// 32 x p + n. The CA2, CA3, PXIA1 and VOLXA1 drivers wrap each port in an immediate digital
// resource and publish it in the framework's resource pool, so that the digital-resource framework
// can read and drive relays as lines.
//
// The port reaches the device through its registries: it borrows the switch state, and for a write
// the immediate-mode primitive, by the driver GUID. A read gives the relay state as recorded and
// never touches the hardware. The command object stays the driver's.
#pragma once

#include "interfaces/iCommand.h"
#include "platform/ulm/tGUID.h"
#include "platform/vek/sync.h"
#include "platform/wex/digitalResources.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tDigitalPort final : public nQVBRYL100::iImmedDigPrim {
public:
    // Line modes of configure.
    static constexpr u32 kInput = 1;
    static constexpr u32 kOutput = 2;

    tDigitalPort(const nQVULM100::tGUID& driverGUID, u32 portIndex, iCommand* command) noexcept;
    ~tDigitalPort() override;
    tDigitalPort(const tDigitalPort&) = delete;
    tDigitalPort& operator=(const tDigitalPort&) = delete;

    // The recorded state of the lines under the mask; the value stays as it was when the switch
    // state cannot be borrowed. 1 once it started, 0 when the status held an error.
    u32 read(u32 mask, u32& value, tStatus2& status) noexcept override;
    // Drives the lines under the mask to the value's bits through the command object and the
    // immediate-mode primitive. Two writes to one port take turns.
    u32 write(u32 mask, u32 value, tStatus2& status) noexcept override;
    // Every line takes either mode; nothing is stored.
    void configure(u32 mask, u32 mode, tStatus2& status) noexcept override;

    u32 portIndex() const noexcept { return portIndex_; }

private:
    // A write with the switch state held: reset it when dirty, make the words, run them.
    void drive(tSwitchState& state, u32 mask, u32 value, tStatus2& status) noexcept;

    nQVULM100::tGUID driverGUID_;
    u32 portIndex_;
    iCommand* command_;
    nQVVEK100::iSync* lock_ = nullptr;
};

}  // namespace nQVKOR100
