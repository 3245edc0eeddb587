// The drivers of the two chassis controller modules, K62 and K73. They switch no relays and have no
// switch state, command object or registries: they implement the framework's driver interface
// directly and publish four digital resources in the framework's resource pool, where others
// reserve and use them: an immediate digital resource, and singular pools around a hardware
// timing controller, a software timing controller and the communication routing.
//
// Three controls: 1005 commits the device (its hardware is given back, and a reserved placeholder
// stands in the pool for the four resources), 1022 rebuilds the resources, 1023 undoes a commit.
// Every other code is accepted and does nothing.
//
// The driver owns the resources, their primitives (a resource does not delete its primitive), the
// placeholder and the K73's chip object; the bus is the platform's, acquired and given back here.
// A resource that the pool may still hold is never deleted: when its removal fails, the resources,
// their primitives and the hardware behind them are kept until a later removal succeeds.
#pragma once

#include "hwPrimitives/controller/tControllerPrimitives.h"
#include "platform/fenra/iDriver.h"
#include "platform/fenra/resourcePool.h"
#include "platform/vek/deviceTree.h"

#include <array>

namespace nQVKOR100 {

class tControllerModuleDriver : public nQVULM100::tCastChain<tControllerModuleDriver, nQVFENRA100::iDriver> {
public:
    // The four resources, in the order every step handles them.
    static constexpr u32 kResources = 4;

    // A device id of 0 or 0xFFFFFFFF is -223100, and nothing is made.
    void initialize(const tGUID& driverGUID, u32 deviceID, tStatus2& status) noexcept override;
    void control(u32 code, nQVFENRA100::iControlParameterBlock* input, nQVFENRA100::iControlParameterBlock* output,
        tStatus2& status) noexcept override;

protected:
    // The site is the leaf's name, recorded with every code the driver raises.
    tControllerModuleDriver(u32 resourceNumber, const char* site) noexcept
        : resourceNumber_(resourceNumber), site_(site)
    {
    }
    // Each leaf's destructor: removes and releases what the driver holds, on a status of its own.
    void shutDown() noexcept;

    // The module's hardware after the device was found: the bus (none for a simulated K62) and
    // whatever the primitives need. Stops at the first failure; what was taken stays for
    // releaseHardware.
    virtual void openHardware(tStatus2& status) noexcept = 0;
    virtual void closeHardware() noexcept = 0;
    struct tPrimitives {
        nQVBRYL100::iImmedDigPrim* immediate = nullptr;
        nQVBRYL100::iVOLX_HWTimingController* hardwareTiming = nullptr;
        nQVBRYL100::iVOLX_SWTimingController* softwareTiming = nullptr;
        nQVBRYL100::iVOLXCommRoutingPrim* routing = nullptr;
    };
    // Makes the four primitives in table order; one that cannot be made stays null.
    virtual tPrimitives makePrimitives(tStatus2& status) noexcept = 0;

    // Acquires the device's bus; false when there is none.
    bool acquireBus(tStatus2& status) noexcept;
    void releaseBus() noexcept;

    nQVVEK100::iDevice* device_ = nullptr;
    nQVVEK100::iBus* bus_ = nullptr;
    tGUID driverGUID_;

private:
    using tHWTimingPool = nQVWEX110::tDigSingularResourcePool<nQVBRYL100::iVOLX_HWTimingController>;
    using tSWTimingPool = nQVWEX110::tDigSingularResourcePool<nQVBRYL100::iVOLX_SWTimingController>;
    using tRoutingPool = nQVWEX110::tDigSingularResourcePool<nQVBRYL100::iVOLXCommRoutingPrim>;

    void createResources(tStatus2& status) noexcept;
    void registerResources(tStatus2& status) noexcept;
    void unregisterResources(tStatus2& status) noexcept;
    // Runs whatever the status holds.
    void releaseResources() noexcept;
    void commitResources(tStatus2& status) noexcept;
    void addPlaceholderResource(tStatus2& status) noexcept;
    void removePlaceholderResource(tStatus2& status) noexcept;

    bool holdsAnything() const noexcept;
    bool anyPublished() const noexcept;
    std::array<nQVFENRA100::iResource*, kResources> resources() const noexcept
    {
        return {digital_, hardwareTiming_, softwareTiming_, routing_};
    }
    nQVFENRA100::tGeneralIdentifier identifierOf(u32 resource) const noexcept;

    u32 committed_ = 0;
    u32 resourceNumber_;
    const char* site_;
    u32 deviceID_ = nQVVEK100::kNoDeviceID;
    nQVFENRA100::tResourcePool* pool_ = nullptr;
    tPrimitives primitives_;
    nQVWEX110::tImmedDigResource* digital_ = nullptr;
    tHWTimingPool* hardwareTiming_ = nullptr;
    tSWTimingPool* softwareTiming_ = nullptr;
    tRoutingPool* routing_ = nullptr;
    std::array<u32, kResources> published_{};
    tHWTimingPool* placeholder_ = nullptr;
};

// The K62 publishes its four resources around primitives that do nothing; a simulated K62 holds
// no bus.
class tK62Driver final : public nQVULM100::tBrokerClass<tK62Driver, tControllerModuleDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tK62Driver";
    tK62Driver() noexcept : tBrokerClass(2, "tK62Driver") { }
    ~tK62Driver() override { shutDown(); }

private:
    void openHardware(tStatus2& status) noexcept override;
    void closeHardware() noexcept override;
    tPrimitives makePrimitives(tStatus2& status) noexcept override;

    u32 window_ = 0;
};

// The K73 drives its controller chip; there is no simulated K73.
class tK73Driver final : public nQVULM100::tBrokerClass<tK73Driver, tControllerModuleDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tK73Driver";
    tK73Driver() noexcept : tBrokerClass(1, "tK73Driver") { }
    ~tK73Driver() override { shutDown(); }

private:
    void openHardware(tStatus2& status) noexcept override;
    void closeHardware() noexcept override;
    tPrimitives makePrimitives(tStatus2& status) noexcept override;

    tQVK73ChipObject* chip_ = nullptr;
};

}  // namespace nQVKOR100
