// How a driver gets its register storages and its module EEPROM: it owns one factory, initialises it
// with the device and the simulation flag when it brings the hardware up, and asks it for one
// storage per register. Every storage comes wrapped for simulation; what the factory returns, the
// caller owns.
#pragma once

#include "platform/vek/deviceTree.h"
#include "registers/iEEPROM.h"
#include "registers/tHWStorageWithSimulation.h"

namespace nQVKOR100 {

class iHWStorageFactory : public nQVVEK100::tKernelObject {
public:
    using tAccess = iHWStorage::tAccess;
    using tVolatile = iHWStorage::tVolatile;

    virtual ~iHWStorageFactory() = default;
    virtual void initialize(u32 simulated, nQVVEK100::iDevice* device, tStatus2& status) noexcept = 0;
    // Null when the status holds an error afterwards.
    virtual tHWStorageWithSimulation* createStorage(
        u32 width, tAccess access, tVolatile volatility, u32 reg, tStatus2& status) noexcept = 0;
    virtual iEEPROM* createEEPROM(u32 type, u32 address, tStatus2& status) noexcept = 0;
};

// Deletes what a construction left in error; gives back what stands.
template <class T> T* keepIfClean(T* made, tStatus2& status) noexcept
{
    if (made == nullptr) {
        setOutOfMemory(status);
        return nullptr;
    }
    if (status.isNotFatal()) return made;
    delete made;
    return nullptr;
}

// A simulated storage of the given shape.
inline tHWStorageWithSimulation* createSimulatedStorage(
    u32 width, iHWStorage::tAccess access, iHWStorage::tVolatile volatility, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    return keepIfClean(new tHWStorageWithSimulation(width, access, volatility, status), status);
}

// Wraps a real storage; the real one is deleted when the wrapper cannot be made.
inline tHWStorageWithSimulation* wrapStorage(iHWStorage* real, tStatus2& status) noexcept
{
    if (real == nullptr || status.isFatal()) return nullptr;
    auto* wrapper = new tHWStorageWithSimulation(real, status);
    if (wrapper == nullptr) delete real;
    return keepIfClean(wrapper, status);
}

}  // namespace nQVKOR100
