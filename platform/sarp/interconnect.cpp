/*
 * Keeps an in-memory model of trigger buses, routes and chassis buses behind the interconnect
 * manager interface. One manager instance holds it all under a single lock, and both the interface
 * and the nTest controls work on that instance. A route is requested, committed, undone and
 * returned; a chassis bus is found, given attributes and released. Tests set up buses, arm
 * one-shot failures or a hook, and read back what is left. Endpoints are counted apart, in an
 * atomic.
 */
#include "platform/sarp/interconnect.h"
#include "platform/sarp/interconnectControl.h"

#include <atomic>
#include <map>
#include <mutex>

namespace nQVSARP100 {

namespace {
std::atomic<u64> gLiveEndpoints{0};
}  // namespace

tInterconnectBusEndpoint* tInterconnectBusEndpointFactory::createByDevicePointer(nQVVEK100::iDevice* device,
    nQVTESK100::tStatus2& status, const nQVULM100::tGUID& guid, const nQVVEK100::tNString&, const nQVVEK100::tNString&,
    const nQVVEK100::tNString&) noexcept
{
    if (status.isFatal()) return nullptr;
    if (device == nullptr) {
        status.setCode(kStatusNoDevice, "qvsarpk", __FILE__, __LINE__);
        return nullptr;
    }
    auto* endpoint = new tInterconnectBusEndpoint(device, guid);
    if (endpoint == nullptr) {
        status.setBareCode(-50352);
        return nullptr;
    }
    // Counted only once the endpoint exists, and taken back in destroy; an endpoint deleted in
    // another way would stay in the count.
    ++gLiveEndpoints;
    return endpoint;
}

void tInterconnectBusEndpointFactory::destroy(tInterconnectBusEndpoint* endpoint) noexcept
{
    if (endpoint == nullptr) return;
    --gLiveEndpoints;
    delete endpoint;
}

}  // namespace nQVSARP100

namespace nQVSARP_1_4 {
namespace {

constexpr u32 kLines = 8;
constexpr const char* kDefaultBus = "dflt";

class tManager final : public iDeviceInterconnectManager {
public:
    void getBusName(const nQVSARP100::tInterconnectBusEndpoint& endpoint, u32, u32, u32, nQVVEK100::tNString& name,
        nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        std::lock_guard guard(lock_);
        auto found = buses_.find(endpoint.device()->getDeviceID());
        std::string bus = found == buses_.end() ? kDefaultBus : found->second;
        if (!name.assign(bus)) status.setBareCode(-50352);
    }

    tRouteHandle requestRoute(std::string_view bus, u32 line, const nQVSARP100::iIntent& intent,
        nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return 0;
        std::lock_guard guard(lock_);
        // An armed refusal is used up by this request and outranks the checks below. A request
        // that comes with a fatal status has already returned and leaves it armed.
        i32 code = refusal_;
        refusal_ = 0;
        if (code == 0 && line >= kLines) code = nQVSARP100::kStatusLineUnknown;
        if (code == 0 && intent.kind() == nQVSARP100::iIntent::tKind::kWriter)
            for (const auto& [handle, route] : routes_)
                if (route.bus == bus && route.line == line && route.kind == intent.kind())
                    code = nQVSARP100::kStatusLineDriven;
        if (code != 0) {
            status.setCode(code, "qvsarpk", __FILE__, __LINE__);
            return 0;
        }
        tRouteHandle handle = ++lastHandle_;
        routes_[handle] = nTest::tRoute{std::string(bus), line, intent.kind(), false};
        return handle;
    }

    void commitRoute(tRouteHandle route, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        std::lock_guard guard(lock_);
        auto found = routes_.find(route);
        if (found != routes_.end()) found->second.committed = true;
    }

    void undoRoute(tRouteHandle route, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        std::lock_guard guard(lock_);
        auto found = routes_.find(route);
        // The route stays in the table and its line stays taken until returnRoute. An unknown
        // handle is ignored.
        if (found != routes_.end()) found->second.committed = false;
    }

    // Takes no status, so a holder can give the line back while it handles an error. Erasing an
    // unknown handle does nothing.
    void returnRoute(tRouteHandle route) noexcept override
    {
        std::lock_guard guard(lock_);
        routes_.erase(route);
    }

    tBusHandle findBus(std::string_view name, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return 0;
        std::lock_guard guard(lock_);
        if (chassisBuses_.find(std::string(name)) == chassisBuses_.end()) {
            status.setCode(nQVSARP100::kStatusBusUnknown, "qvsarpk", __FILE__, __LINE__);
            return 0;
        }
        // Each call makes a new handle, even for a name found before, so each one needs its own
        // releaseBus.
        tBusHandle handle = ++lastHandle_;
        busHandles_[handle] = std::string(name);
        return handle;
    }

