// What the analog-bus tests share: devices as owners, started carriers as the manager sees them,
// and the analog-bus side of a device bus, which adds the device's carrier id and GUID to each call.
#pragma once

#include "carrier/analogBus/tAnalogBussesManager.h"
#include "interfaces/iTesselBus.h"
#include "tests/support/carrierServicesStub.h"
#include "tests/support/tesselBusStub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nQVTest {

using nQVTESK100::tStatus2;
using nQVTESSEL100::tOwner;

constexpr u16 kNone = 0xFFFF;  // no known neighbour

inline tOwner owner(u8 n)
{
    std::array<u8, 16> bytes{};
    bytes[0] = n;
    return tOwner(bytes);
}
inline const tOwner kA = owner(0xA), kB = owner(0xB), kC = owner(0xC);

template <class F> i32 codeOf(F&& operation)
{
    tStatus2 status;
    operation(status);
    return status.getCode();
}

// A started carrier as the manager sees it: its record, and its link check, which it logs. It stops
// (leaves the manager it joined) when it goes.
struct tCarrier final : nQVTest::tCarrierServicesStub {
    tCarrier(u16 id, u32 link1, u32 link2, u16 neighbour1 = kNone, u16 neighbour2 = kNone)
    {
        info.carrierID = id;
        info.linkValue1 = link1;
        info.linkValue2 = link2;
        info.neighbourID1 = neighbour1;
        info.neighbourID2 = neighbour2;
    }
    tCarrier(const tCarrier& other) : info(other.info) { }
    ~tCarrier() override
    {
        tStatus2 status;
        if (manager != nullptr) manager->removeCarrier(*this, status);
        EXPECT_EQ(status.getCode(), 0);
    }
    nQVTESSEL100::tCarrierInfo* getCarrierInfo() noexcept override { return &info; }
    void refreshExpansionBus(tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        if (checks != nullptr) checks->push_back(info.carrierID);
        if (linkCheckCode != 0) status.setCode(linkCheckCode, "test carrier", __FILE__, __LINE__);
    }
    // Joins the manager; the code of the addition.
    i32 start(nQVTESSEL100::tAnalogBussesManager& to)
    {
        i32 code = codeOf([&](tStatus2& s) { to.addCarrier(*this, s); });
        if (code == 0) manager = &to;
        return code;
    }
    void stop()
    {
        tStatus2 status;
        if (manager != nullptr) manager->removeCarrier(*this, status);
        EXPECT_EQ(status.getCode(), 0);
        manager = nullptr;
    }

    nQVTESSEL100::tCarrierInfo info;
    i32 linkCheckCode = 0;
    std::vector<u16>* checks = nullptr;
    nQVTESSEL100::tAnalogBussesManager* manager = nullptr;
};

// The analog-bus operations of a device's bus: each goes to the manager with the device's carrier id
// and GUID. Every call is logged.
struct tDeviceBus final : nQVTest::tTesselBusStub {
    tDeviceBus(nQVTESSEL100::tAnalogBussesManager& to, u16 carrier, const tOwner& device)
        : manager(to), carrierId(carrier), guid(device)
    {
    }
    void acquireAnalogBus(tStatus2& status) noexcept override
    {
        log.push_back("acquire");
        manager.acquirePoolSession(carrierId, guid, status);
    }
    void releaseAnalogBus(tStatus2& status) noexcept override
    {
        log.push_back("release");
        manager.releasePoolSession(carrierId, guid, status);
    }
    u32 queryAnalogBusLine(u32 line, nQVTESSEL100::tReservationMode mode, tStatus2& status) noexcept override
    {
        log.push_back("query " + std::to_string(line));
        return manager.queryLine(carrierId, guid, line, mode, status);
    }
    void reserveAnalogBusLine(u32 line, nQVTESSEL100::tReservationMode mode, tStatus2& status) noexcept override
    {
        log.push_back("reserve " + std::to_string(line) + " mode " + std::to_string(static_cast<u32>(mode)));
        manager.reserveLine(carrierId, guid, line, mode, status);
    }
    void unreserveAnalogBusLine(u32 line, tStatus2& status) noexcept override
    {
        log.push_back("unreserve " + std::to_string(line));
        manager.unreserveLine(carrierId, guid, line, status);
    }
    void releaseAllAnalogBusLines(tStatus2& status) noexcept override
    {
        log.push_back("release all");
        manager.releaseOwner(carrierId, guid, status);
    }

    nQVTESSEL100::tAnalogBussesManager& manager;
    u16 carrierId;
    tOwner guid;
    std::vector<std::string> log;
};

}  // namespace nQVTest
