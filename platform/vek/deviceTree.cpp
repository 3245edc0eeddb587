/*
 * Keeps a process-wide tree of device nodes, with their attributes and an optional bus, in maps
 * guarded by one lock. Ownership is shared: the tree, the map of allocated devices and the holders
 * of a bus can each keep a node alive. Releasing or removing a node marks it, after which its
 * attribute accessors and acquireBus fail, while releaseBus still works so that the last holder
 * can let go. A device is allocated, given attributes, attached and finally released; tests can
 * also place nodes directly.
 */
#include "platform/vek/deviceTree.h"
#include "platform/vek/deviceTreeControl.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace nQVVEK100 {
namespace {

enum class tKind : u32 { kU32, kFourCC };

class tNode;

// Recursive because the functions here nest: addDevice takes it and calls removeDevice, which
// takes it again.
std::recursive_mutex gLock;
// Nodes in the tree. An attached device from allocateDevice is in gAllocated as well, so leaving
// one map does not destroy it.
std::map<u32, std::shared_ptr<tNode>> gNodes;
std::atomic<u64> gLiveNodes{0};
std::atomic<u64> gHeldBuses{0};
bool gAbsent = false;
// Devices made by allocateDevice and not yet released, attached or not.
std::map<tNode*, std::shared_ptr<tNode>> gAllocated;
u32 gNextAllocatedId = 0x10000;  // above the ids that tests give their nodes
bool gFailNextAllocation = false;
i32 gFailNextAttach = 0;

class tNode final : public iDevice, public std::enable_shared_from_this<tNode> {
public:
    tNode(u32 id, u32 parent, nTest::tDeviceBus busKind, iHardwareModel* model) noexcept
        : id_(id), parent_(parent), busKind_(busKind), model_(model)
    {
        ++gLiveNodes;
    }
    ~tNode() { --gLiveNodes; }

    u32 getDeviceID() const noexcept override { return id_; }
    iDevice* getParent() noexcept override
    {
        std::lock_guard guard(gLock);
        // Looked up by id on each call, so a node whose parent has been removed reads as a root
        // until another node gets that id.
        auto found = gNodes.find(parent_);
        return found == gNodes.end() ? nullptr : found->second.get();
    }

    u32 getU32Attribute(u32 id, nQVTESK100::tStatus2& status) noexcept override
    {
        u32 value = 0;
        // get returns false only for a value missing on a usable node, so an error already in the
        // status is not overwritten here.
        if (!get(tKind::kU32, id, value, status)) fail(status, kStatusUnknownDevice);
        return value;
    }
    void setU32Attribute(u32 id, u32 value, nQVTESK100::tStatus2& status) noexcept override
    {
        set(tKind::kU32, id, value, status);
    }
    u32 getFourCCAttribute(u32 id, nQVTESK100::tStatus2& status) noexcept override
    {
        u32 value = 0;
        get(tKind::kFourCC, id, value, status);
        return value;
    }
    void setFourCCAttribute(u32 id, u32 value, nQVTESK100::tStatus2& status) noexcept override
    {
        set(tKind::kFourCC, id, value, status);
    }
    void getBlockAttribute(u32 id, tVector<u8>& block, nQVTESK100::tStatus2& status) noexcept override
    {
        if (!usable(status)) return;
        std::lock_guard guard(gLock);
        auto found = blocks_.find(id);
        if (found == blocks_.end()) return fail(status, kStatusNoAttribute);
        // Cleared only once the attribute is found, so a miss leaves the caller's vector as it
        // was; running out of memory leaves the bytes copied so far.
        block.clear();
        for (u8 byte : found->second)
            if (!block.pushBack(byte)) return fail(status, kStatusOutOfMemory);
    }
    void setBlockAttribute(u32 id, const u8* bytes, u64 count, nQVTESK100::tStatus2& status) noexcept override
    {
        if (!usable(status)) return;
        std::lock_guard guard(gLock);
        blocks_[id].assign(bytes, bytes + count);
    }
    void setStringAttribute(u32 id, const char* text, nQVTESK100::tStatus2& status) noexcept override
    {
        if (!usable(status)) return;
        std::lock_guard guard(gLock);
        strings_[id] = text == nullptr ? "" : text;
    }
    void setByteVectorAttribute(u32 id, const tVector<u8>& bytes, nQVTESK100::tStatus2& status) noexcept override
    {
        if (!usable(status)) return;
        std::lock_guard guard(gLock);
        byteVectors_[id].assign(bytes.begin(), bytes.end());
    }

