// The driver of the A2 multiplexer modules in a VOLX chassis. Besides bringing the module up it
// looks after the chassis interconnect bus: while a module of id 5 that needs it is configured, the
// bus of its chassis is held in a state of its own, shared with the other such modules of the
// chassis (chassisBusUsers.h). The driver takes its use when its primitives are made and gives it
// back when it is deployed or its primitives are unregistered or discarded, whichever comes first.
//
// The driver owns its register storages, the routable resource and the storage factory; the
// registries own the primitives once the base has registered them.
#pragma once

#include "registers/tVOLXHWStorageFactory.h"
#include "switchDriver/tChassisPresence.h"
#include "switchDriver/tModuleRegisters.h"
#include "switchDriver/tRegisterBasedSwitchDriver.h"
#include "switchDriver/tRoutingPresence.h"

namespace nQVKOR100 {

class tVOLXA2Driver final : public nQVULM100::tBrokerClass<tVOLXA2Driver, tRegisterBasedSwitchDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tVOLXA2Driver";

    enum tRegister : u32 {
        kControl = 1,
        kStatus = 2,
        kRelayData = 5,
        kBanks5And6 = 6,
        kQuery = 40,
        kQueryAnswer = 41,
        kBank7 = 52,
        kBanks0To3 = 55,
    };
    // The module id of the modules that may need the chassis bus.
    static constexpr u32 kChassisBusModuleID = 5;
    // The variant query, and the variant (bits 8 to 15 of the answer) that needs no chassis bus.
    static constexpr u32 kVariantQuery = 12;
    static constexpr u32 kVariantWithoutChassisBus = 0x0C;
    static constexpr u64 kQueryLimit = 10000;
    // Bus attributes: the chassis bus while modules of id 5 are configured, and back.
    static constexpr u32 kChassisBusTaken = 4;
    static constexpr u32 kChassisBusGiven = 3;
    static constexpr u32 kChassisBusMode = 2;

    tVOLXA2Driver() noexcept;
    ~tVOLXA2Driver() override;

    void initializeHardware(u32 simulatedValue, tStatus2& status) noexcept override;
    void releaseHardware(tStatus2& status) noexcept override;
    void createPrimitives(u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing,
        tStatus2& status) noexcept override;
    void destroyPrimitives(tStatus2& status) noexcept override;
    u32 isSimulated(tStatus2& status) noexcept override;
    void setImmediateExecuteTime(tStatus2& status) noexcept override;
    void setSimulated(u32 on, tStatus2& status) noexcept override;
    void reserveRouting(tStatus2& status) noexcept override;
    void unregisterPrimitives(tStatus2& status) noexcept override;
    void deploy(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;

private:
    u32 needsChassisBus(u32 expectedID, tModuleStatus& moduleStatus, tStatus2& status) noexcept;
    void acquireChassisBus(tStatus2& status) noexcept;
    void releaseChassisBus(tStatus2& status) noexcept;
    // The release when this driver holds the bus, on a status of its own that is merged.
    void giveBackChassisBus(tStatus2& status) noexcept;
    // Whether the driver may act on the chassis bus: a real driver with a device.
    bool reachesChassisBus(tStatus2& status) noexcept;

    tRoutingPresence routing_;
    u32 chassisBusHeld_ = 0;
    u32 chassisAddress_ = 0;
    u32 slot_ = 0;
    tModuleRegisters<8> registers_;
    // The registration on the interconnect bus, without an endpoint.
    tChassisPresence chassis_;
    u32 initialized_ = 0;
    tVOLXHWStorageFactory factory_;
};

}  // namespace nQVKOR100
