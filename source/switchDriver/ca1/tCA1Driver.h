// The driver of the CA1 relay modules in a VOLX chassis. It drives them with the CA1/CA2 timing,
// FIFO and immediate-mode primitives and the CA1 module status; the module has no reset sequence, no
// relay counters, no read-back and no digital ports. At bring-up the module is registered on its
// chassis's interconnect bus and given an endpoint there; its serial number and revision code go to
// its device.
//
// The driver owns its register storages, the two register-less fields, the routable resource, the
// endpoint and the storage factory; the registries own the primitives once the base has registered
// them.
#pragma once

#include "registers/tVOLXHWStorageFactory.h"
#include "switchDriver/tChassisPresence.h"
#include "switchDriver/tModuleRegisters.h"
#include "switchDriver/tRegisterBasedSwitchDriver.h"
#include "switchDriver/tRoutingPresence.h"

namespace nQVKOR100 {

class tTriggerLineMaskField;
class tTimingModeBitField;

class tCA1Driver final : public nQVULM100::tBrokerClass<tCA1Driver, tRegisterBasedSwitchDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA1Driver";

    enum tRegister : u32 {
        kControl = 1,
        kStatus = 2,
        kFIFOData = 5,
        kPulseWidth = 42,
        kDelay = 43,
        kUnused46 = 46,
        kStrobe = 47,
        kSequencerStatus = 51,
        kAuxiliary = 52,
        kCommand = 55,
        kFIFOReset = 56,
        kArm = 57,
    };
    // Bits 3 to 7 of the control register, set when it is made.
    static constexpr u32 kControlMode = 18;
    // The sequencer of a simulated module holds the end word.
    static constexpr u32 kSimulatedSequencerStatus = 0x2C000000;

    tCA1Driver() noexcept;
    ~tCA1Driver() override;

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
    void publishModuleAttributes(u32 simulatedValue, tModuleStatus& moduleStatus, tStatus2& status) noexcept;
    void deleteFields() noexcept;

    tRoutingPresence routing_;
    tModuleRegisters<12> registers_;
    tTriggerLineMaskField* mask_ = nullptr;
    tTimingModeBitField* timingMode_ = nullptr;
    tChassisPresence chassis_;
    tVOLXHWStorageFactory factory_;
    u32 initialized_ = 0;
};

}  // namespace nQVKOR100
