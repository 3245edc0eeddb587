// A CA module in its place, modelled, and a driver created by name for it: what the driver tests
// share. The module's device-tree node carries the GUID block that its interconnect endpoint is
// named by.
#pragma once

#include "host/loader/tNamedDriver.h"
#include "host/models/tCARegisters.h"
#include "host/requests/tDriverRequests.h"
#include "host/topology/tTopology.h"
#include "lib/utils/nVekTree.h"
#include "registry/registries.h"
#include "tests/support/hardwareBench.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <variant>

namespace nQVTest {

inline const nQVULM100::tGUID kModelledDriverGUID(
    std::array<u8, 16>{0xC2, 0xA2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

enum class tModuleBus { kPXI, kVOLX };

// A multiplexer com over ch0 to ch3 through relays 0 to 3.
inline nQVHost::tTopology multiplexer()
{
    nQVHost::tTopology device;
    device.topologyName(u"mux4");
    for (u32 n = 0; n < 4; ++n) device.relay(nQVHost::numbered(u"k", n), n);
    device.channel(u"com");
    for (u32 input = 0; input < 4; ++input) {
        nQVHost::tText channel = nQVHost::numbered(u"ch", input);
        device.channel(channel);
        device.connection(u"com", channel).relays(nQVHost::numbered(u"k", input));
    }
    device.timing().closeSettling = 300;
    device.nonLatchingSwitch(1);
    device.hardwareStateValid(1);
    return device;
}

// The modelled module, in a PXI slot or in slot tVOLXBench::kSlot of a modelled chassis: a CA
// module, or the registers of another module that the caller keeps (16 or 32 bits wide on PXI).
// Its node carries a serial number, as the platform gives one to a PXI module.
class tModelledModule {
public:
    tModelledModule(tModuleBus bus, nQVHost::tCAArchitecture architecture) : registers(architecture, false)
    {
        place(bus, registers, 32);
    }
    tModelledModule(tModuleBus bus, nQVHost::tLoggedRegisters& other, u32 registerBits)
        : registers(nQVHost::tCAArchitecture::kCA2, false)
    {
        place(bus, other, registerBits);
    }
    nQVVEK100::iDevice* device()
    {
        if (auto* pxi = std::get_if<std::unique_ptr<tPXIBench>>(&place_)) return (*pxi)->device();
        return std::get<std::unique_ptr<tVOLXBench>>(place_)->device();
    }
    u32 deviceID() { return device()->getDeviceID(); }
    // The module model behind the PXI bus; null in a chassis.
    nQVHost::tPXIModuleModel* pxiModel()
    {
        auto* pxi = std::get_if<std::unique_ptr<tPXIBench>>(&place_);
        return pxi != nullptr ? &(*pxi)->model : nullptr;
    }
    nQVHost::tVOLXChassisModel& chassis() { return std::get<std::unique_ptr<tVOLXBench>>(place_)->chassis; }
    // The registers in the place: `registers`, or the caller's.
    const nQVHost::tLoggedRegisters& placed() const { return *placed_; }

    nQVHost::tCARegisters registers;

private:
    void place(tModuleBus bus, nQVHost::tLoggedRegisters& model, u32 registerBits)
    {
        placed_ = &model;
        if (bus == tModuleBus::kPXI)
            place_.emplace<std::unique_ptr<tPXIBench>>(std::make_unique<tPXIBench>(model, registerBits));
        else
            place_.emplace<std::unique_ptr<tVOLXBench>>(std::make_unique<tVOLXBench>(model));
        std::vector<u8> guid(nVekTree::kGUIDBlockBytes, 0x47);
        nQVTESK100::tStatus2 status;
        device()->setBlockAttribute(nVekTree::kGUIDAttribute, guid.data(), guid.size(), status);
        device()->setU32Attribute(kSerialNumberAttribute, 0x1234, status);
    }
    static constexpr u32 kSerialNumberAttribute = 3;

    nQVHost::tLoggedRegisters* placed_ = nullptr;
    std::variant<std::monostate, std::unique_ptr<tPXIBench>, std::unique_ptr<tVOLXBench>> place_;
};

// A driver created by name and destroyed through its class; a test fails when the name makes none.
class tNamedDriver : public nQVHost::tNamedDriver {
public:
    explicit tNamedDriver(const char* className) : nQVHost::tNamedDriver(className) { EXPECT_TRUE(*this) << className; }
};

// True when none of the seven registries holds an entry of the GUID.
inline bool nothingRegistered(const nQVULM100::tGUID& guid)
{
    using namespace nQVKOR100;
    return switchStateRegistry().peek(guid) == nullptr && fifoPrimitiveRegistry().peek(guid) == nullptr &&
        timingPrimitiveRegistry().peek(guid) == nullptr && moduleStatusRegistry().peek(guid) == nullptr &&
        immediateModePrimitiveRegistry().peek(guid) == nullptr && relayCountRegistry().peek(guid) == nullptr &&
        readHWRelayStateRegistry().peek(guid) == nullptr;
}

}  // namespace nQVTest
