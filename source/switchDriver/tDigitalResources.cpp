/*
 * Builds one port and one resource per index and publishes the resource in the pool. Both lists
 * record what was made, which lets remove undo a create that stopped halfway. Objects are deleted
 * in remove only after the pool has dropped its entries.
 */
#include "switchDriver/tDigitalResources.h"

namespace nQVKOR100 {
namespace {

// Appends the object, or deletes it with -50352.
template <class T> bool append(nQVVEK100::tVector<T*>& list, T* object, tStatus2& status) noexcept
{
    if (list.pushBack(object)) return true;
    list.clearFailed();
    delete object;
    setOutOfMemory(status);
    return false;
}

}  // namespace

void tDigitalResources::create(const tGUID& driverGUID, u32 count, iCommand* command, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (count > kMaxPorts) return setError(status, kStatusInvalidArgument);
    nQVFENRA100::tResourcePool* pool = nQVFENRA100::tResourcePool::instance(status);
    nQVFENRA100::tGeneralIdentifier identifier(driverGUID, nQVWEX100::kImmedDigPrimName, 0);
    if (status.isFatal() || pool == nullptr) return;
    for (u32 index = 0; index < count; ++index) {
        auto* port = new tDigitalPort(driverGUID, index, command);
        if (port == nullptr) return setError(status, kStatusInvalidArgument);
        // On failure append has already deleted the port, so returning leaks nothing.
        if (!append(ports_, port, status)) return;
        auto* resource = new nQVWEX110::tImmedDigResource(*port);
        if (resource == nullptr) return setError(status, kStatusInvalidArgument);
        if (!append(resources_, resource, status)) return;
        identifier.setNumber(index);
        pool->addResource(identifier, resource, status);
        // Earlier indexes stay published: an error at index 2 leaves 0 and 1 in the pool until
        // remove is called.
        if (status.isFatal()) return;
    }
}

void tDigitalResources::remove(const tGUID& driverGUID, tStatus2& status) noexcept
{
    if (ports_.empty() && resources_.empty()) return;
    // A status of its own lets the removal run even when the caller's already holds an error.
    tStatus2 own;
    nQVFENRA100::tResourcePool* pool = nQVFENRA100::tResourcePool::instance(own);
    if (pool != nullptr) pool->removeResource(nQVFENRA100::tGUIDIdentifier(driverGUID), own);
    bool released = pool != nullptr && own.isNotFatal();
    status.merge(own);
    if (released) deleteAll();
}

void tDigitalResources::deleteAll() noexcept
{
    // Resources go first, because each was built on a port that must outlive it.
    for (nQVWEX110::tImmedDigResource*& resource : resources_) {
        delete resource;
        resource = nullptr;
    }
    for (tDigitalPort*& port : ports_) {
        delete port;
        port = nullptr;
    }
    resources_.clear();
    ports_.clear();
}

}  // namespace nQVKOR100
