#include "registers/tPXIHWStorageFactory.h"

#include "registers/tPXIEEPROM.h"
#include "registers/tPXIRegister.h"

namespace nQVKOR100 {
namespace {

// The window of the module's registers: region 3 of the device's space.
constexpr u32 kWindowKind = 1;
constexpr u32 kRegisterRegion = 3;
constexpr u32 kMicrowireBytes = 2048;
constexpr u32 kSPIBytes = 8192;

}  // namespace

tPXIHWStorageFactory::~tPXIHWStorageFactory()
{
    tStatus2 own;
    release(own);
}

void tPXIHWStorageFactory::initialize(u32 simulated, nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    simulated_ = simulated;
    if (status.isNotFatal()) release(status);
    if (status.isFatal() || simulated != 0) return;
    if (device == nullptr) return setError(status, kStatusInvalidArgument);
    deviceID_ = device->getDeviceID();
    if (deviceID_ < nQVVEK100::kNoDeviceID) {
        bus_ = device->acquireBus(status);
        if (bus_ != nullptr) device_ = device;
    }
    if (bus_ != nullptr && status.isNotFatal()) window_ = bus_->createWindow(kWindowKind, kRegisterRegion, 0, status);
    if ((bus_ == nullptr || window_ == 0) && status.isNotFatal()) setError(status, kStatusInvalidArgument);
    if (status.isFatal()) return;
    busHandler_ = new tBusHandler(device, status);
    if (busHandler_ == nullptr) return setError(status, kStatusSerialAccessNotMade);
    serial_ = new tSerial(busHandler_->bus(), busHandler_->window(), status);
    if (serial_ == nullptr) setError(status, kStatusSerialAccessNotMade);
}

void tPXIHWStorageFactory::release(tStatus2&) noexcept
{
    if (bus_ != nullptr && window_ != 0) bus_->releaseWindow(window_);
    if (device_ != nullptr) device_->releaseBus(bus_);
    device_ = nullptr;
    bus_ = nullptr;
    window_ = 0;
    deviceID_ = nQVVEK100::kNoDeviceID;
    delete serial_;
    serial_ = nullptr;
    delete busHandler_;
    busHandler_ = nullptr;
}

tHWStorageWithSimulation* tPXIHWStorageFactory::createStorage(
    u32 width, tAccess access, tVolatile volatility, u32 reg, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (simulated_ != 0) return createSimulatedStorage(width, access, volatility, status);
    return wrapStorage(createRegister(width, access, volatility, reg, status), status);
}

iHWStorage* tPXIHWStorageFactory::createRegister(
    u32 width, tAccess access, tVolatile volatility, u32 reg, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (simulated_ != 0 || bus_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return nullptr;
    }
    return keepIfClean(new tPXIRegister(width, access, volatility, reg, bus_, window_, status), status);
}

iEEPROM* tPXIHWStorageFactory::createEEPROM(u32 type, u32 address, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (simulated_ != 0 || serial_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return nullptr;
    }
    if (type != 0) return keepIfClean(new tPXIEEPROM(iEEPROM::kSPI, serial_, address, kSPIBytes, status), status);
    return keepIfClean(new tPXIEEPROM(iEEPROM::kMicrowire, serial_, address, kMicrowireBytes, status), status);
}

}  // namespace nQVKOR100
