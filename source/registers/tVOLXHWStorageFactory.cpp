#include "registers/tVOLXHWStorageFactory.h"

#include "platform/tolm/register.h"
#include "registers/tVOLXEEPROM.h"
#include "status/raisers.h"

namespace nQVKOR100 {
namespace {

// The chassis library's EEPROM of a module, as the factory asks for it.
constexpr u32 kChassisEEPROMType = 1;
constexpr u32 kChassisEEPROMOptions = 1;

}  // namespace

void tVOLXHWStorageFactory::initialize(
    u32 simulated, nQVVEK100::iDevice* device, u32 qualifier, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    qualifier_ = qualifier;
    simulatedAtInitialization_ = simulated;
    simulatedNow_ = simulated;
    if (simulated != 0) return;
    nQVTOLM100::tCommunicatorIdentifier identifier =
        nQVTOLM100::tHWDriver::getCommunicatorIdentifierFromParent(device, status);
    if (!proxy_.isInitialized()) proxy_.initialize(identifier, status);
    chassis_ = nQVTOLM100::tModuleDriver::getChassisAddress(device, status);
    slot_ = nQVTOLM100::tModuleDriver::getSlot(device, status);
}

tHWStorageWithSimulation* tVOLXHWStorageFactory::createStorage(
    u32 width, tAccess access, tVolatile volatility, u32 reg, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (simulatedAtInitialization_ != 0) return createSimulatedStorage(width, access, volatility, status);
    return wrapStorage(createRegister(width, access, volatility, reg, status), status);
}

iHWStorage* tVOLXHWStorageFactory::createRegister(
    u32 width, tAccess access, tVolatile volatility, u32 reg, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (simulatedAtInitialization_ != 0) {
        setError(status, kStatusInvalidArgument);
        return nullptr;
    }
    return keepIfClean(new nQVTOLM100::tRegister(width, access, volatility,
                           addressOf(reg, nQVTOLM100::tAddress::kRegister), proxy_.communicator(), status),
        status);
}

iEEPROM* tVOLXHWStorageFactory::createEEPROM(u32 type, u32 address, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (simulatedAtInitialization_ != 0) {
        setError(status, kStatusInvalidArgument);
        return nullptr;
    }
    if (type != 0) {
        raiseStatus200193(kNullGUID, status);
        return nullptr;
    }
    return keepIfClean(new tVOLXEEPROM(iEEPROM::kMicrowire, kChassisEEPROMType, kChassisEEPROMOptions,
                           addressOf(address, nQVTOLM100::tAddress::kRegister), proxy_.communicator(), status),
        status);
}

void tVOLXHWStorageFactory::setSimulated(u32 simulated, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (simulated == 0 && simulatedAtInitialization_ != 0) return raiseStatus200193(kNullGUID, status);
    simulatedNow_ = simulated;
}

u32 tVOLXHWStorageFactory::readModuleID(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (simulatedNow_ != 0) return simulatedModuleID_;
    proxy_.lock(status);
    if (status.isFatal()) return 0;  // nothing was locked, so nothing is unlocked
    u32 id = proxy_.readModuleID(addressOf(0, nQVTOLM100::tAddress::kModuleID), status);
    runAlways(status, [&](tStatus2& own) { proxy_.unlock(own); });
    return status.isFatal() ? 0 : id;
}

}  // namespace nQVKOR100
