// The driver of the K51, K52 and K53 modules of the A1 architecture in a VOLX chassis. It writes
// the command words of the module's command class to the control register (register 1) and watches
// the status register (register 2); the modules have no FIFO, no read-back and no relay counters.
// A real module's serial number and revision code go to its device; with a digital-port count
// configured, the driver publishes one digital port of its own over the switch state.
//
// The driver owns its two register storages and the storage factory; the registries own the
// primitives once the base has registered them.
#pragma once

#include "registers/tVOLXHWStorageFactory.h"
#include "switchDriver/tDigitalResources.h"
#include "switchDriver/tModuleRegisters.h"
#include "switchDriver/tRegisterBasedSwitchDriver.h"

namespace nQVKOR100 {

class tVOLXA1Driver final : public nQVULM100::tBrokerClass<tVOLXA1Driver, tRegisterBasedSwitchDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tVOLXA1Driver";

    enum tRegister : u32 {
        kControl = 1,
        kStatus = 2,
    };
    // The status register of a simulated module: idle.
    static constexpr u32 kSimulatedStatus = 1;

    tVOLXA1Driver() noexcept;
    ~tVOLXA1Driver() override;

    void initializeHardware(u32 simulatedValue, tStatus2& status) noexcept override;
    void releaseHardware(tStatus2& status) noexcept override;
    void createPrimitives(u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing,
        tStatus2& status) noexcept override;
    void destroyPrimitives(tStatus2& status) noexcept override;
    u32 isSimulated(tStatus2& status) noexcept override;
    void setImmediateExecuteTime(tStatus2& status) noexcept override;
    void setSimulated(u32 on, tStatus2& status) noexcept override;

private:
    void publishModuleAttributes(u32 simulatedValue, tModuleStatus& moduleStatus, tStatus2& status) noexcept;

    tModuleRegisters<2> registers_;
    tVOLXHWStorageFactory factory_;
    // One port, index 0, when any count is configured.
    tDigitalResources digital_;
    u32 initialized_ = 0;
};

}  // namespace nQVKOR100
