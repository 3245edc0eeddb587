// The base of every driver whose module is driven through its registers. It adds to tDriver what
// they all share: the command object by class name, the immediate-mode execute time, deploy
// (control 1005) with the holding of the device's objects, their re-creation (control 1023), the
// reload (control 1002), a device without an analog bus, and the requests 1012 to 1034 that concern
// timing, the FIFO and the architecture.
//
// While deployed the driver holds all seven of its device's objects; every request that borrows
// the switch state is then refused with -200022, the driver's own requests too, until 1023
// re-creates the primitives.
#pragma once

#include "pathManager/tUnsupportedAnalogBusReservation.h"
#include "switchDriver/tDriver.h"

namespace nQVKOR100 {

class tRegisterBasedSwitchDriver : public nQVULM100::tBrokerClass<tRegisterBasedSwitchDriver, tDriver> {
public:
    tRegisterBasedSwitchDriver() noexcept = default;
    ~tRegisterBasedSwitchDriver() override = default;

    void initialize(const tGUID& guid, u32 deviceID, tStatus2& status) noexcept override;
    void control(u32 code, iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;

    void setImmediateExecuteTime(tStatus2& status) noexcept override;
    void reload(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void recreatePrimitives(
        iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void deploy(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void configure(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void createCommand(const char* className, tStatus2& status) noexcept override;
    void reportDriveLimitExceeded(tStatus2& status) noexcept override;
    u32 queryPowerFlag(tStatus2& status) noexcept override;
    iAnalogBusReservation* getAnalogBusReservation(tStatus2& status) noexcept override;

    // The architecture's own requests, in slot order after those of tDriver.
    virtual void writeFlashImage(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    virtual void dumpFlash(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    // Writes u32 1 when an output block is given.
    virtual void getArchitectureGeneration(
        iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    virtual void setArchitectureFlag(u32 value, tStatus2& status) noexcept;
    virtual u32 getArchitectureFlag(tStatus2& status) noexcept;
    // Non-zero when the driver publishes digital-port resources.
    virtual u32 usesDigitalResources(tStatus2& status) noexcept;

protected:
    // What a concrete driver's destructor runs, each step on a status of its own: its primitives
    // destroyed, its entries removed from the seven registries, its hardware released.
    void tearDownDevice() noexcept;

    void holdPrimitives(tPrimitiveSet& set, tStatus2& status) noexcept;
    void returnPrimitives(tPrimitiveSet& set, tStatus2& status) noexcept;
    u32 registerPrimitivesExceptSwitchState(tPrimitiveSet& set, tStatus2& status) noexcept;

    tUnsupportedAnalogBusReservation unsupportedAnalogBusReservation;
    tPrimitiveSet heldPrimitives;

private:
    using tOwnHandler = void (tRegisterBasedSwitchDriver::*)(
        iControlParameterBlock*, iControlParameterBlock*, tStatus2&);
    static tOwnHandler getOwnHandler(u32 code) noexcept;

    void setTimingCloseSettlingTime(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getCloseSettlingTime(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void setFIFOOption(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getFIFOOption(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getImmediateExecuteTime(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void setArchitectureFlagRequest(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getArchitectureFlagRequest(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getFIFOSpace(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    // Takes back what a re-creation made when it cannot finish.
    void discardRecreated(tPrimitiveSet& set, u32 registered, tStatus2& status) noexcept;
};

}  // namespace nQVKOR100
