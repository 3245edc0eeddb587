/*
 * Publishes a controller module's four resources in the resource pool and moves them between two
 * states: published with the hardware held, or committed with the hardware given back and a
 * placeholder in the pool. Creation runs from device to bus to primitives to resources to pool,
 * and release runs only after the pool has let go of every resource. The flags in published_
 * record what the pool holds and decide whether anything may be deleted. The two leaf drivers
 * supply the hardware steps and the primitives; the base class keeps the order.
 */
#include "switchDriver/controller/tControllerModuleDrivers.h"

#include "switchDriver/controlCodes.h"

namespace nQVKOR100 {
namespace {

// The controller modules' meaning of three driver controls.
constexpr u32 kCommit = kControlDeploy;
constexpr u32 kRebuild = kControlUnserved;
constexpr u32 kUncommit = kControlRecreatePrimitives;

// The order must match resources(): one index selects the name, the resource and its flag in
// published_.
constexpr std::array<const char*, tControllerModuleDriver::kResources> kNames = {nQVWEX100::kImmedDigPrimName,
    nQVWEX100::kHWTimingControllerName, nQVWEX100::kSWTimingControllerName, nQVWEX100::kVOLXCommRoutingPrimName};
// The placeholder's name and number.
constexpr const char* kPlaceholderName = "";
constexpr u32 kPlaceholderNumber = 1;

// Takes the pointer by reference so that the member itself becomes null; holdsAnything and the
// checks of digital_ depend on that.
template <class T> void deleteAndClear(T*& object) noexcept
{
    delete object;
    object = nullptr;
}

}  // namespace

void tControllerModuleDriver::initialize(const tGUID& driverGUID, u32 deviceID, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (deviceID == 0 || deviceID == nQVVEK100::kNoDeviceID) {
        setError(status, kStatusInvalidArgument, site_);
        return;
    }
    // Both values are kept even when the steps below fail, so a later rebuild can try again with
    // them.
    driverGUID_ = driverGUID;
    deviceID_ = deviceID;
    pool_ = nQVFENRA100::tResourcePool::instance(status);
    committed_ = 0;
    createResources(status);
    registerResources(status);
}

void tControllerModuleDriver::control(
    u32 code, nQVFENRA100::iControlParameterBlock*, nQVFENRA100::iControlParameterBlock*, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    switch (code) {
    case kCommit: commitResources(status); break;
    case kRebuild:
        if (committed_ != 0) {
            setError(status, kStatusReloadWhileDeployed, site_);
            return;
        }
        // If a removal fails, the three calls after it change nothing. Should the third resource
        // refuse, published_ is {0, 0, 1, 1}: releaseResources keeps the whole set, and the create
        // and register steps return on the fatal status. The next rebuild resumes with the third
        // resource.
        unregisterResources(status);
        releaseResources();
        createResources(status);
        registerResources(status);
        break;
    case kUncommit:
        // Undoing a commit that never took place is accepted without an error.
        if (committed_ == 0) return;
        removePlaceholderResource(status);
        createResources(status);
        registerResources(status);
        // A placeholder that the pool still holds keeps the driver committed.
        if (placeholder_ == nullptr) committed_ = 0;
        break;
    default: break;  // accepted, and nothing to do
    }
}

// Must run from the leaf's destructor: releaseResources calls the virtual closeHardware, whose
// override is gone once the base destructor runs.
void tControllerModuleDriver::shutDown() noexcept
{
    tStatus2 own;
    if (committed_ == 0) {
        unregisterResources(own);
        releaseResources();
    } else {
        removePlaceholderResource(own);
    }
}

// Guards createResources against overwriting the pointers of a set that was kept because its
// removal failed.
bool tControllerModuleDriver::holdsAnything() const noexcept
{
    return device_ != nullptr || bus_ != nullptr || digital_ != nullptr || hardwareTiming_ != nullptr ||
        softwareTiming_ != nullptr || routing_ != nullptr;
}

bool tControllerModuleDriver::anyPublished() const noexcept
{
    return std::ranges::any_of(published_, [](u32 published) { return published != 0; });
}

// Adding and removing must build the same identifier. The number tells the leaves apart: 2 for the
// K62, 1 for the K73.
nQVFENRA100::tGeneralIdentifier tControllerModuleDriver::identifierOf(u32 resource) const noexcept
{
    return nQVFENRA100::tGeneralIdentifier(driverGUID_, kNames[resource], resourceNumber_);
}

bool tControllerModuleDriver::acquireBus(tStatus2& status) noexcept
{
    bus_ = device_->acquireBus(status);
    return bus_ != nullptr;
}

void tControllerModuleDriver::releaseBus() noexcept
{
    if (bus_ != nullptr && device_ != nullptr) device_->releaseBus(bus_);
    bus_ = nullptr;
}

void tControllerModuleDriver::createResources(tStatus2& status) noexcept
{
    if (status.isFatal() || holdsAnything()) return;
    nQVVEK100::iDeviceTree* tree = nQVVEK100::iDeviceTree::findDeviceTree();
    if (tree == nullptr) {
        setError(status, kStatusInvalidArgument, site_);
        return;
    }
    device_ = tree->getDevice(deviceID_, status);
    if (device_ != nullptr) openHardware(status);
    if (status.isNotFatal()) primitives_ = makePrimitives(status);
    // makePrimitives turns a missing primitive into a fatal status, so the dereference below never
    // meets a null.
    if (status.isNotFatal()) {
        digital_ = new nQVWEX110::tImmedDigResource(*primitives_.immediate);
        hardwareTiming_ = new tHWTimingPool(primitives_.hardwareTiming);
        softwareTiming_ = new tSWTimingPool(primitives_.softwareTiming);
        routing_ = new tRoutingPool(primitives_.routing);
        if (std::ranges::any_of(resources(), [](nQVFENRA100::iResource* r) { return r == nullptr; }))
            setOutOfMemory(status);
    }
    // A half-made set is given back at once; nothing of it is in the pool yet.
    if (status.isFatal()) releaseResources();
}

void tControllerModuleDriver::registerResources(tStatus2& status) noexcept
{
    // digital_ stands for the whole set, since createResources leaves either all four resources or
    // none.
    if (status.isFatal() || pool_ == nullptr || digital_ == nullptr) return;
    std::array<nQVFENRA100::iResource*, kResources> all = resources();
    for (u32 resource = 0; resource < kResources && status.isNotFatal(); ++resource) {
        if (published_[resource] != 0) continue;
        pool_->addResource(identifierOf(resource), all[resource], status);
        if (status.isNotFatal()) published_[resource] = 1;
    }
    // A refused addition takes back the ones before it, and with them the hardware.
    if (status.isFatal()) {
        // unregisterResources returns at once on a fatal status, so it runs here on a status of
        // its own. If the third addition is refused, published_ is {1, 1, 0, 0} and the first two
        // are removed.
        runAlways(status, [&](tStatus2& own) { unregisterResources(own); });
        releaseResources();
    }
}

void tControllerModuleDriver::unregisterResources(tStatus2& status) noexcept
{
    if (status.isFatal() || pool_ == nullptr || digital_ == nullptr) return;
    for (u32 resource = 0; resource < kResources && status.isNotFatal(); ++resource) {
        // Only what this driver added: an entry it was refused may be another's.
        if (published_[resource] == 0) continue;
        pool_->removeResource(identifierOf(resource), status);
        if (status.isNotFatal()) published_[resource] = 0;
    }
}

void tControllerModuleDriver::releaseResources() noexcept
{
    if (anyPublished()) return;  // the pool may still hold them
    // Deleting a null does nothing, so this also serves a half-made set, and clearing the struct
    // afterwards keeps a second call from deleting twice.
    delete primitives_.immediate;
    delete primitives_.hardwareTiming;
    delete primitives_.softwareTiming;
    delete primitives_.routing;
    primitives_ = {};
    deleteAndClear(digital_);
    deleteAndClear(hardwareTiming_);
    deleteAndClear(softwareTiming_);
    deleteAndClear(routing_);
    // Comes after the primitives, which use the hardware, and before device_ is cleared, because
    // releaseBus needs the device to give the bus back.
    closeHardware();
    device_ = nullptr;
}

void tControllerModuleDriver::commitResources(tStatus2& status) noexcept
{
    if (status.isFatal() || committed_ != 0) return;
    // Nothing published (an initialize or a rebuild that failed): nothing to commit.
    if (pool_ == nullptr || digital_ == nullptr) {
        setError(status, kStatusInvalidArgument, site_);
        return;
    }
    // Reserving comes first, so that a refusal ends the commit while the resources and the
    // hardware are still untouched.
    pool_->reserveResource(nQVFENRA100::tGUIDIdentifier(driverGUID_), nullptr, status);
    if (status.isFatal()) return;
    unregisterResources(status);
    releaseResources();
    if (status.isFatal()) {
        // Whatever is still published stays so: its reservation, taken for this commit alone, is
        // given back, or no later commit could take it.
        for (nQVFENRA100::iResource* resource : resources())
            if (resource != nullptr) resource->release(nullptr);
        return;
    }
    // Set before the placeholder is added: the hardware is already gone, so even if that step
    // fails, a rebuild must be refused and an uncommit must be able to restore the resources.
    committed_ = 1;
    addPlaceholderResource(status);
}

void tControllerModuleDriver::addPlaceholderResource(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    placeholder_ = new tHWTimingPool();
    if (placeholder_ == nullptr) {
        setOutOfMemory(status);
        return;
    }
    pool_->addResource(
        nQVFENRA100::tGeneralIdentifier(driverGUID_, kPlaceholderName, kPlaceholderNumber), placeholder_, status);
    // Reserved under the driver's GUID alone, as in the commit, but now the placeholder is what
    // the pool holds for it.
    pool_->reserveResource(nQVFENRA100::tGUIDIdentifier(driverGUID_), nullptr, status);
}

void tControllerModuleDriver::removePlaceholderResource(tStatus2& status) noexcept
{
    if (status.isFatal() || placeholder_ == nullptr) return;
    pool_->removeResource(nQVFENRA100::tGUIDIdentifier(driverGUID_), status);
    // A failed removal leaves the pointer set, which is how control knows that the driver is still
    // committed.
    if (status.isNotFatal()) deleteAndClear(placeholder_);
}

// The K62.

void tK62Driver::openHardware(tStatus2& status) noexcept
{
    // A simulated device leaves bus_ null and window_ 0, and closeHardware then has nothing to
    // give back.
    if (device_->getFourCCAttribute(nQVVEK100::kDeviceKindAttribute, status) == nQVVEK100::kSimulatedDeviceFourCC)
        return;
    if (status.isNotFatal() && acquireBus(status)) window_ = bus_->createWindow(0, status);
}

void tK62Driver::closeHardware() noexcept
{
    // The window belongs to the bus, so it goes first; 0 means that none is held.
    if (bus_ != nullptr && window_ != 0) bus_->releaseWindow(window_);
    window_ = 0;
    releaseBus();
}

tControllerModuleDriver::tPrimitives tK62Driver::makePrimitives(tStatus2& status) noexcept
{
    tPrimitives made{new tNullImmedDigPrim(), new tNullHWTimingController(), new tNullSWTimingController(),
        new tNullCommRoutingPrim()};
    if (made.immediate == nullptr || made.hardwareTiming == nullptr || made.softwareTiming == nullptr ||
        made.routing == nullptr)
        setOutOfMemory(status);
    // Returned even when incomplete, so that the caller stores the primitives that were made and
    // releaseResources can delete them.
    return made;
}

// The K73.

void tK73Driver::openHardware(tStatus2& status) noexcept
{
    if (!acquireBus(status)) return;
    // Kept in the member at once, so that closeHardware deletes the chip object if the write below
    // fails.
    chip_ = new tQVK73ChipObject(bus_, status);
    if (chip_ == nullptr) {
        setOutOfMemory(status);
        return;
    }
    chip_->writeForced(chip_->acquisitionControl(), nK73Field::kAcquisitionMode, 3, status);
}

void tK73Driver::closeHardware() noexcept
{
    // The chip object was built on the bus, so it is deleted before the bus is given back.
    delete chip_;
    chip_ = nullptr;
    releaseBus();
}

tControllerModuleDriver::tPrimitives tK73Driver::makePrimitives(tStatus2& status) noexcept
{
    tPrimitives made;
    // All four primitives share the one chip object, which must therefore outlive them.
    made.immediate = new tK73ImmedDigPrim(chip_, driverGUID_, status);
    made.hardwareTiming = new tK73HWTimingController(chip_, driverGUID_, status);
    made.softwareTiming = new tK73SWTimingController(chip_, driverGUID_, status);
    made.routing = new tK73CommRoutingPrim(chip_, driverGUID_, status);
    if (made.immediate == nullptr || made.hardwareTiming == nullptr || made.softwareTiming == nullptr ||
        made.routing == nullptr)
        setOutOfMemory(status);
    return made;
}

}  // namespace nQVKOR100
