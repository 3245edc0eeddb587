/*
 * Keeps a tree of device nodes in step with the IRPs sent to their stacks. The manager's IRPs all
 * go through send, which logs each one and waits for the answer. engine_ guards the tree and is
 * held across whole operations; queueLock_ guards the queue, the log and the flags for short
 * moments, and may be taken while engine_ is held but not the other way round. The root bus at the
 * end answers requests for the devices it creates.
 */
#include "platform/kernel/pnpManager.h"
#include "platform/kernel/pool.h"

#include <algorithm>

namespace nKernel {
namespace {

std::u16string textAt(u64 information)
{
    const auto* text = informationBlock<const char16_t>(information);
    return text == nullptr ? std::u16string() : std::u16string(text);
}

std::vector<std::u16string> multiTextAt(u64 information)
{
    std::vector<std::u16string> texts;
    const auto* text = informationBlock<const char16_t>(information);
    // An empty string ends the list, so a zero at the start of an entry stops the loop. For AB, 0,
    // C, 0, 0 the first step moves 3 characters to C, the next 2 to the final zero.
    while (text != nullptr && *text != 0) {
        texts.emplace_back(text);
        text += texts.back().size() + 1;
    }
    return texts;
}

void freeInformation(u64 information) { freePool(informationBlock<void>(information)); }

}  // namespace

void invalidateDeviceRelations(tDeviceObject* physicalDevice, tRelationType type) noexcept
{
    tDeviceNode* node = physicalDevice->deviceNode();
    if (type != tRelationType::kBus || node == nullptr) return;
    node->manager_->queueEnumeration(physicalDevice);
}

// worker_ is declared last in the class, so the locks, queue and flags that run uses exist before
// the thread starts.
tPnpManager::tPnpManager() : worker_([this] { run(); }) { }

tPnpManager::~tPnpManager()
{
    {
        std::lock_guard guard(queueLock_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    // The nodes are touched without engine_ below, so the worker must have ended. Requests still
    // queued are dropped, and no remove IRPs are sent.
    worker_.join();
    for (auto& [id, node] : nodes_) {
        node->pdo_->setDeviceNode(nullptr);
        dereferenceObject(node->pdo_);
    }
}

// The caller holds engine_ and hands over its reference to physicalDevice, which forget or the
// destructor gives back. Ids only count up, so an old id left in queue_ cannot come to mean
// another device.
tDeviceNode* tPnpManager::newNode(tDeviceObject* physicalDevice, tDeviceNode* parent)
{
    auto node = std::make_unique<tDeviceNode>();
    node->manager_ = this;
    node->id_ = nextId_++;
    node->pdo_ = physicalDevice;
    node->parent_ = parent;
    physicalDevice->setDeviceNode(node.get());
    if (parent != nullptr) parent->children_.push_back(node.get());
    tDeviceNode* raw = node.get();
    nodes_[raw->id_] = std::move(node);
    return raw;
}

tDeviceNode* tPnpManager::addRootDevice(tDeviceObject* physicalDevice, tAddDevice addDevice)
{
    std::lock_guard engine(engine_);
    tDeviceNode* node = newNode(physicalDevice, nullptr);
    if (addDevice && !ntSuccess(addDevice(physicalDevice))) node->state_ = tDeviceNode::tState::kStartFailed;
    return node;
}

tIoStatus tPnpManager::send(
    tDeviceNode* node, u8 majorFunction, u8 minorFunction, const std::function<void(tIrp*)>& prepare)
{
    tEvent event;
    event.initialize(false);
    tIoStatus result{kNtNotSupported, 0};
    tIrp* irp = buildSynchronousRequest(majorFunction, &event, &result);
    if (irp == nullptr) return {kNtInsufficientResources, 0};
    irp->stack.minorFunction = minorFunction;
    if (prepare) prepare(irp);
    {
        // Logged and announced before the driver is called, so waitUntilSent can return while the
        // driver still works on the IRP. queueLock_ is free again by then, because a driver may
        // call invalidateDeviceRelations from its dispatch, which takes it.
        std::lock_guard guard(queueLock_);
        sent_[node->id_].emplace_back(majorFunction, minorFunction);
    }
    queueChanged_.notify_all();
    tDeviceObject* top = getAttachedDeviceReference(node->pdo_);
    tNtStatus status = callDriverAndWait(top, irp, event, result);
    dereferenceObject(top);
    return {status, result.information};
}

tNtStatus tPnpManager::start(tDeviceNode* node)
{
    std::lock_guard engine(engine_);
    if (node->state_ == tDeviceNode::tState::kStartFailed) return kNtUnsuccessful;
    tNtStatus status = send(node, kIrpPnp, kPnpStartDevice).status;
    node->state_ = ntSuccess(status) ? tDeviceNode::tState::kStarted : tDeviceNode::tState::kStartFailed;
    if (ntSuccess(status)) enumerateLocked(node);
    return status;
}

void tPnpManager::enumerate(tDeviceNode* node)
{
    std::lock_guard engine(engine_);
    enumerateLocked(node);
}

// The caller holds engine_. With A and B known and B and C reported, A vanishes, B stays, and C is
// identified, started and enumerated in turn. A failed query changes nothing, but a successful one
// without a block counts as an empty list, so all children vanish.
void tPnpManager::enumerateLocked(tDeviceNode* node)
{
    if (node->state_ != tDeviceNode::tState::kStarted) return;
    tIoStatus result = send(node, kIrpPnp, kPnpQueryDeviceRelations,
        [](tIrp* irp) { irp->stack.parameters.queryRelations.type = tRelationType::kBus; });
    if (!ntSuccess(result.status)) return;
    std::vector<tDeviceObject*> reported;
    if (auto* relations = informationBlock<tDeviceRelations>(result.information)) {
        reported.assign(relations->objects, relations->objects + relations->count);
        freePool(relations);
    }
    // A copy, because vanish ends in forget, which erases the child from children_.
    std::vector<tDeviceNode*> known = node->children_;
    for (tDeviceNode* child : known) {
        if (std::find(reported.begin(), reported.end(), child->pdo_) == reported.end()) vanish(child);
    }
    for (tDeviceObject* pdo : reported) {
        auto same = [&](tDeviceNode* child) { return child->pdo_ == pdo; };
        if (std::any_of(node->children_.begin(), node->children_.end(), same)) {
            // The node already holds a reference, so the one that came with this report is
            // dropped. A device listed twice in one answer ends here too, as newNode has already
            // added it. So does a child that failed to start or was removed: it is not started
            // again while reported.
            dereferenceObject(pdo);
            continue;
        }
        tDeviceNode* child = newNode(pdo, node);
        identify(child);
        tNtStatus status = send(child, kIrpPnp, kPnpStartDevice).status;
        child->state_ = ntSuccess(status) ? tDeviceNode::tState::kStarted : tDeviceNode::tState::kStartFailed;
        if (ntSuccess(status)) enumerateLocked(child);
    }
}

// A failed query leaves its field unset and stops neither the later queries nor the start.
// Returned blocks belong to the manager, which copies what it needs and frees them; information is
// read as a block only on success.
void tPnpManager::identify(tDeviceNode* node)
{
    tDeviceIdentity& identity = node->identity_;
    auto queryId = [&](tIdType type) {
        return send(node, kIrpPnp, kPnpQueryId, [type](tIrp* irp) { irp->stack.parameters.queryId.type = type; });
    };
    auto queryText = [&](tTextType type) {
        return send(node, kIrpPnp, kPnpQueryDeviceText, [type](tIrp* irp) {
            irp->stack.parameters.queryText.type = type;
            irp->ioStatus.information = 0;
        });
    };
    tIoStatus result = queryId(tIdType::kDeviceId);
    if (ntSuccess(result.status)) identity.deviceId = textAt(result.information);
    freeInformation(ntSuccess(result.status) ? result.information : 0);
    result = queryId(tIdType::kHardwareIds);
    if (ntSuccess(result.status)) identity.hardwareIds = multiTextAt(result.information);
    freeInformation(ntSuccess(result.status) ? result.information : 0);
    result = queryId(tIdType::kCompatibleIds);
    identity.compatibleIdsStatus = result.status;
    freeInformation(ntSuccess(result.status) ? result.information : 0);
    result = queryId(tIdType::kInstanceId);
    if (ntSuccess(result.status)) identity.instanceId = textAt(result.information);
    freeInformation(ntSuccess(result.status) ? result.information : 0);

    tDeviceCapabilities capabilities{};
    capabilities.size = sizeof capabilities;
    capabilities.version = 1;
    capabilities.address = 0xFFFFFFFF;
    capabilities.uiNumber = 0xFFFFFFFF;
    // The stack writes into the local record, which must live until the IRP is done. It is stored
    // whatever the status, so after a failure it may still show the values set above.
    identity.capabilitiesStatus = send(node, kIrpPnp, kPnpQueryCapabilities, [&](tIrp* irp) {
        irp->stack.parameters.capabilities.capabilities = &capabilities;
    }).status;
    identity.capabilities = capabilities;

    result = queryText(tTextType::kDescription);
    if (ntSuccess(result.status)) identity.description = textAt(result.information);
    freeInformation(ntSuccess(result.status) ? result.information : 0);
    result = queryText(tTextType::kLocation);
    if (ntSuccess(result.status)) identity.location = textAt(result.information);
    freeInformation(ntSuccess(result.status) ? result.information : 0);

    result = send(node, kIrpPnp, kPnpQueryBusInformation);
    identity.busInformationStatus = result.status;
    if (ntSuccess(result.status) && result.information != 0)
        identity.busInformation = *informationBlock<const tPnpBusInformation>(result.information);
    freeInformation(ntSuccess(result.status) ? result.information : 0);
}

void tPnpManager::remove(tDeviceNode* node)
{
    std::lock_guard engine(engine_);
    removeTree(node, true);
    // A device whose bus still reports it stays known, removed, until the bus lets it go.
    if (node->parent_ == nullptr) forget(node);
}

void tPnpManager::surpriseRemove(tDeviceNode* node)
{
    std::lock_guard engine(engine_);
    // The whole tree hears of the surprise removal before a device in it gets its remove.
    surpriseRemoveTree(node);
    removeTree(node, false);
    if (node->parent_ == nullptr) forget(node);
}

// A child that failed to start or was already removed gets only the remove. The node is destroyed
// here, so callers must drop the pointer.
void tPnpManager::vanish(tDeviceNode* node)
{
    if (node->state_ == tDeviceNode::tState::kStarted) surpriseRemoveTree(node);
    removeTree(node, false);
    forget(node);
}

void tPnpManager::surpriseRemoveTree(tDeviceNode* node)
{
    for (tDeviceNode* child : std::vector<tDeviceNode*>(node->children_)) surpriseRemoveTree(child);
    if (node->state_ != tDeviceNode::tState::kStarted) return;
    send(node, kIrpPnp, kPnpSurpriseRemoval);
    node->state_ = tDeviceNode::tState::kSurpriseRemoved;
}

// The children go first, and with their bus they are gone for good; a device removed before gets
// its remove once more.
void tPnpManager::removeTree(tDeviceNode* node, bool orderly)
{
    // A copy again, since forget shortens children_ during the loop.
    for (tDeviceNode* child : std::vector<tDeviceNode*>(node->children_)) {
        removeTree(child, orderly);
        forget(child);
    }
    if (orderly && node->state_ != tDeviceNode::tState::kRemoved) send(node, kIrpPnp, kPnpQueryRemoveDevice);
    send(node, kIrpPnp, kPnpRemoveDevice);
    node->state_ = tDeviceNode::tState::kRemoved;
}

// The order matters: the device object is detached so that it no longer points to the node,
// nodes_.erase destroys the node and so follows the last use of its id, and the reference goes
// last, as it may keep the device object alive.
void tPnpManager::forget(tDeviceNode* node)
{
    if (node->parent_ != nullptr) std::erase(node->parent_->children_, node);
    tDeviceObject* pdo = node->pdo_;
    pdo->setDeviceNode(nullptr);
    {
        std::lock_guard guard(queueLock_);
        sent_.erase(node->id_);
    }
    nodes_.erase(node->id_);
    dereferenceObject(pdo);
}

tNtStatus tPnpManager::setDevicePower(tDeviceNode* node, u32 deviceState)
{
    std::lock_guard engine(engine_);
    return send(node, kIrpPower, kPowerSetPower, [deviceState](tIrp* irp) {
        irp->stack.parameters.power.type = tPowerType::kDevice;
        irp->stack.parameters.power.state = deviceState;
    }).status;
}

tNtStatus tPnpManager::setSystemPower(tDeviceNode* node, u32 systemState)
{
    std::lock_guard engine(engine_);
    return send(node, kIrpPower, kPowerSetPower, [systemState](tIrp* irp) {
        irp->stack.parameters.power.type = tPowerType::kSystem;
        irp->stack.parameters.power.state = systemState;
    }).status;
}

// state_ is not updated, so a start sent this way does not make enumerate accept the node.
tIoStatus tPnpManager::sendPnp(tDeviceNode* node, u8 minorFunction)
{
    std::lock_guard engine(engine_);
    return send(node, kIrpPnp, minorFunction);
}

// Only keeps the worker from taking the next request; an enumeration already running goes on to
// its end.
void tPnpManager::pause()
{
    std::lock_guard guard(queueLock_);
    paused_ = true;
}

void tPnpManager::resume()
{
    {
        std::lock_guard guard(queueLock_);
        paused_ = false;
    }
    queueChanged_.notify_all();
}

// busy_ covers a request that has left queue_ but is still being worked on. With requests queued,
// a paused manager blocks this until resume.
void tPnpManager::waitIdle()
{
    std::unique_lock lock(queueLock_);
    queueChanged_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void tPnpManager::waitUntilQueued(u64 count)
{
    std::unique_lock lock(queueLock_);
    queueChanged_.wait(lock, [&] { return queue_.size() >= count; });
}

void tPnpManager::waitUntilSent(tDeviceNode* node, u8 majorFunction, u8 minorFunction)
{
    std::unique_lock lock(queueLock_);
    u64 id = node->id_;
    queueChanged_.wait(lock, [&] {
        const auto& log = sent_[id];
        return std::find(log.begin(), log.end(), std::pair{majorFunction, minorFunction}) != log.end();
    });
}

std::vector<std::pair<u8, u8>> tPnpManager::sent(tDeviceNode* node)
{
    std::lock_guard guard(queueLock_);
    return sent_[node->id_];
}

void tPnpManager::queueEnumeration(tDeviceObject* physicalDevice)
{
    {
        std::lock_guard guard(queueLock_);
        // The id is queued, not the pointer: the node may be forgotten before its turn, and run
        // then finds no entry and skips it.
        queue_.push_back(physicalDevice->deviceNode()->id_);
    }
    queueChanged_.notify_all();
}

void tPnpManager::run()
{
    std::unique_lock lock(queueLock_);
    for (;;) {
        queueChanged_.wait(lock, [&] { return stopping_ || (!paused_ && !queue_.empty()); });
        if (stopping_) return;
        u64 id = queue_.front();
        queue_.pop_front();
        // Set under the same lock as the pop, so waitIdle cannot take the emptied queue for
        // idleness.
        busy_ = true;
        // Waiting for engine_ with queueLock_ held could deadlock with a thread in send, which
        // holds engine_ and needs queueLock_.
        lock.unlock();
        {
            std::lock_guard engine(engine_);
            auto found = nodes_.find(id);
            if (found != nodes_.end()) enumerateLocked(found->second.get());
        }
        lock.lock();
        busy_ = false;
        queueChanged_.notify_all();
    }
}

tRootBus::tRootBus() = default;

tRootBus::~tRootBus()
{
    std::lock_guard guard(threadsLock_);
    for (std::thread& thread : threads_) thread.join();
}

// The extension points back to the bus, which is how the static dispatch finds it, so the bus must
// outlive its devices. addRootDevice takes over the reference made here.
tDeviceObject* tRootBus::createDevice()
{
    tDeviceObject* device = nullptr;
    if (!ntSuccess(nKernel::createDevice(&driver_, sizeof(tRootBus*), 0, 0, false, &device))) return nullptr;
    *static_cast<tRootBus**>(device->extension()) = this;
    device->clearFlags(kDoDeviceInitializing);
    referenceObject(device);
    return device;
}

void tRootBus::deleteDevice(tDeviceObject* device) { nKernel::deleteDevice(device); }

tDeviceCapabilities tRootBus::capabilities()
{
    tDeviceCapabilities answer{};
    answer.size = sizeof answer;
    answer.version = 1;
    answer.flags = nCapability::kDeviceD1 | nCapability::kLockSupported | nCapability::kWakeFromD3;
    answer.deviceState = {0, kPowerD0, kPowerD3, kPowerD3, kPowerD3, kPowerD3, kPowerD3};
    answer.systemWake = 1;
    answer.deviceWake = kPowerD3;
    answer.d1Latency = 10;
    answer.d2Latency = 20;
    answer.d3Latency = 30;
    return answer;
}

tNtStatus tRootBus::dispatch(tDeviceObject* device, tIrp* irp) noexcept
{
    tRootBus* bus = *static_cast<tRootBus**>(device->extension());
    tIoStackLocation* stack = currentStackLocation(irp);
    // PnP minor functions without a case below, and system control, complete with the status the
    // IRP arrived with.
    tNtStatus status = irp->ioStatus.status;
    if (stack->majorFunction == kIrpPnp) {
        switch (stack->minorFunction) {
        case kPnpQueryCapabilities: {
            auto answer = [irp, record = stack->parameters.capabilities.capabilities] {
                tDeviceCapabilities capabilities = tRootBus::capabilities();
                // These four fields keep the sender's values when the whole record is overwritten
                // below.
                capabilities.size = record->size;
                capabilities.version = record->version;
                capabilities.address = record->address;
                capabilities.uiNumber = record->uiNumber;
                *record = capabilities;
                irp->ioStatus.status = kNtSuccess;
                completeRequest(irp);
            };
            if (bus->later_) {
                // Marked before the thread exists, since that thread may complete the IRP at once;
                // dispatch must not touch it afterwards.
                markPending(irp);
                std::lock_guard guard(bus->threadsLock_);
                bus->threads_.emplace_back(answer);
                return kNtPending;
            }
            answer();
            return kNtSuccess;
        }
        case kPnpStartDevice:
        case kPnpQueryRemoveDevice:
        case kPnpRemoveDevice:
        case kPnpCancelRemoveDevice:
        case kPnpStopDevice:
        case kPnpQueryStopDevice:
        case kPnpCancelStopDevice:
        case kPnpSurpriseRemoval: status = kNtSuccess; break;
        default: break;
        }
    } else if (stack->majorFunction == kIrpPower) {
        status = kNtSuccess;
    } else if (stack->majorFunction != kIrpSystemControl) {
        status = kNtSuccess;
    }
    irp->ioStatus.status = status;
    completeRequest(irp);
    // The local copy is returned because the IRP may be gone once completed.
    return status;
}

}  // namespace nKernel