    std::optional<std::string> stringAt(u32 id) const
    {
        auto found = strings_.find(id);
        return found == strings_.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::vector<u8>> byteVectorAt(u32 id) const
    {
        auto found = byteVectors_.find(id);
        return found == byteVectors_.end() ? std::nullopt : std::optional(found->second);
    }
    bool hasValue(bool fourCC, u32 id) const { return values_.count({fourCC ? tKind::kFourCC : tKind::kU32, id}) != 0; }
    u32 parentId() const noexcept { return parent_; }
    void setParent(u32 parent) noexcept { parent_ = parent; }

    iBus* acquireBus(nQVTESK100::tStatus2& status) noexcept override
    {
        if (!usable(status)) return nullptr;
        std::lock_guard guard(gLock);
        if (busKind_ == nTest::tDeviceBus::kNone) {
            fail(status, kStatusUnknownDevice);
            return nullptr;
        }
        if (bus_ == nullptr)
            bus_ = busKind_ == nTest::tDeviceBus::kModel ? openModelBus(*model_, status) : openMemoryBus(status);
        if (bus_ == nullptr) return nullptr;
        // The node holds a reference to itself for each acquisition, which keeps it alive after
        // the tree lets go, until releaseBus takes the entry out. Two acquisitions give one shared
        // bus, two entries and a held count higher by two; the bus closes with the second release.
        holders_.push_back(shared_from_this());
        ++gHeldBuses;
        return bus_;
    }
    // Does not ask whether the node is marked released, since a holder must be able to give the
    // bus back after that.
    void releaseBus(iBus*& bus) noexcept override
    {
        if (bus == nullptr) return;
        // Takes over one holder's reference and is declared outside the locked block: if it is the
        // last one, the node is destroyed on return, after its members have been used and the lock
        // given up.
        std::shared_ptr<tNode> self;
        {
            std::lock_guard guard(gLock);
            bus = nullptr;
            if (holders_.empty()) return;
            self = std::move(holders_.back());
            holders_.pop_back();
            --gHeldBuses;
            if (holders_.empty()) {
                closeBus(bus_);
                bus_ = nullptr;
            }
        }
    }

    void takeOut() noexcept { released_ = true; }

private:
    static constexpr i32 kStatusOutOfMemory = -50352;

    static void fail(nQVTESK100::tStatus2& status, i32 code) noexcept
    {
        status.setCode(code, "qvvekk", __FILE__, __LINE__);
    }
    bool usable(nQVTESK100::tStatus2& status) noexcept
    {
        if (status.isFatal()) return false;
        if (released_) fail(status, kStatusUnknownDevice);
        return !released_;
    }
    bool get(tKind kind, u32 id, u32& value, nQVTESK100::tStatus2& status) noexcept
    {
        if (!usable(status)) return true;
        std::lock_guard guard(gLock);
        auto found = values_.find({kind, id});
        if (found == values_.end()) return false;
        value = found->second;
        return true;
    }
    void set(tKind kind, u32 id, u32 value, nQVTESK100::tStatus2& status) noexcept
    {
        if (!usable(status)) return;
        std::lock_guard guard(gLock);
        values_[{kind, id}] = value;
    }

    u32 id_;
    u32 parent_;
    nTest::tDeviceBus busKind_;
    // Not owned. Used only for the bus kind kModel, for which addDevice makes sure that it is not
    // null.
    iHardwareModel* model_;
    bool released_ = false;
    std::map<std::pair<tKind, u32>, u32> values_;
    std::map<u32, std::vector<u8>> blocks_;
    std::map<u32, std::string> strings_;
    std::map<u32, std::vector<u8>> byteVectors_;
    iBus* bus_ = nullptr;
    std::vector<std::shared_ptr<tNode>> holders_;  // one for each acquisition of the bus
};

class tDeviceTree final : public iDeviceTree {
public:
    using iDeviceTree::getDevice;
    iDevice* getDevice(u32 id, i32& status) noexcept override
    {
        if (status < 0) return nullptr;
        std::lock_guard guard(gLock);
        auto found = gNodes.find(id);
        if (found != gNodes.end()) return found->second.get();
        status = kStatusUnknownDevice;
        return nullptr;
    }

