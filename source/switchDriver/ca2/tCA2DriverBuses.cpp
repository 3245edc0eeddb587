// What the PXI and the VOLX CA2 drivers do differently.
#include "hwPrimitives/eeprom/tEEPROMData.h"
#include "hwPrimitives/moduleStatus/tCommonCA2AndCA3ModuleStatus.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "switchDriver/ca2/tCA2Driver.h"
#include "switchDriver/moduleAttributes.h"

namespace nQVKOR100 {

// Runs in this destructor, not the base's: factory_ is a member of this class and is gone by the
// time ~tCA2Driver runs, when virtual calls no longer reach the overrides made here either. Errors
// end in a local status, since a destructor has no caller to tell.
tCA2DriverPXI::~tCA2DriverPXI()
{
    tStatus2 dropped;
    beginRelayCountAccess(dropped);
    tearDownDevice();
}

void tCA2DriverPXI::configure(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    // Makes wantsReset() answer 1 even when moduleSetting6 is 0. It has to be set before the base
    // configure runs, and is cleared afterwards whether or not that call failed.
    configuring = 1;
    tCA2Driver::configure(in, out, status);
    configuring = 0;
}

tCommonCA2AndCA3ModuleStatus* tCA2DriverPXI::createModuleStatus(
    tCA1And2TimingPrimitive& timing, u32, tStatus2& status) noexcept
{
    static constexpr u32 kNoCA3LiveBit = 0;
    return keepIfClean(new tCA2ModuleStatusPXI(*reg(2), *reg(66), timing, moduleSetting8, kNoCA3LiveBit), status);
}

tCA2DriverVOLX::~tCA2DriverVOLX()
{
    tStatus2 dropped;
    beginRelayCountAccess(dropped);
    tearDownDevice();
}

tCommonCA2AndCA3ModuleStatus* tCA2DriverVOLX::createModuleStatus(
    tCA1And2TimingPrimitive& timing, u32 creationValue, tStatus2& status) noexcept
{
    return keepIfClean(
        new tCA2ModuleStatusVOLX(*reg(2), *reg(66), timing, moduleSetting8, creationValue, &factory_, &driverGUID),
        status);
}

void tCA2DriverVOLX::publishModuleAttributes(u32 simulatedValue, tModuleStatus& moduleStatus, tStatus2& status) noexcept
{
    // Only a module that is not simulated and that moduleStatus accepts as the expected one gets
    // its EEPROM read; otherwise nothing is published.
    if (status.isFatal() || simulatedValue != 0 || moduleStatus.isExpectedModule(status) == 0) return;
    u32 type = getEEPROMType(status);
    // Has to outlive `identity`, which reads through its storage; declared first, it is destroyed
    // last.
    tIdentityEEPROM eeprom(factory_, type, status);
    if (eeprom.storage() == nullptr) return;
    tCA2AndVOLXA1EEPROMData identity(eeprom.storage(), status);
    u32 serialNumber = static_cast<u32>(identity.getSerialNumber(status));
    u32 revisionCode = static_cast<u32>(identity.getRevisionCode(status));
    publishIdentity(device, serialNumber, revisionCode, status);
}

void tCA2DriverVOLX::setSimulatedModuleID(u32 id, tStatus2&) noexcept { factory_.setSimulatedModuleID(id); }

void tCA2DriverVOLX::setFactorySimulation(u32 on, tStatus2& status) noexcept { factory_.setSimulated(on, status); }

}  // namespace nQVKOR100
