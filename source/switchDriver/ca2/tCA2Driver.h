// The drivers of CA2 relay modules: tCA2DriverPXI for a module in a PXI slot, tCA2DriverVOLX for one
// in a VOLX chassis. Nearly everything is tCA2Driver's; a subclass adds its bus's storage factory
// and the few steps that differ between the buses (the module status, the published attributes,
// the factory's simulation).
//
// The driver owns its register storages, its module EEPROM, the two fields over register 61, its
// place on the chassis and the interconnect bus, its routable resource and its digital ports; the
// primitives it creates belong to the registries once the driver core has registered them.
#pragma once

#include "registers/tPXIHWStorageFactory.h"
#include "registers/tTimingModeBitField.h"
#include "registers/tTriggerLineMaskField.h"
#include "registers/tVOLXHWStorageFactory.h"
#include "switchDriver/tChassisPresence.h"
#include "switchDriver/tDigitalResources.h"
#include "switchDriver/tModuleRegisters.h"
#include "switchDriver/tRegisterBasedSwitchDriver.h"
#include "switchDriver/tRoutingPresence.h"

namespace nQVKOR100 {

class tCommonCA2AndCA3ModuleStatus;
class tCA1And2TimingPrimitive;

// The registers of a CA2 module, in the order they are made; register 61 only on the PXI bus.
inline constexpr std::array<tModuleRegisterRow, 19> kCA2Registers = {writeOnly(1), readOnly(2), writeOnly(5),
    writeOnly(42), writeOnly(43), writeOnly(46), writeOnly(47), readOnly(51), writeOnly(52), writeOnly(55),
    writeOnly(56), writeOnly(57), writeOnly(58), readOnly(59), writeOnly(62), readOnly(63),
    writeOnly(61, tModuleRegisterRow::kPXI), readOnly(64), readOnly(66)};

// Polls bit 2 of a CA module's status register until the module has finished its reset: steps of
// 7500 microseconds halved down to 40, at most 215000 in all, and one more look of its own before a
// timeout (-200221) stands.
void waitUntilResetDone(iHWStorage& statusRegister, tStatus2& status) noexcept;

class tCA2Driver : public nQVULM100::tBrokerClass<tCA2Driver, tRegisterBasedSwitchDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA2Driver";

    enum tBus : u32 { kVOLXBus = 0, kPXIBus = 1 };

    explicit tCA2Driver(tBus bus) noexcept : busFlag_(bus) { }
    ~tCA2Driver() override;

    void initializeHardware(u32 simulatedValue, tStatus2& status) noexcept override;
    void releaseHardware(tStatus2& status) noexcept override;
    void createPrimitives(u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing,
        tStatus2& status) noexcept override;
    void destroyPrimitives(tStatus2& status) noexcept override;
    u32 isSimulated(tStatus2& status) noexcept override;
    void setImmediateExecuteTime(tStatus2& status) noexcept override;
    void setSimulated(u32 on, tStatus2& status) noexcept override;
    void reserveRouting(tStatus2& status) noexcept override;
    u32 getPwrDownLatchRelaysAfterSettling(tStatus2& status) noexcept override;
    void setPwrDownLatchRelaysAfterSettling(u32 value, tStatus2& status) noexcept override;
    void getArchitectureGeneration(
        iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void setArchitectureFlag(u32 value, tStatus2& status) noexcept override;
    u32 getArchitectureFlag(tStatus2& status) noexcept override;

    // What the buses add, in slot order.
    virtual iHWStorageFactory& getHWStorageFactory() noexcept = 0;
    virtual tCommonCA2AndCA3ModuleStatus* createModuleStatus(
        tCA1And2TimingPrimitive& timing, u32 creationValue, tStatus2& status) noexcept = 0;
    virtual void publishModuleAttributes(u32 simulatedValue, tModuleStatus& moduleStatus, tStatus2& status) noexcept;
    virtual void setSimulatedModuleID(u32 id, tStatus2& status) noexcept;
    virtual void setFactorySimulation(u32 on, tStatus2& status) noexcept;
    // Told every answer of isSimulated.
    virtual void onSimulationQueried(u32 simulatedAnswer, tStatus2& status) noexcept;
    virtual tHWStorageWithSimulation* createRegister(const tModuleRegisterRow& row, tStatus2& status) noexcept;
    virtual void endRelayCountAccess(tStatus2& status) noexcept;
    virtual void beginRelayCountAccess(tStatus2& status) noexcept;

    // 1 (the 8192-byte EEPROM) for an identification register that reads 2 in bits 24 to 31, not 0
    // in bits 16 to 23 and at least 10 in bits 8 to 15; otherwise 0.
    u32 getEEPROMType(tStatus2& status) noexcept;

protected:
    tHWStorageWithSimulation* reg(u32 number) const noexcept { return registers_[number]; }
    tBus bus() const noexcept { return busFlag_; }

private:
    // The module's reset at bring-up: bit 1 of register 1 set, the wait for the module, bit 8
    // pulsed, bit 1 cleared in the image only (the module sees it with the next write).
    void resetModule(tStatus2& status) noexcept;
    u32 wantsReset() const noexcept { return moduleSetting6 != 0 || configuring != 0; }

    tRoutingPresence routing_;
    tModuleRegisters<kCA2Registers.size()> registers_{kCA2Registers};
    iEEPROM* eeprom_ = nullptr;
    tTriggerLineMaskField* triggerLineMask_ = nullptr;
    tTimingModeBitField* timingMode_ = nullptr;
    tChassisPresence chassis_;
    tDigitalResources digital_;
    tBus busFlag_;
    u32 initialized_ = 0;
};

class tCA2DriverPXI final : public nQVULM100::tBrokerClass<tCA2DriverPXI, tCA2Driver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA2DriverPXI";

    tCA2DriverPXI() noexcept : tBrokerClass(kPXIBus) { }
    ~tCA2DriverPXI() override;

    // Resets the module during configure, whatever the sixth configuration value says.
    void configure(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    iHWStorageFactory& getHWStorageFactory() noexcept override { return factory_; }
    tCommonCA2AndCA3ModuleStatus* createModuleStatus(
        tCA1And2TimingPrimitive& timing, u32 creationValue, tStatus2& status) noexcept override;

private:
    tPXIHWStorageFactory factory_;
};

class tCA2DriverVOLX final : public nQVULM100::tBrokerClass<tCA2DriverVOLX, tCA2Driver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA2DriverVOLX";

    tCA2DriverVOLX() noexcept : tBrokerClass(kVOLXBus) { }
    ~tCA2DriverVOLX() override;

    iHWStorageFactory& getHWStorageFactory() noexcept override { return factory_; }
    tCommonCA2AndCA3ModuleStatus* createModuleStatus(
        tCA1And2TimingPrimitive& timing, u32 creationValue, tStatus2& status) noexcept override;
    // Serial number and revision code of the module's attribute EEPROM, as device attributes 3 and 8.
    void publishModuleAttributes(u32 simulatedValue, tModuleStatus& moduleStatus, tStatus2& status) noexcept override;
    void setSimulatedModuleID(u32 id, tStatus2& status) noexcept override;
    void setFactorySimulation(u32 on, tStatus2& status) noexcept override;

private:
    tVOLXHWStorageFactory factory_;
};

}  // namespace nQVKOR100
