#include "platform/vek/devices.h"
#include "platform/vek/devicesControl.h"

#include <mutex>
#include <new>

namespace nQVVEK100 {
namespace {

using namespace nKernel;

class tPlatformDevice final : public iDeviceExtension {
public:
    tPlatformDevice(tDeviceObject* lower, tDeviceObject* physical) noexcept : lower_(lower), physical_(physical) { }
    tDeviceObject* lowerDevice() noexcept override { return lower_; }
    tDeviceObject* physicalDevice() noexcept override { return physical_; }
    u32 isWrapperChild() noexcept override { return 0; }

private:
    tDeviceObject* lower_;
    tDeviceObject* physical_;
};

std::mutex gLock;
std::vector<nTest::tDispatched>& log()
{
    static std::vector<nTest::tDispatched> entries;
    return entries;
}

void record(const char* routine, tIrp* irp)
{
    std::lock_guard guard(gLock);
    log().push_back({routine, irp->stack.majorFunction, irp->stack.minorFunction});
}

tNtStatus complete(tIrp* irp, tNtStatus status)
{
    irp->ioStatus.status = status;
    completeRequest(irp);
    return status;
}

tNtStatus passDown(tDeviceObject* device, tIrp* irp) { return callDriver(extensionOf(device)->lowerDevice(), irp); }

}  // namespace

tNtStatus qvvekAddDevice(tDriverObject* driver, tDeviceObject* physicalDevice, tDeviceObject** device) noexcept
{
    tNtStatus status = createDevice(driver, sizeof(tPlatformDevice), 0x22, kDeviceSecureOpen, false, device);
    if (!ntSuccess(status)) return status;
    tDeviceObject* lower = attachDeviceToStack(*device, physicalDevice);
    new ((*device)->extension()) tPlatformDevice(lower, physicalDevice);
    (*device)->clearFlags(kDoDeviceInitializing);
    return kNtSuccess;
}

tNtStatus qvvekDispatch(tDeviceObject*, tIrp* irp) noexcept
{
    record("dispatch", irp);
    irp->ioStatus.information = 0;
    return complete(irp, kNtSuccess);
}

tNtStatus qvvekDispatchPnp(tDeviceObject* device, tIrp* irp) noexcept
{
    record("pnp", irp);
    if (irp->stack.minorFunction != kPnpRemoveDevice) return passDown(device, irp);
    tDeviceObject* lower = extensionOf(device)->lowerDevice();
    tNtStatus status = passDown(device, irp);
    detachDevice(lower);
    extensionOf(device)->~iDeviceExtension();
    deleteDevice(device);
    return status;
}

tNtStatus qvvekDispatchPower(tDeviceObject* device, tIrp* irp) noexcept
{
    record("power", irp);
    return passDown(device, irp);
}

tNtStatus qvvekDispatchSystemControl(tDeviceObject* device, tIrp* irp) noexcept
{
    record("systemControl", irp);
    return passDown(device, irp);
}

namespace nTest {

std::vector<tDispatched> dispatched()
{
    std::lock_guard guard(gLock);
    return log();
}

void clearDispatched() noexcept
{
    std::lock_guard guard(gLock);
    log().clear();
}

}  // namespace nTest
}  // namespace nQVVEK100
