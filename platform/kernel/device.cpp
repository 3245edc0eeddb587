#include "platform/kernel/device.h"
#include "platform/kernel/deviceControl.h"
#include "platform/kernel/pool.h"

#include <cstring>
#include <mutex>
#include <new>

namespace nKernel {
namespace {

constexpr u32 kDeviceTag = makeTag("Devi");

// Attaching and detaching change two devices at once.
std::mutex gStackLock;
std::atomic<u64> gLiveDevices{0};

// The extension follows the device object in the same block.
constexpr u64 kExtensionOffset = (sizeof(tDeviceObject) + 15) / 16 * 16;

}  // namespace

tNtStatus createDevice(tDriverObject* driver, u64 extensionSize, u32 deviceType, u32 characteristics, bool exclusive,
    tDeviceObject** device) noexcept
{
    *device = nullptr;
    void* block = allocatePool(tPoolType::kNonPaged, kExtensionOffset + extensionSize, kDeviceTag);
    if (block == nullptr) return kNtInsufficientResources;
    auto* created = new (block) tDeviceObject;
    created->driver_ = driver;
    created->extension_ = static_cast<u8*>(block) + kExtensionOffset;
    std::memset(created->extension_, 0, extensionSize);
    created->extensionSize_ = extensionSize;
    created->deviceType_ = deviceType;
    created->characteristics_ = characteristics;
    created->exclusive_ = exclusive;
    created->flags_.store(kDoDeviceInitializing);
    ++gLiveDevices;
    *device = created;
    return kNtSuccess;
}

void deleteDevice(tDeviceObject* device) noexcept
{
    if (device == nullptr || device->deleted_.exchange(1) != 0) return;
    dereferenceObject(device);
}

void referenceObject(tDeviceObject* device) noexcept { device->references_.fetch_add(1); }

void dereferenceObject(tDeviceObject* device) noexcept
{
    if (device->references_.fetch_sub(1) != 1) return;
    device->~tDeviceObject();
    freePool(device);
    --gLiveDevices;
}

tDeviceObject* attachDeviceToStack(tDeviceObject* device, tDeviceObject* target) noexcept
{
    std::lock_guard guard(gStackLock);
    tDeviceObject* top = target;
    while (top->upper_ != nullptr) top = top->upper_;
    top->upper_ = device;
    device->lower_ = top;
    return top;
}

void detachDevice(tDeviceObject* lower) noexcept
{
    std::lock_guard guard(gStackLock);
    tDeviceObject* upper = lower->upper_;
    if (upper == nullptr) return;
    upper->lower_ = nullptr;
    lower->upper_ = nullptr;
}

tDeviceObject* getAttachedDeviceReference(tDeviceObject* device) noexcept
{
    std::lock_guard guard(gStackLock);
    tDeviceObject* top = device;
    while (top->upper_ != nullptr) top = top->upper_;
    referenceObject(top);
    return top;
}

void setPowerState(tDeviceObject* device, u32 deviceState) noexcept { device->powerState_.store(deviceState); }

namespace nTest {

u64 liveDeviceObjects() noexcept { return gLiveDevices.load(); }

}  // namespace nTest
}  // namespace nKernel
