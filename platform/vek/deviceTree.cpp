#include "platform/vek/deviceTree.h"
#include "platform/vek/deviceTreeControl.h"

#include <map>
#include <memory>
#include <mutex>

namespace nQVVEK100 {
namespace {

class tDevice final : public iDevice {
public:
    explicit tDevice(u32 id) noexcept : id_(id) { }
    u32 getDeviceID() const noexcept override { return id_; }

private:
    u32 id_;
};

class tDeviceTree final : public iDeviceTree {
public:
    iDevice* getDevice(u32 deviceID, i32& status) noexcept override
    {
        if (status < 0) return nullptr;
        std::lock_guard guard(lock_);
        auto found = devices_.find(deviceID);
        if (found != devices_.end()) return found->second.get();
        status = kStatusUnknownDevice;
        return nullptr;
    }

    iDevice* add(u32 deviceID)
    {
        std::lock_guard guard(lock_);
        auto& device = devices_[deviceID];
        if (device == nullptr) device.reset(::new tDevice(deviceID));
        return device.get();
    }
    void remove(u32 deviceID)
    {
        std::lock_guard guard(lock_);
        devices_.erase(deviceID);
    }

private:
    // The devices live outside the kernel allocator, so that tests that count kernel blocks do not
    // see them.
    struct tDelete {
        void operator()(tDevice* device) const { ::delete device; }
    };

    std::mutex lock_;
    std::map<u32, std::unique_ptr<tDevice, tDelete>> devices_;
};

tDeviceTree& tree()
{
    static tDeviceTree instance;
    return instance;
}

}  // namespace

iDeviceTree& iDeviceTree::getDeviceTree() noexcept { return tree(); }

namespace nTest {

iDevice* addDevice(u32 deviceID) { return tree().add(deviceID); }
void removeDevice(u32 deviceID) { tree().remove(deviceID); }

}  // namespace nTest
}  // namespace nQVVEK100
