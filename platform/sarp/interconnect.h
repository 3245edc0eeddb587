// The device-interconnect library: endpoints of modules on the chassis interconnect buses, and the
// manager that grants trigger lines of a trigger bus, one line at a time, to a writer (who drives
// the line) or a reader (who listens to it). A line has at most one writer and any number of
// readers. A granted route takes effect when it is committed, and is undone and returned when its
// holder is done with it. Test controls are in interconnectControl.h.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tGUID.h"
#include "platform/vek/deviceTree.h"
#include "platform/vek/memory.h"
#include "platform/vek/tString.h"

namespace nQVSARP100 {

// Codes of the library.
inline constexpr i32 kStatusBusUnknown = -54020;  // no trigger bus of that name
inline constexpr i32 kStatusLineDriven = -54012;  // the line has a writer already
inline constexpr i32 kStatusLineUnknown = -54011;  // the bus has no such line
inline constexpr i32 kStatusNoDevice = -54001;  // an endpoint asked for without a device

// What a route is for.
class iIntent {
public:
    enum class tKind : u32 { kWriter, kReader };
    virtual tKind kind() const noexcept = 0;

protected:
    ~iIntent() = default;
};

class tIntentWriter final : public iIntent {
public:
    tKind kind() const noexcept override { return tKind::kWriter; }
};

class tIntentReader final : public iIntent {
public:
    tKind kind() const noexcept override { return tKind::kReader; }
};

// A module's place on an interconnect bus.
class tInterconnectBusEndpoint : public nQVVEK100::tKernelObject {
public:
    tInterconnectBusEndpoint(nQVVEK100::iDevice* device, const nQVULM100::tGUID& guid) noexcept
        : device_(device), guid_(guid)
    {
    }
    nQVVEK100::iDevice* device() const noexcept { return device_; }
    const nQVULM100::tGUID& guid() const noexcept { return guid_; }

private:
    nQVVEK100::iDevice* device_;
    nQVULM100::tGUID guid_;
};

class tInterconnectBusEndpointFactory {
public:
    // Null, with -54001 for a null device and -50352 when no endpoint can be made.
    static tInterconnectBusEndpoint* createByDevicePointer(nQVVEK100::iDevice* device, nQVTESK100::tStatus2& status,
        const nQVULM100::tGUID& guid, const nQVVEK100::tNString& name, const nQVVEK100::tNString& kind,
        const nQVVEK100::tNString& location) noexcept;
    static void destroy(tInterconnectBusEndpoint* endpoint) noexcept;
};

}  // namespace nQVSARP100

namespace nQVSARP_1_4 {

// A granted route; 0 is none.
using tRouteHandle = u64;
// A chassis interconnect bus found by name; 0 is none.
using tBusHandle = u64;

// The value record of a bus attribute.
struct tBusAttributeValue {
    u32 words[8] = {};
};

class iDeviceInterconnectManager {
public:
    static iDeviceInterconnectManager& getInstance() noexcept;

    // The trigger bus that the endpoint's device sits on, for the bus kind; the default's name when
    // the library knows none (the flag allows it).
    virtual void getBusName(const nQVSARP100::tInterconnectBusEndpoint& endpoint, u32 busKind, u32 defaultKind,
        u32 allowDefault, nQVVEK100::tNString& name, nQVTESK100::tStatus2& status) noexcept = 0;
    // A route of one line of the trigger bus; 0 when it is refused or fails.
    virtual tRouteHandle requestRoute(
        std::string_view bus, u32 line, const nQVSARP100::iIntent& intent, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void commitRoute(tRouteHandle route, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void undoRoute(tRouteHandle route, nQVTESK100::tStatus2& status) noexcept = 0;
    // Gives the line back; the handle is no longer valid.
    virtual void returnRoute(tRouteHandle route) noexcept = 0;

    // The chassis interconnect bus of the name; 0 with -54020 when there is none. The handle is
    // given back with releaseBus.
    virtual tBusHandle findBus(std::string_view name, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setBusAttribute(
        tBusHandle bus, u32 attribute, const tBusAttributeValue& value, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void releaseBus(tBusHandle bus, nQVTESK100::tStatus2& status) noexcept = 0;

protected:
    ~iDeviceInterconnectManager() = default;
};

}  // namespace nQVSARP_1_4
