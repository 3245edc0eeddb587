// The driver of the PXIA1 relay modules on the PXI bus: 16-bit registers, the PXIA1 FIFO, timing,
// immediate-mode and module-status primitives, an endpoint on the interconnect bus, and at most one
// digital port. The modules have no EEPROM handle, no relay counters and no read-back.
//
// The driver owns its register storages, the routable resource, the endpoint and the storage
// factory; the registries own the primitives once the base has registered them.
#pragma once

#include "registers/tPXIHWStorageFactory.h"
#include "switchDriver/tChassisPresence.h"
#include "switchDriver/tDigitalResources.h"
#include "switchDriver/tModuleRegisters.h"
#include "switchDriver/tRegisterBasedSwitchDriver.h"
#include "switchDriver/tRoutingPresence.h"

namespace nQVKOR100 {

class tPXIA1ModuleStatus;

class tPXIA1Driver final : public nQVULM100::tBrokerClass<tPXIA1Driver, tRegisterBasedSwitchDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tPXIA1Driver";

    enum tRegister : u32 {
        kReset = 4,
        kCommand = 10,
        kControl = 16,
        kStatus = 18,
        kTiming = 20,
        kFIFOData = 24,
        kTrigger = 30,
        kRouting = 32,
    };
    // The status register of a simulated module: idle, nothing pending.
    static constexpr u32 kSimulatedStatus = 0x8009;

    tPXIA1Driver() noexcept;
    ~tPXIA1Driver() override;

    void initializeHardware(u32 simulatedValue, tStatus2& status) noexcept override;
    void releaseHardware(tStatus2& status) noexcept override;
    void createPrimitives(u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing,
        tStatus2& status) noexcept override;
    void destroyPrimitives(tStatus2& status) noexcept override;
    u32 isSimulated(tStatus2& status) noexcept override;
    void setImmediateExecuteTime(tStatus2& status) noexcept override;
    void setSimulated(u32 on, tStatus2& status) noexcept override;
    void reserveRouting(tStatus2& status) noexcept override;

private:
    tPXIA1ModuleStatus* createModuleStatus(iTimingPrimitive& timing, tStatus2& status) noexcept;
    // The serial number sits in device attribute 3 with its bytes in the other order.
    void reverseSerialNumber(tStatus2& status) noexcept;

    tRoutingPresence routing_;
    tModuleRegisters<8> registers_;
    // Only the endpoint: the module is not in a chassis.
    tChassisPresence interconnect_;
    tPXIHWStorageFactory factory_;
    // At most one port, index 0, whatever count is configured.
    tDigitalResources digital_;
    u32 initialized_ = 0;
    // Set once the serial number was put in order: a reload must not turn it back.
    u32 serialNumberReversed_ = 0;
};

}  // namespace nQVKOR100
