// Test controls of the device-interconnect library. Never included by the driver.
#pragma once

#include "platform/sarp/interconnect.h"

#include <functional>
#include <string>
#include <vector>

namespace nQVSARP_1_4::nTest {

struct tRoute {
    std::string bus;
    u32 line;
    nQVSARP100::iIntent::tKind kind;
    bool committed;
};

// The routes granted and not yet returned, in the order they were granted.
std::vector<tRoute> liveRoutes();
// Endpoints made and not yet destroyed.
u64 liveEndpoints() noexcept;
// The trigger bus of a device id; a device without one is on the default bus "dflt".
void setTriggerBus(u32 deviceID, const std::string& bus);
// The next route request fails with the code (0 takes it back).
void refuseNextRoute(i32 code) noexcept;
// A chassis interconnect bus of the name, and the attributes set on it so far, in order (the
// attribute number, and the first word of its value record).
void addChassisBus(const std::string& name);
struct tAttributeSet {
    u32 attribute;
    u32 firstWord;
    friend bool operator==(const tAttributeSet&, const tAttributeSet&) = default;
};
std::vector<tAttributeSet> busAttributes(const std::string& name);
// The next attribute set on any chassis bus fails with the code (0 takes it back).
void refuseNextBusAttribute(i32 code) noexcept;
// The hook runs once, on the caller's thread, when the next attribute is about to be set on a
// chassis bus (before a refusal is looked at).
void beforeNextBusAttribute(std::function<void()> hook);
// Chassis-bus handles found and not yet released.
u64 liveBusHandles() noexcept;
// Forgets every bus, route and refusal.
void resetInterconnect();

}  // namespace nQVSARP_1_4::nTest
