// A carrier model behind a bus, on the virtual clock: what the register maps of one carrier run on
// in the tests. It ends with no bus and no window left open.
#pragma once

#include "host/carrier/tCarrierModel.h"
#include "platform/vek/busControl.h"
#include "platform/vek/timeControl.h"

#include <gtest/gtest.h>

namespace nQVTest {

class tCarrierBench {
public:
    tCarrierBench()
    {
        nQVVEK100::nTest::useVirtualClock(true);
        nQVTESK100::tStatus2 status;
        bus = nQVVEK100::openModelBus(model, status);
    }
    ~tCarrierBench()
    {
        nQVVEK100::closeBus(bus);
        nQVVEK100::nTest::useVirtualClock(false);
        EXPECT_EQ(nQVVEK100::nTest::liveWindows(), 0u) << "a window is still open";
        EXPECT_EQ(nQVVEK100::nTest::liveBuses(), 0u) << "a bus is still open";
        EXPECT_EQ(model.strayAccesses(), 0u) << "an access missed every register";
    }
    tCarrierBench(const tCarrierBench&) = delete;
    tCarrierBench& operator=(const tCarrierBench&) = delete;

    // The values written at one address, in order.
    std::vector<u32> writesAt(u32 address) const
    {
        std::vector<u32> values;
        for (const auto& access : model.writes())
            if (access.address == address) values.push_back(access.value);
        return values;
    }
    std::vector<u32> writtenAddresses() const
    {
        std::vector<u32> addresses;
        for (const auto& access : model.writes()) addresses.push_back(access.address);
        return addresses;
    }

    nQVHost::tCarrierModel model;
    nQVVEK100::iBus* bus = nullptr;
};

}  // namespace nQVTest
