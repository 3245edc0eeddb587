/*
 * Keeps the process's table from class name to registration record and creates or destroys objects
 * through it. A record enters the table in its constructor and leaves in its destructor; forName
 * turns a name into a handle, and the handle calls the record's functions. The table's lock covers
 * lookups and changes but not the create and destroy calls. A handle is a bare pointer, so it must
 * not be used after its record is destroyed.
 */
#include "platform/ulm/tObject.h"
#include "platform/ulm/brokerControl.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace nQVULM100 {
namespace {

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}
std::map<std::string, const tClassImplementation*>& registry()
{
    // Built on first use, so records made by static initialisers find the table ready whatever
    // order those run in.
    static std::map<std::string, const tClassImplementation*> byName;
    return byName;
}

}  // namespace

tClassImplementation::tClassImplementation(
    const char* name, tCreateFunction createFunction, tDestroyFunction destroyFunction, tClassID id) noexcept
    : name_(name), create_(createFunction), destroy_(destroyFunction), classID_(id)
{
    std::lock_guard guard(registryLock());
    // emplace keeps the first record when a name is registered twice; the second is not reachable
    // by name.
    registry().emplace(name_, this);
}

tClassImplementation::~tClassImplementation()
{
    std::lock_guard guard(registryLock());
    auto found = registry().find(name_);
    // The identity test stops a duplicate that never got in from removing the record that holds
    // the name.
    if (found != registry().end() && found->second == this) registry().erase(found);
}

tClass tClass::forName(const char* name, i32& status) noexcept
{
    if (status < 0) return {};
    std::lock_guard guard(registryLock());
    auto found = registry().find(name);
    if (found == registry().end()) {
        setBrokerCode(status, kStatusClassNotFound);
        return {};
    }
    return tClass(found->second);
}

tObject* tClass::newInstance(i32& status) const noexcept
{
    if (status < 0) return nullptr;
    if (implementation_ == nullptr) {
        setBrokerCode(status, kStatusClassNotFound);
        return nullptr;
    }
    return implementation_->create()(status);
}

void tClass::deleteInstance(tObject* object, i32& status) const noexcept
{
    if (implementation_ == nullptr) {
        setBrokerCode(status, kStatusClassNotFound);
        return;
    }
    implementation_->destroy()(object, status);
}

const char* tClass::getName() const noexcept { return implementation_ == nullptr ? "" : implementation_->name(); }

tClassID tClass::getClassID() const noexcept
{
    return implementation_ == nullptr ? nullptr : implementation_->classID();
}

tClass tObject::getClass(i32& status) noexcept
{
    (void)status;
    return class_;
}

tObject* createAbstractInstance(i32& status) noexcept
{
    setBrokerCode(status, kStatusAbstractClass);
    return nullptr;
}

void destroyAbstractInstance(tObject*, i32& status) noexcept { setBrokerCode(status, kStatusAbstractClass); }

void destroyRegisteredInstance(tObject* object, i32& status) noexcept
{
    // An error already in the status leaves the object alive, so cleanup after a failure needs a
    // fresh status.
    if (status < 0 || object == nullptr) return;
    delete object;
}

namespace nTest {

std::vector<std::string> registeredClassNames()
{
    std::lock_guard guard(registryLock());
    std::vector<std::string> names;
    for (const auto& [name, implementation] : registry()) names.push_back(name);
    return names;
}

}  // namespace nTest
}  // namespace nQVULM100