    void setBusAttribute(
        tBusHandle bus, u32 attribute, const tBusAttributeValue& value, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        // Runs before the lock is taken, and the handle is looked up only afterwards, so a bus
        // that the hook releases is reported as unknown.
        runAttributeHook();
        std::lock_guard guard(lock_);
        i32 code = attributeRefusal_;
        attributeRefusal_ = 0;
        auto found = busHandles_.find(bus);
        if (code == 0 && found == busHandles_.end()) code = nQVSARP100::kStatusBusUnknown;
        if (code != 0) {
            status.setCode(code, "qvsarpk", __FILE__, __LINE__);
            return;
        }
        // Recorded under the bus name, not the handle, so the attributes outlive releaseBus and
        // add up across handles of the same bus.
        chassisBuses_[found->second].push_back({attribute, value.words[0]});
    }

    // Ignores the status, so the handle is released even when an error is held.
    void releaseBus(tBusHandle bus, nQVTESK100::tStatus2&) noexcept override
    {
        std::lock_guard guard(lock_);
        busHandles_.erase(bus);
    }

    void addChassisBus(const std::string& name)
    {
        std::lock_guard guard(lock_);
        chassisBuses_[name];
    }
    std::vector<nTest::tAttributeSet> attributes(const std::string& name)
    {
        std::lock_guard guard(lock_);
        auto found = chassisBuses_.find(name);
        return found == chassisBuses_.end() ? std::vector<nTest::tAttributeSet>{} : found->second;
    }
    void refuseAttribute(i32 code)
    {
        std::lock_guard guard(lock_);
        attributeRefusal_ = code;
    }
    void setAttributeHook(std::function<void()> hook)
    {
        std::lock_guard guard(lock_);
        attributeHook_ = std::move(hook);
    }
    // Outside the library's lock, so that the hook may call in again from another thread.
    void runAttributeHook()
    {
        std::function<void()> hook;
        {
            std::lock_guard guard(lock_);
            // Taken out under the lock, so only one call can get it. The explicit null is needed
            // because a moved-from std::function has an unspecified value.
            hook = std::move(attributeHook_);
            attributeHook_ = nullptr;
        }
        if (hook) hook();
    }
    u64 liveHandles()
    {
        std::lock_guard guard(lock_);
        return busHandles_.size();
    }

    std::vector<nTest::tRoute> live()
    {
        std::lock_guard guard(lock_);
        std::vector<nTest::tRoute> out;
        for (const auto& [handle, route] : routes_) out.push_back(route);
        return out;
    }
    void setBus(u32 device, const std::string& bus)
    {
        std::lock_guard guard(lock_);
        buses_[device] = bus;
    }
    void refuse(i32 code)
    {
        std::lock_guard guard(lock_);
        refusal_ = code;
    }
    // lastHandle_ is kept, so a handle from before the reset cannot match a route or bus made
    // later.
    void reset()
    {
        std::lock_guard guard(lock_);
        buses_.clear();
        routes_.clear();
        refusal_ = 0;
        chassisBuses_.clear();
        busHandles_.clear();
        attributeRefusal_ = 0;
        attributeHook_ = nullptr;
    }

private:
    // Guards the members below. It is not recursive, so no method may call another locking one
    // while holding it.
    std::mutex lock_;
    std::map<u32, std::string> buses_;
    // Ordered by handle, and handles only grow, so iteration follows the order of granting.
    std::map<tRouteHandle, nTest::tRoute> routes_;
    // Shared by routes and chassis buses and incremented before use, so handles start at 1 and a
    // route never has the number of a bus.
    tRouteHandle lastHandle_ = 0;
    i32 refusal_ = 0;
    std::map<std::string, std::vector<nTest::tAttributeSet>> chassisBuses_;
    std::map<tBusHandle, std::string> busHandles_;
    i32 attributeRefusal_ = 0;
    std::function<void()> attributeHook_;
};

tManager& manager()
{
    static tManager instance;
    return instance;
}

}  // namespace

iDeviceInterconnectManager& iDeviceInterconnectManager::getInstance() noexcept { return manager(); }

namespace nTest {

std::vector<tRoute> liveRoutes() { return manager().live(); }
u64 liveEndpoints() noexcept { return nQVSARP100::gLiveEndpoints; }
void setTriggerBus(u32 deviceID, const std::string& bus) { manager().setBus(deviceID, bus); }
void refuseNextRoute(i32 code) noexcept { manager().refuse(code); }
void resetInterconnect() { manager().reset(); }
void addChassisBus(const std::string& name) { manager().addChassisBus(name); }
std::vector<tAttributeSet> busAttributes(const std::string& name) { return manager().attributes(name); }
void refuseNextBusAttribute(i32 code) noexcept { manager().refuseAttribute(code); }
u64 liveBusHandles() noexcept { return manager().liveHandles(); }
void beforeNextBusAttribute(std::function<void()> hook) { manager().setAttributeHook(std::move(hook)); }

}  // namespace nTest
}  // namespace nQVSARP_1_4