    iDevice* allocateDevice() noexcept override
    {
        std::lock_guard guard(gLock);
        // The exchange clears the request, so one call fails and the next works again.
        if (std::exchange(gFailNextAllocation, false)) return nullptr;
        auto node = std::make_shared<tNode>(gNextAllocatedId++, kNoDeviceID, nTest::tDeviceBus::kNone, nullptr);
        tNode* device = node.get();
        gAllocated[device] = std::move(node);
        return device;
    }
    void attachDevice(iDevice* device, iDevice* parent, i32& status) noexcept override
    {
        if (status < 0) return;
        std::lock_guard guard(gLock);
        // The pointer serves only as a key until it is found, so an unknown device is refused
        // without being dereferenced. The id check below also catches a device that is attached
        // already.
        auto found = gAllocated.find(static_cast<tNode*>(device));
        if (found == gAllocated.end() || gNodes.count(device->getDeviceID()) != 0) {
            status = kStatusUnknownDevice;
            return;
        }
        // Tested after the checks, so a refused call does not use up the requested failure.
        if (i32 code = std::exchange(gFailNextAttach, 0); code != 0) {
            status = code;
            return;
        }
        found->second->setParent(parent == nullptr ? kNoDeviceID : parent->getDeviceID());
        gNodes[device->getDeviceID()] = found->second;
    }
    void detachDevice(iDevice* device, i32& status) noexcept override
    {
        if (status < 0) return;
        std::lock_guard guard(gLock);
        auto found = device == nullptr ? gNodes.end() : gNodes.find(device->getDeviceID());
        // The id may belong to another node by now, so the pointer has to match too.
        if (found == gNodes.end() || found->second.get() != device) {
            status = kStatusUnknownDevice;
            return;
        }
        gNodes.erase(found);
    }
    void releaseDevice(iDevice* device) noexcept override
    {
        // Declared before the guard and so destroyed after it: a last reference ends the node once
        // this hold on the lock is gone.
        std::shared_ptr<tNode> node;
        std::lock_guard guard(gLock);
        auto found = gAllocated.find(static_cast<tNode*>(device));
        if (found == gAllocated.end()) return;
        node = std::move(found->second);
        gAllocated.erase(found);
        auto attached = gNodes.find(node->getDeviceID());
        // A different node may have been added under this id and must stay.
        if (attached != gNodes.end() && attached->second == node) gNodes.erase(attached);
        node->takeOut();
    }
};

tDeviceTree gTree;

}  // namespace

iDeviceTree& iDeviceTree::getDeviceTree() noexcept { return gTree; }

iDeviceTree* iDeviceTree::findDeviceTree() noexcept
{
    std::lock_guard guard(gLock);
    return gAbsent ? nullptr : &gTree;
}

namespace nTest {

// An existing node is returned as it is, with its attributes, parent and bus; otherwise a root
// without a bus is made.
iDevice* addDevice(u32 id) noexcept
{
    std::lock_guard guard(gLock);
    auto found = gNodes.find(id);
    return found != gNodes.end() ? found->second.get() : addDevice(id, kNoDeviceID, tDeviceBus::kNone);
}

iDevice* addDevice(u32 id, u32 parent, tDeviceBus bus, iHardwareModel* model) noexcept
{
    std::lock_guard guard(gLock);
    // acquireBus dereferences the model for this kind, so without one the node gets no bus.
    if (bus == tDeviceBus::kModel && model == nullptr) bus = tDeviceBus::kNone;
    // Has to come before the new entry is made, as it erases whatever stands under the id. Holders
    // of the old node keep that node, marked released.
    removeDevice(id);
    auto& node = gNodes[id];
    node = std::make_shared<tNode>(id, parent, bus, model);
    return node.get();
}

// Children stay in the tree with the old parent id; an unknown id is ignored.
void removeDevice(u32 id) noexcept
{
    std::shared_ptr<tNode> node;
    {
        std::lock_guard guard(gLock);
        auto found = gNodes.find(id);
        if (found == gNodes.end()) return;
        node = std::move(found->second);
        gNodes.erase(found);
        node->takeOut();
    }
}

void clearDeviceTree() noexcept
{
    std::lock_guard guard(gLock);
    while (!gNodes.empty()) removeDevice(gNodes.begin()->first);
    // Detached devices are only in this map, so the loop above did not reach them. The id counter
    // and pending failure requests are not reset.
    for (auto& [device, node] : gAllocated) node->takeOut();
    gAllocated.clear();
}

void setDeviceTreeAbsent(bool absent) noexcept
{
    std::lock_guard guard(gLock);
    gAbsent = absent;
}

u64 liveDevices() noexcept { return gLiveNodes; }
// Counts acquisitions, so one bus taken twice counts as two.
u64 heldBuses() noexcept { return gHeldBuses; }

std::optional<std::string> stringAttribute(iDevice* device, u32 id)
{
    std::lock_guard guard(gLock);
    return static_cast<tNode*>(device)->stringAt(id);
}

std::optional<std::vector<u8>> byteVectorAttribute(iDevice* device, u32 id)
{
    std::lock_guard guard(gLock);
    return static_cast<tNode*>(device)->byteVectorAt(id);
}

// Tells a stored 0 from an absent value, which getFourCCAttribute reads alike.
bool hasFourCCAttribute(iDevice* device, u32 id)
{
    std::lock_guard guard(gLock);
    return static_cast<tNode*>(device)->hasValue(true, id);
}

std::vector<iDevice*> childrenOf(u32 parent)
{
    std::lock_guard guard(gLock);
    std::vector<iDevice*> children;
    // Goes in rising order of id and leaves out detached devices; kNoDeviceID as the parent gives
    // the nodes made as roots.
    for (auto& [id, node] : gNodes)
        if (node->parentId() == parent) children.push_back(node.get());
    return children;
}

void failNextAllocation() noexcept
{
    std::lock_guard guard(gLock);
    gFailNextAllocation = true;
}

void failNextAttach(i32 code) noexcept
{
    std::lock_guard guard(gLock);
    // A code of 0 withdraws the request.
    gFailNextAttach = code;
}

}  // namespace nTest
}  // namespace nQVVEK100
