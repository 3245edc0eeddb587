// The drivers of the K2X chassis modules (K21, K22, K23). The modules have no command register: the
// driver hands its relay register (the K23 two) to the chassis library's digital port of the
// module, wraps the port in an immediate digital resource and publishes it in the framework's
// resource pool under the driver GUID, whatever digital-port count is configured. The K2X
// immediate-mode primitive reaches the relays through that resource; deploy reserves it.
//
// The driver owns its storages, the port, the resource and the storage factory; the registries own
// the primitives once the base has registered them.
#pragma once

#include "platform/fenra/resourcePool.h"
#include "registers/tVOLXHWStorageFactory.h"
#include "switchDriver/tModuleRegisters.h"
#include "switchDriver/tRegisterBasedSwitchDriver.h"

namespace nQVBRYL100 {
class iImmedDigPrim;
}
namespace nQVWEX110 {
class tImmedDigResource;
}

namespace nQVKOR100 {

class tK2XDriver : public nQVULM100::tBrokerClass<tK2XDriver, tRegisterBasedSwitchDriver> {
public:
    enum tModel : u32 { kK21, kK22, kK23 };
    enum tRegister : u32 {
        kRelays = 1,
        kUpperRelays = 6,  // K23 only
    };
    // The K22's registers are reached with this address qualifier.
    static constexpr u32 kK22Qualifier = 2;

    explicit tK2XDriver(tModel model) noexcept;
    ~tK2XDriver() override;

    void initializeHardware(u32 simulatedValue, tStatus2& status) noexcept override;
    void releaseHardware(tStatus2& status) noexcept override;
    void createPrimitives(u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing,
        tStatus2& status) noexcept override;
    void destroyPrimitives(tStatus2& status) noexcept override;
    u32 isSimulated(tStatus2& status) noexcept override;
    void setImmediateExecuteTime(tStatus2& status) noexcept override;
    void setSimulated(u32 on, tStatus2& status) noexcept override;
    void reserveResources(tStatus2& status) noexcept override;
    void releaseResources(tStatus2& status) noexcept override;

private:
    // The K21 and K22 count as brought up while they have their storage; the K23 keeps a flag.
    bool isUp() const noexcept;
    nQVBRYL100::iImmedDigPrim* createPort() noexcept;
    void deletePort() noexcept;

    tModel model_;
    tModuleRegisters<2> registers_;
    tVOLXHWStorageFactory factory_;
    nQVWEX110::tImmedDigResource* resource_ = nullptr;
    nQVBRYL100::iImmedDigPrim* port_ = nullptr;
    u32 initialized_ = 0;
    // Set while deploy holds the resource, so that only what it took is given back.
    u32 reserved_ = 0;
};

class tK21Driver final : public nQVULM100::tBrokerClass<tK21Driver, tK2XDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tK21Driver";
    tK21Driver() noexcept : tBrokerClass(kK21) { }
};

class tK22Driver final : public nQVULM100::tBrokerClass<tK22Driver, tK2XDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tK22Driver";
    tK22Driver() noexcept : tBrokerClass(kK22) { }
};

class tK23Driver final : public nQVULM100::tBrokerClass<tK23Driver, tK2XDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tK23Driver";
    tK23Driver() noexcept : tBrokerClass(kK23) { }
};

}  // namespace nQVKOR100
