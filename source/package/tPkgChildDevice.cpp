#include "package/tPkgChildDevice.h"

#include "package/poolTags.h"
#include "package/tPkgChildList.h"
#include "status/tStatus.h"

#include <algorithm>

namespace nQVKOR100 {

using namespace nKernel;

namespace {

// The capability flags a child never has.
constexpr u32 kClearedCapabilities = nCapability::kDeviceD1 | nCapability::kDeviceD2 | nCapability::kLockSupported |
    nCapability::kEjectSupported | nCapability::kDockDevice | nCapability::kSilentInstall | nCapability::kRawDeviceOk |
    nCapability::kWakeFromD0 | nCapability::kWakeFromD1 | nCapability::kWakeFromD2 | nCapability::kWakeFromD3 |
    nCapability::kHardwareDisabled | nCapability::kNoDisplayInUi;

constexpr char16_t kLocationFormat[] = u"Slot %02d";
constexpr u64 kLocationUnits = sizeof kLocationFormat / sizeof(char16_t) - 1;  // the format's own length: 9

// A copy of `units` units in paged pool for an IRP's answer; null when the pool has no room.
char16_t* answerCopy(const char16_t* units, u64 count) noexcept
{
    auto* copy = static_cast<char16_t*>(allocatePool(tPoolType::kPaged, count * sizeof(char16_t), kChildTag));
    if (copy != nullptr) std::copy_n(units, count, copy);
    return copy;
}

tNtStatus complete(tIrp* irp, tNtStatus status) noexcept
{
    irp->ioStatus.status = status;
    completeRequest(irp);
    return status;
}

}  // namespace

tPkgChildDevice::tPkgChildDevice(tPkgChildList* list, tDeviceObject* device, std::span<const tPkgText> hardwareIds,
    tPkgText description, u64 key, u32 unique, u32 busNumber, u32 slot, const tGuid& busType,
    iPkgChildIoCallback* callback, tStatus2& status) noexcept
    : owner_(list),
      callback_(callback),
      device_(device),
      busNumber_(busNumber),
      key_(key),
      unique_(static_cast<u8>(unique)),
      busType_(busType),
      slot_(slot)
{
    link_.owner = this;
    mutex_.initialize();
    removeLock_.initialize(kChildTag);
    copyIdentity(hardwareIds, description, status);
}

tPkgChildDevice::~tPkgChildDevice()
{
    freePool(hardwareIds_);
    freePool(description_);
    hardwareIds_ = nullptr;
    description_ = nullptr;
}

void tPkgChildDevice::copyIdentity(
    std::span<const tPkgText> hardwareIds, tPkgText description, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u64 total = 1;
    for (const tPkgText& id : hardwareIds) {
        if (id.length < 1 || id.length > kMaxIdLength) {
            status.setBareCode(kStatusBadIdentifierText);
            return;
        }
        total += id.length;
    }
    if (hardwareIds.empty() || total > kMaxIdsLength) {
        status.setBareCode(kStatusBadIdentifierText);
        return;
    }
    hardwareIds_ = static_cast<char16_t*>(allocatePool(wrapperPoolType(), total * sizeof(char16_t), kChildTag));
    if (hardwareIds_ == nullptr) {
        setOutOfMemory(status);
        return;
    }
    char16_t* next = hardwareIds_;
    for (const tPkgText& id : hardwareIds) {
        next = std::copy_n(id.text, id.length - 1, next);
        *next++ = 0;
    }
    *next = 0;
    hardwareIdsLength_ = static_cast<u32>(total);
    deviceIdLength_ = hardwareIds.front().length;

    description_ =
        static_cast<char16_t*>(allocatePool(wrapperPoolType(), u64{description.length} * sizeof(char16_t), kChildTag));
    if (description_ == nullptr && description.length != 0) {
        setOutOfMemory(status);
        return;
    }
    std::copy_n(description.text, description.length, description_);
    descriptionLength_ = description.length;
}

void tPkgChildDevice::enter(tPnpState state) noexcept
{
    previousPnpState_ = pnpState_;
    pnpState_ = state;
}

void tPkgChildDevice::signalRemoval() noexcept
{
    tEvent* event = removalEvent_;
    removalEvent_ = nullptr;
    if (event != nullptr) event->set();
}

void tPkgChildDevice::drain() noexcept
{
    if (drained_) return;
    drained_ = true;
    if (ntSuccess(removeLock_.acquire(this))) removeLock_.releaseAndWait(this);
}

void tPkgChildDevice::destroy() noexcept
{
    drain();
    enter(tPnpState::kDeleted);
    tDeviceObject* device = device_;
    this->~tPkgChildDevice();
    deleteDevice(device);
}

tNtStatus tPkgChildDevice::pnp(tIrp* irp) noexcept
{
    tIoStackLocation* stack = currentStackLocation(irp);
    tNtStatus status = irp->ioStatus.status;
    bool deleteAfter = false;
    mutex_.acquire();
    switch (stack->minorFunction) {
    case kPnpStartDevice:
        previousPnpState_ = pnpState_;
        devicePowerState_ = kPowerD0;
        pnpState_ = tPnpState::kStarted;
        status = kNtSuccess;
        break;
    case kPnpQueryRemoveDevice:
        enter(tPnpState::kRemovePending);
        status = kNtSuccess;
        break;
    case kPnpRemoveDevice:
        if (owner_ != nullptr) {
            enter(tPnpState::kNotStarted);
        } else {
            signalRemoval();
            deleteAfter = true;
        }
        status = kNtSuccess;
        break;
    case kPnpCancelRemoveDevice:
        if (pnpState_ == tPnpState::kRemovePending) pnpState_ = previousPnpState_;
        status = kNtSuccess;
        break;
    case kPnpStopDevice:
        enter(tPnpState::kStopped);
        status = kNtSuccess;
        break;
    case kPnpQueryStopDevice:
        enter(tPnpState::kStopPending);
        status = kNtSuccess;
        break;
    case kPnpCancelStopDevice:
        if (pnpState_ == tPnpState::kStopPending) pnpState_ = previousPnpState_;
        status = kNtSuccess;
        break;
    case kPnpQueryDeviceRelations: status = queryRelations(irp); break;
    case kPnpQueryCapabilities: status = queryCapabilities(stack->parameters.capabilities.capabilities); break;
    case kPnpQueryResourceRequirements: status = kNtSuccess; break;
    case kPnpQueryDeviceText: status = queryText(irp); break;
    case kPnpQueryId: status = queryId(irp); break;
    case kPnpQueryBusInformation: status = queryBusInformation(irp); break;
    case kPnpDeviceUsageNotification: status = kNtUnsuccessful; break;
    case kPnpSurpriseRemoval:
        if (removalEvent_ != nullptr) {
            drain();
            signalRemoval();
        }
        enter(tPnpState::kSurpriseRemoved);
        status = kNtSuccess;
        break;
    default: break;
    }
    mutex_.release();
    complete(irp, status);
    // Freed only now: after its mutex is released and its last IRP completed.
    if (deleteAfter) destroy();
    return status;
}

tNtStatus tPkgChildDevice::queryRelations(tIrp* irp) noexcept
{
    if (currentStackLocation(irp)->parameters.queryRelations.type != tRelationType::kTargetDevice)
        return irp->ioStatus.status;
    auto* relations = static_cast<tDeviceRelations*>(allocatePool(tPoolType::kPaged, relationsSize(1), kChildTag));
    if (relations == nullptr) return kNtInsufficientResources;
    referenceObject(device_);
    relations->count = 1;
    relations->objects[0] = device_;
    irp->ioStatus.information = informationOf(relations);
    return kNtSuccess;
}

tNtStatus tPkgChildDevice::queryCapabilities(tDeviceCapabilities* capabilities) noexcept
{
    if (capabilities == nullptr || capabilities->version != 1 || capabilities->size < sizeof(tDeviceCapabilities))
        return kNtUnsuccessful;
    capabilities->flags &= ~kClearedCapabilities;
    capabilities->flags |= nCapability::kRemovable | nCapability::kSurpriseRemovalOk;
    capabilities->flags =
        unique_ != 0 ? capabilities->flags | nCapability::kUniqueId : capabilities->flags & ~nCapability::kUniqueId;
    capabilities->address = slot_;
    capabilities->uiNumber = slot_;
    // An unlinked child has no parent stack to ask.
    if (owner_ == nullptr) return kNtUnsuccessful;

    tDeviceCapabilities parent{};
    parent.size = sizeof parent;
    parent.version = 1;
    parent.address = 0xFFFFFFFF;
    parent.uiNumber = 0xFFFFFFFF;
    tEvent event;
    event.initialize(false);
    tIoStatus result{};
    tIrp* query = buildSynchronousRequest(kIrpPnp, &event, &result);
    if (query == nullptr) return kNtInsufficientResources;
    query->stack.minorFunction = kPnpQueryCapabilities;
    query->ioStatus.status = kNtNotSupported;
    query->stack.parameters.capabilities.capabilities = &parent;
    tDeviceObject* top = getAttachedDeviceReference(owner_->lowerDevice());
    tNtStatus status = callDriverAndWait(top, query, event, result);
    dereferenceObject(top);
    if (!ntSuccess(status)) return status;
    capabilities->deviceState = parent.deviceState;
    capabilities->systemWake = 0;
    capabilities->deviceWake = 0;
    capabilities->d1Latency = 0;
    capabilities->d2Latency = 0;
    capabilities->d3Latency = 0;
    return kNtSuccess;
}

tNtStatus tPkgChildDevice::queryId(tIrp* irp) noexcept
{
    char16_t* answer = nullptr;
    switch (currentStackLocation(irp)->parameters.queryId.type) {
    case tIdType::kDeviceId: answer = answerCopy(hardwareIds_, deviceIdLength_); break;
    case tIdType::kHardwareIds: answer = answerCopy(hardwareIds_, hardwareIdsLength_); break;
    case tIdType::kCompatibleIds: irp->ioStatus.information = 0; return kNtNotSupported;
    case tIdType::kInstanceId: {
        bool narrow = key_ <= 0xFFFFFFFF;
        u64 units = narrow ? 9 : 17;
        answer = static_cast<char16_t*>(allocatePool(tPoolType::kPaged, units * sizeof(char16_t), kChildTag));
        if (answer != nullptr) formatWide(answer, units, narrow ? u"%08I64x" : u"%016I64x", key_);
        break;
    }
    default: return irp->ioStatus.status;
    }
    if (answer == nullptr) return kNtInsufficientResources;
    irp->ioStatus.information = informationOf(answer);
    return kNtSuccess;
}

tNtStatus tPkgChildDevice::queryText(tIrp* irp) noexcept
{
    char16_t* answer = nullptr;
    switch (currentStackLocation(irp)->parameters.queryText.type) {
    case tTextType::kDescription:
        if (irp->ioStatus.information != 0) return irp->ioStatus.status;
        answer = answerCopy(description_, descriptionLength_);
        if (answer == nullptr) return kNtInsufficientResources;
        break;
    case tTextType::kLocation:
        // The buffer is only as long as the format, so the text is cut at 8 characters.
        answer = static_cast<char16_t*>(allocatePool(tPoolType::kPaged, kLocationUnits * sizeof(char16_t), kChildTag));
        if (answer == nullptr) return irp->ioStatus.status;
        formatWide(answer, kLocationUnits, kLocationFormat, slot_);
        break;
    default: return irp->ioStatus.status;
    }
    irp->ioStatus.information = informationOf(answer);
    return kNtSuccess;
}

tNtStatus tPkgChildDevice::queryBusInformation(tIrp* irp) noexcept
{
    auto* bus =
        static_cast<tPnpBusInformation*>(allocatePool(tPoolType::kPaged, sizeof(tPnpBusInformation), kChildTag));
    if (bus == nullptr) return kNtInsufficientResources;
    *bus = tPnpBusInformation{busType_, kPnpBus, busNumber_};
    irp->ioStatus.information = informationOf(bus);
    return kNtSuccess;
}

tNtStatus tPkgChildDevice::power(tIrp* irp) noexcept
{
    tIoStackLocation* stack = currentStackLocation(irp);
    tNtStatus status = irp->ioStatus.status;
    mutex_.acquire();
    if (stack->minorFunction == kPowerSetPower) {
        status = kNtSuccess;
        if (stack->parameters.power.type == tPowerType::kSystem) {
            systemPowerState_ = stack->parameters.power.state;
        } else {
            u32 state = stack->parameters.power.state;
            setPowerState(device_, state);
            devicePowerState_ = state;
            // Only waits for the running device controls: the child works again at D0. A waiting
            // removeChild goes on waiting, since the child still takes device controls, which
            // reach its creator's callback.
            if (state != kPowerD0 && ntSuccess(removeLock_.acquire(this))) removeLock_.releaseAndWaitForHolders(this);
        }
    } else if (stack->minorFunction == kPowerQueryPower) {
        status = kNtSuccess;
    }
    mutex_.release();
    return complete(irp, status);
}

tNtStatus tPkgChildDevice::deviceControl(tIrp* irp) noexcept
{
    tNtStatus locked = removeLock_.acquire(irp);
    if (!ntSuccess(locked)) return complete(irp, locked);
    tIoStackLocation* stack = currentStackLocation(irp);
    auto& control = stack->parameters.deviceControl;
    void* input = methodOf(control.controlCode) == kMethodNeither ? control.type3InputBuffer : irp->systemBuffer;
    u64 returned = 0;
    i32 result = 0;
    callback_->deviceControl(
        control.controlCode, input, control.inputLength, irp->userBuffer, control.outputLength, returned, result);
    removeLock_.release(irp);
    irp->ioStatus.information = returned;
    return complete(irp, result < 0 ? kNtUnsuccessful : kNtSuccess);
}

}  // namespace nQVKOR100
