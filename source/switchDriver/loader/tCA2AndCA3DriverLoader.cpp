/*
 * Picks one of two drivers for a module at run time and then stands in front of it. Initialization
 * settles the generation from the device id, the device kind or a register value, creates the
 * matching driver by name and passes the same GUID and id on to it. Requests are refused until
 * that has happened; afterwards they go to the inner driver, except the generation query, which is
 * answered from the stored generation.
 */
#include "switchDriver/loader/tCA2AndCA3DriverLoader.h"

#include "lib/utils/blockItems.h"
#include "lib/utils/createByName.h"
#include "supervisors/deleteByClass.h"
#include "switchDriver/controlCodes.h"

namespace nQVKOR100 {
namespace {

// The id that stands for no device: the device tree is not asked, and the choice stays at CA3.
constexpr u32 kNoDevice = 0xFFFFFFFF;
constexpr u32 kSecondGeneration = 2;
constexpr u32 kThirdGeneration = 3;
// Both names are looked up at run time, so they must match the names under which the driver
// classes are registered.
constexpr const char* kCA2DriverName = "nQVKOR100::tCA2DriverPXI";
constexpr const char* kCA3DriverName = "nQVKOR100::tCA3Driver";

// Where the module shows its identification value.
constexpr u32 kWindowKind = 1;
constexpr u32 kControlRegion = 2;
constexpr u32 kSignatureOffset = 0x460;

}  // namespace

// A destructor has no caller to report to, so an error from the deletion is dropped.
tCA2AndCA3DriverLoader::~tCA2AndCA3DriverLoader()
{
    tStatus2 dropped;
    if (inner_ != nullptr) deleteByClass(inner_->___ULMGetTObject(), dropped);
}

void tCA2AndCA3DriverLoader::initialize(const nQVULM100::tGUID& driverGUID, u32 deviceID, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Keeps the existing driver; replacing the pointer here would leak it.
    if (inner_ != nullptr) return setError(status, kStatusLoaderLoaded);
    bool ca3 = true;
    if (deviceID != kNoDevice) {
        i32 code = 0;
        nQVVEK100::iDevice* device = nQVVEK100::iDeviceTree::getDeviceTree().getDevice(deviceID, code);
        if (code == nQVVEK100::kStatusUnknownDevice) return setError(status, kStatusNoUsableDevice);
        takeBrokerCode(code, status);
        // A failed look-up creates nothing; the generation is that of the second.
        ca3 = false;
        if (device != nullptr && status.isNotFatal()) {
            u32 kind = device->getFourCCAttribute(nQVVEK100::kDeviceKindAttribute, status);
            // The test short-circuits, so a simulated device never has its registers read.
            ca3 = kind == nQVVEK100::kSimulatedDeviceFourCC || readSignature(device, status) == kCA3Signature;
        }
    }
    inner_ = createDriverByName(ca3 ? kCA3DriverName : kCA2DriverName, status);
    generation_ = ca3 ? kThirdGeneration : kSecondGeneration;
    // If this call fails the driver stays loaded, and a further initialize is refused.
    if (inner_ != nullptr) inner_->initialize(driverGUID, deviceID, status);
}

// Returns 0 on each failure path, which differs from kCA3Signature and so never selects CA3. Once
// acquired, the bus is released whether or not the window could be made.
u32 tCA2AndCA3DriverLoader::readSignature(nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (device == nullptr) {
        setError(status, kStatusNoUsableDevice);
        return 0;
    }
    nQVVEK100::iBus* bus = device->acquireBus(status);
    if (bus == nullptr) return 0;
    u32 signature = 0;
    u32 window = bus->createWindow(kWindowKind, kControlRegion, 0, status);
    if (status.isNotFatal()) {
        signature = bus->read32(window, kSignatureOffset);
        bus->releaseWindow(window);
    }
    device->releaseBus(bus);
    return signature;
}

nQVFENRA100::iDriver* tCA2AndCA3DriverLoader::createDriverByName(const char* name, tStatus2& status) noexcept
{
    nQVFENRA100::iDriver* driver = nullptr;
    withBrokerCode(status, [&](i32& code) { driver = createByName<nQVFENRA100::iDriver>(name, code); });
    return driver;
}

void tCA2AndCA3DriverLoader::control(u32 code, nQVFENRA100::iControlParameterBlock* in,
    nQVFENRA100::iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (inner_ == nullptr) return setError(status, kStatusLoaderEmpty);
    if (code != kControlGetArchitectureGeneration) return inner_->control(code, in, out, status);
    // The mark tells a loader's answer from a bare generation: 3 is sent as 0x80000003 and 2 as
    // 0x80000002. Without an output block nothing is written and no error is set.
    if (out != nullptr) writeU32(*out, generation_ | kLoaderMark, status);
}

}  // namespace nQVKOR100
