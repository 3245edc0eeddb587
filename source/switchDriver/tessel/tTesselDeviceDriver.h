// The driver of one Tessel device: one or more relay cards in the slots of a carrier, which the
// carrier has published as a node of the device tree. It owns no registers: everything reaches the
// carrier through the device's bus, which the driver opens from two attributes of its node (the
// carrier id and the device id) and which finds the carrier through the analog-bus manager. On that
// bus the driver makes the device's primitives, binds its analog-bus reservation, hands the bus to
// its command object, sets the relay timing, and explains a refused relay drive: which power
// budget refused it, or that a card is unidentified.
//
// The driver owns the bus and the command object. The primitives belong to the registries; the
// immediate-mode primitive stops the device's thread when its entry deletes it, so the driver
// removes its entries before it closes the bus. Deploy and scan lists are not supported.
#pragma once

#include "caps/tTesselCapabilities.h"
#include "carrier/analogBus/tTesselAnalogBusReservation.h"
#include "switchDriver/tDriver.h"

namespace nQVKOR100 {

class tTesselDeviceCommand;

class tTesselDeviceDriver final : public nQVULM100::tBrokerClass<tTesselDeviceDriver, tDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tTesselDeviceDriver";

    tTesselDeviceDriver() noexcept = default;
    ~tTesselDeviceDriver() override;

    // Looks the device up, opens the bus and binds the reservation to it.
    void initialize(const tGUID& guid, u32 deviceID, tStatus2& status) noexcept override;
    void control(u32 code, iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;

    void createPrimitives(u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing,
        tStatus2& status) noexcept override;
    void destroyPrimitives(tStatus2&) noexcept override { }
    u32 isSimulated(tStatus2& status) noexcept override;
    void setSimulated(u32 on, tStatus2& status) noexcept override;
    void reload(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void recreatePrimitives(
        iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void deploy(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void createCommand(const char* className, tStatus2& status) noexcept override;
    void afterConfigure(iControlParameterBlock* out, tStatus2& status) noexcept override;
    void reportDriveLimitExceeded(tStatus2& status) noexcept override;
    // True when a card's slot reports a power fault.
    u32 queryPowerFlag(tStatus2& status) noexcept override;
    iAnalogBusReservation* getAnalogBusReservation(tStatus2& status) noexcept override;

    // Opens the bus named by the device's node; null after a failure.
    virtual void openBus(tStatus2& status) noexcept;
    virtual void closeBus(tStatus2& status) noexcept;

private:
    using tOwnHandler = void (tTesselDeviceDriver::*)(iControlParameterBlock*, iControlParameterBlock*, tStatus2&);
    static tOwnHandler getOwnHandler(u32 code) noexcept;

    // The bus, or null with -223156.
    nQVTESSEL100::iTesselBus* requireBus(tStatus2& status) noexcept;
    const nQVTESSEL100::tTesselCapabilities* requireCapabilities(tStatus2& status) noexcept;
    // Binds the reservation and hands the bus to the command.
    void attachBus(tStatus2& status) noexcept;
    // The command as a Tessel device command; -89000 for another class.
    tTesselDeviceCommand* tesselCommand(tStatus2& status) noexcept;
    void applyRelayTimes(u32 closeTime, u32 openTime, tStatus2& status) noexcept;

    void refresh(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void reloadRequest(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void setCloseTime(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getCloseTime(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void setSimulation(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getSimulation(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getDeviceTypeAndCards(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getRelayTimes(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getPoolID(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;

    nQVTESSEL100::iTesselBus* bus_ = nullptr;
    nQVTESSEL100::tTesselAnalogBusReservation reservation_;
    const nQVTESSEL100::tTesselCapabilities* capabilities_ = nullptr;
};

}  // namespace nQVKOR100
