// The PnP manager of the kernel stand-in, and a root bus whose devices it can start. Used by the
// host and the tests; never included by the driver.
//
// The manager keeps a tree of device nodes, one for each physical device object it knows. It sends
// the PnP and power IRPs that a device stack sees in its life: start, then a query of the bus
// relations, whose new devices it identifies (IDs, texts, capabilities, bus information) and
// starts, and whose vanished devices it surprise-removes (when started) and removes. Removal takes
// a node's children first. Operations called by a test run on the caller's thread; a driver's
// request to query relations again (invalidateDeviceRelations) runs on the manager's own thread.
#pragma once

#include "platform/kernel/device.h"
#include "platform/kernel/irp.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nKernel {

class tPnpManager;

// What the manager learnt of a device when it identified it.
struct tDeviceIdentity {
    std::u16string deviceId;
    std::vector<std::u16string> hardwareIds;
    tNtStatus compatibleIdsStatus = kNtSuccess;
    std::u16string instanceId;
    std::u16string description;
    std::u16string location;
    tNtStatus capabilitiesStatus = kNtSuccess;
    tDeviceCapabilities capabilities{};
    tNtStatus busInformationStatus = kNtSuccess;
    tPnpBusInformation busInformation{};
};

class tDeviceNode {
public:
    enum class tState { kAdded, kStarted, kStartFailed, kSurpriseRemoved, kRemoved };

    tDeviceObject* physicalDevice() const noexcept { return pdo_; }
    tDeviceNode* parent() const noexcept { return parent_; }
    tState state() const noexcept { return state_; }
    const tDeviceIdentity& identity() const noexcept { return identity_; }
    const std::vector<tDeviceNode*>& children() const noexcept { return children_; }

private:
    friend class tPnpManager;
    friend void invalidateDeviceRelations(tDeviceObject*, tRelationType) noexcept;

    tPnpManager* manager_ = nullptr;
    u64 id_ = 0;
    tDeviceObject* pdo_ = nullptr;
    tDeviceNode* parent_ = nullptr;
    tState state_ = tState::kAdded;
    tDeviceIdentity identity_;
    std::vector<tDeviceNode*> children_;
};

class tPnpManager {
public:
    // Lets the function driver attach its device above a new physical device object.
    using tAddDevice = std::function<tNtStatus(tDeviceObject* physicalDevice)>;

    tPnpManager();
    ~tPnpManager();
    tPnpManager(const tPnpManager&) = delete;
    tPnpManager& operator=(const tPnpManager&) = delete;

    // A device found on the root bus; the manager takes over the caller's reference.
    tDeviceNode* addRootDevice(tDeviceObject* physicalDevice, tAddDevice addDevice = {});
    // Start, then the first query of the bus relations.
    tNtStatus start(tDeviceNode* node);
    // Query remove and remove, the children first. A root device is gone afterwards; another stays
    // known, removed, while its bus reports it, and gets a last remove when the bus lets it go.
    void remove(tDeviceNode* node);
    // Surprise removal of the node and its children, then their removal; as remove afterwards.
    void surpriseRemove(tDeviceNode* node);
    // Queries the bus relations now, on the caller's thread.
    void enumerate(tDeviceNode* node);
    tNtStatus setDevicePower(tDeviceNode* node, u32 deviceState);
    tNtStatus setSystemPower(tDeviceNode* node, u32 systemState);
    // A PnP IRP with only a minor function, sent to the top of the node's stack; its result.
    tIoStatus sendPnp(tDeviceNode* node, u8 minorFunction);

    // Holds back the manager's thread, and lets it go on.
    void pause();
    void resume();
    // Blocks until the manager's thread has nothing left to do.
    void waitIdle();
    // Blocks until at least `count` queries of relations wait for the manager's thread.
    void waitUntilQueued(u64 count);
    // Blocks until an IRP of that function has been sent to the node's stack.
    void waitUntilSent(tDeviceNode* node, u8 majorFunction, u8 minorFunction);
    // The (major, minor) pairs sent to the node's stack, in order.
    std::vector<std::pair<u8, u8>> sent(tDeviceNode* node);

    // Called by invalidateDeviceRelations.
    void queueEnumeration(tDeviceObject* physicalDevice);

private:
    tDeviceNode* newNode(tDeviceObject* physicalDevice, tDeviceNode* parent);
    tIoStatus send(
        tDeviceNode* node, u8 majorFunction, u8 minorFunction, const std::function<void(tIrp*)>& prepare = {});
    void enumerateLocked(tDeviceNode* node);
    void identify(tDeviceNode* node);
    void surpriseRemoveTree(tDeviceNode* node);
    void removeTree(tDeviceNode* node, bool orderly);
    void vanish(tDeviceNode* node);
    void forget(tDeviceNode* node);
    void run();

    std::recursive_mutex engine_;
    std::map<u64, std::unique_ptr<tDeviceNode>> nodes_;
    u64 nextId_ = 1;

    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<u64> queue_;
    bool paused_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    std::map<u64, std::vector<std::pair<u8, u8>>> sent_;
    std::thread worker_;
};

// A bus whose physical device objects accept every PnP and power IRP. Its capabilities answer can
// come from another thread, after the IRP was marked pending.
class tRootBus {
public:
    tRootBus();
    ~tRootBus();
    tRootBus(const tRootBus&) = delete;
    tRootBus& operator=(const tRootBus&) = delete;

    // A new physical device object, referenced for the caller; null when it cannot be made.
    tDeviceObject* createDevice();
    // Deletes a device that the PnP manager has removed.
    void deleteDevice(tDeviceObject* device);
    void answerCapabilitiesLater(bool later) { later_ = later; }

    // What the bus reports of its devices.
    static tDeviceCapabilities capabilities();

private:
    static tNtStatus dispatch(tDeviceObject* device, tIrp* irp) noexcept;

    tDriverObject driver_{&tRootBus::dispatch, "root bus"};
    bool later_ = false;
    std::mutex threadsLock_;
    std::vector<std::thread> threads_;
};

}  // namespace nKernel
