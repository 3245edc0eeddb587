/*
 * Carries register, module-id and EEPROM accesses to the chassis model attached under a
 * communicator identifier, and records which devices are registered on its interconnect bus. A
 * proxy's access looks up the chassis, takes that chassis's own lock, calls the model and puts a
 * nonzero code into the status. The chassis map, the registrations and the one-shot registration
 * fault are shared by all proxies and guarded by gLock. A chassis must be attached before a proxy
 * can be initialised for it, and calls that come with a fatal status do nothing.
 */
#include "platform/tolm/communicator.h"
#include "platform/tolm/chassisControl.h"

#include <map>
#include <mutex>
#include <set>

namespace nQVTOLM100 {
namespace {

constexpr i32 kStatusNoCommunicator = -50004;

struct tChassis {
    nTest::iChassisModel* model = nullptr;
    // Recursive, because a thread that holds it through the proxy's lock() takes it again in each
    // access it makes.
    std::recursive_mutex lock;
    // Counts the proxy's lock() calls only; the short holds inside access do not show here.
    u32 depth = 0;
    std::set<u32> registered;  // device ids on the interconnect bus
};

std::mutex gLock;
// Entries are never erased, and a map keeps its elements in place, so a pointer from chassisOf
// stays valid after gLock is released. Taking a chassis away only nulls its model.
std::map<u32, tChassis> gChassis;
// Code for the next registration to fail with; 0 means no fault is waiting.
i32 gRegistrationFault = 0;

void fail(tStatus2& status, i32 code) noexcept { status.setCode(code, "qvtolmk", __FILE__, __LINE__); }

// The chassis of an identifier, or null with -50004.
tChassis* chassisOf(bool initialized, const tCommunicatorIdentifier& identifier, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    std::lock_guard guard(gLock);
    // An uninitialised proxy still carries identifier 0, so the flag keeps it from reaching a
    // chassis that happens to be attached under 0.
    auto found = initialized ? gChassis.find(identifier.value) : gChassis.end();
    if (found == gChassis.end() || found->second.model == nullptr) {
        fail(status, kStatusNoCommunicator);
        return nullptr;
    }
    return &found->second;
}

// Runs one access on the chassis model under the communicator's lock and takes its code.
template <class F>
void access(bool initialized, const tCommunicatorIdentifier& identifier, tStatus2& status, F&& work) noexcept
{
    tChassis* chassis = chassisOf(initialized, identifier, status);
    if (chassis == nullptr) return;
    // gLock is already released here, so a slow access on one chassis does not hold up lookups of
    // the others.
    std::lock_guard guard(chassis->lock);
    i32 code = work(*chassis->model);
    if (code != 0) fail(status, code);
}

}  // namespace

void tSafeCommunicatorProxy::initialize(const tCommunicatorIdentifier& identifier, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The lookup comes first, so a failed call leaves the proxy with the identifier and state it
    // had before.
    if (chassisOf(true, identifier, status) == nullptr) return;
    identifier_ = identifier;
    initialized_ = true;
}

void tSafeCommunicatorProxy::lock(tStatus2& status) noexcept
{
    tChassis* chassis = chassisOf(initialized_, identifier_, status);
    if (chassis == nullptr) return;
    chassis->lock.lock();
    // Counted after the lock is obtained, so a thread still waiting for it is not included.
    ++chassis->depth;
}

void tSafeCommunicatorProxy::unlock(tStatus2& status) noexcept
{
    tChassis* chassis = chassisOf(initialized_, identifier_, status);
    // A depth of 0 means there is no lock() to undo; releasing a mutex that is not held would be
    // undefined behaviour.
    if (chassis == nullptr || chassis->depth == 0) return;
    // Lowered before the release, while the chassis lock still covers the count.
    --chassis->depth;
    chassis->lock.unlock();
}

u32 tSafeCommunicatorProxy::readRegister(const tAddress& address, tStatus2& status) noexcept
{
    u32 value = 0;
    access(initialized_, identifier_, status, [&](nTest::iChassisModel& m) { return m.readRegister(address, value); });
    // A fatal status gives 0, whatever the model may have stored in value before it signalled the
    // fault.
    return status.isFatal() ? 0 : value;
}

void tSafeCommunicatorProxy::writeRegister(const tAddress& address, u32 value, tStatus2& status) noexcept
{
    access(initialized_, identifier_, status, [&](nTest::iChassisModel& m) { return m.writeRegister(address, value); });
}

u32 tSafeCommunicatorProxy::readModuleID(const tAddress& address, tStatus2& status) noexcept
{
    u32 id = 0;
    access(initialized_, identifier_, status, [&](nTest::iChassisModel& m) { return m.readModuleID(address, id); });
    return status.isFatal() ? 0 : id;
}

void tSafeCommunicatorProxy::readEEPROM(
    const tAddress& address, u32 offset, u32 count, u8* bytes, tStatus2& status) noexcept
{
    access(initialized_, identifier_, status, [&](nTest::iChassisModel& m) {
        // The whole run happens under one hold of the chassis lock and stops at the first fault.
        // With offset 4 and count 3, a fault at offset 5 means offset 6 is never asked for, while
        // bytes[0] keeps what was read from offset 4.
        for (u32 i = 0; i < count; ++i)
            if (i32 code = m.readEEPROM(address, offset + i, bytes[i]); code != 0) return code;
        return 0;
    });
}

void tSafeCommunicatorProxy::writeEEPROM(
    const tAddress& address, u32 offset, u32 count, const u8* bytes, tStatus2& status) noexcept
{
    access(initialized_, identifier_, status, [&](nTest::iChassisModel& m) {
        // Stops at the first fault as the read does, and does not undo the bytes already handed to
        // the model.
        for (u32 i = 0; i < count; ++i)
            if (i32 code = m.writeEEPROM(address, offset + i, bytes[i]); code != 0) return code;
        return 0;
    });
}

void tSafeCommunicatorProxy::flushBus(tStatus2& status) noexcept
{
    access(initialized_, identifier_, status, [&](nTest::iChassisModel& m) {
        m.flushBus();
        return 0;
    });
}

tCommunicatorIdentifier tHWDriver::getCommunicatorIdentifierFromParent(
    nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    if (status.isFatal()) return {};
    // A null device and a device without a parent end the same way, with -50004.
    nQVVEK100::iDevice* parent = device == nullptr ? nullptr : device->getParent();
    if (parent == nullptr) {
        fail(status, kStatusNoCommunicator);
        return {};
    }
    return {parent->getU32Attribute(kCommunicatorAttribute, status)};
}

u32 tModuleDriver::getChassisAddress(nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (device == nullptr) {
        fail(status, kStatusNoCommunicator);
        return 0;
    }
    return device->getU32Attribute(kChassisAddressAttribute, status);
}

u32 tModuleDriver::getSlot(nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (device == nullptr) {
        fail(status, kStatusNoCommunicator);
        return 0;
    }
    return device->getU32Attribute(kSlotAttribute, status);
}

// Registers or unregisters the device on the interconnect bus of its communicator's chassis.
static void changeRegistration(
    const tCommunicatorIdentifier& identifier, nQVVEK100::iDevice* device, bool on, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    std::lock_guard guard(gLock);
    auto found = gChassis.find(identifier.value);
    i32 code = 0;
    // The swap takes the waiting fault and resets it to 0 in one step, so it hits one registration
    // only. It comes before the checks below, so the fault is used up, and its code wins, even
    // when the device or chassis is absent. Unregistering leaves it waiting.
    if (on) std::swap(code, gRegistrationFault);
    if (code == 0 && (device == nullptr || found == gChassis.end() || found->second.model == nullptr))
        code = kStatusNoCommunicator;
    // Code 0 here proves that the device, the map entry and its model all exist, which the block
    // relies on.
    if (code == 0) {
        std::set<u32>& registered = found->second.registered;
        u32 id = device->getDeviceID();
        // The set is keyed by device id, so a second device object with the same id counts as
        // already registered.
        if (on && !registered.insert(id).second) code = kStatusAlreadyRegistered;
        if (!on && registered.erase(id) == 0) code = kStatusNotRegistered;
    }
    if (code != 0) fail(status, code);
}

void tModuleDriver::registerWithInterconnectBus(
    const tCommunicatorIdentifier& identifier, nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    changeRegistration(identifier, device, true, status);
}

void tModuleDriver::unregisterWithInterconnectBus(
    const tCommunicatorIdentifier& identifier, nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    changeRegistration(identifier, device, false, status);
}

namespace nTest {

u32 interconnectRegistrations(u32 identifier) noexcept
{
    std::lock_guard guard(gLock);
    auto found = gChassis.find(identifier);
    return found == gChassis.end() ? 0 : static_cast<u32>(found->second.registered.size());
}

void failNextRegistration(i32 code) noexcept
{
    std::lock_guard guard(gLock);
    gRegistrationFault = code;
}

void attachChassis(u32 identifier, iChassisModel* model) noexcept
{
    std::lock_guard guard(gLock);
    gChassis[identifier].model = model;
    // Attaching, replacing or removing a model starts the bus with no registrations; the lock and
    // its depth carry over.
    gChassis[identifier].registered.clear();
}

u32 communicatorLockDepth(u32 identifier) noexcept
{
    std::lock_guard guard(gLock);
    auto found = gChassis.find(identifier);
    return found == gChassis.end() ? 0 : found->second.depth;
}

}  // namespace nTest
}  // namespace nQVTOLM100
