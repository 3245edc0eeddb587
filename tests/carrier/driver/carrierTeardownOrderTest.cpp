// A carrier with a Tessel device whose driver has closed a relay, taken down in every order: stop
// the carrier, remove the device, destroy the device driver, destroy the carrier driver. Whatever
// goes first, a device driver left behind refuses cleanly and moves nothing, and in the end nothing
// is held: no block, bus, window, registry entry, analog-bus pool member, device node or thread.
#include "carrier/analogBus/tAnalogBussesManager.h"
#include "platform/vek/threadControl.h"
#include "registry/registries.h"
#include "tests/support/leakCheck.h"
#include "tests/support/tesselDeviceBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace {

using namespace nQVTest;
using namespace nQVTESSEL100;
using nQVTESK100::tStatus2;

enum tStep : u32 { kStopCarrier, kRemoveDevice, kDestroyDeviceDriver, kDestroyCarrierDriver };
constexpr const char* kStepNames[] = {"stop", "remove", "destroy device driver", "destroy carrier driver"};
using tOrder = std::array<tStep, 4>;

// The card and the driver of the device, alone as on the left carrier of tLinkedTesselDevices.
constexpr u32 kSlot = tLinkedTesselDevices::kLeftSlot;
constexpr u8 kDriverTag = 0x7A;

// A carrier of its own with a card and a device on it, whose relays use line 3.
struct tLoneDevice {
    tLoneDevice()
    {
        tTesselDeviceBench::plugCard(carrier.model, kSlot);
        carrier.model.setNonLatching(kSlot, true);
        tStatus2 status;
        carrier.start(status);
        EXPECT_EQ(status.getCode(), 0);
        device.emplace(
            carrier, kSlot, tTesselDriverOn::tOptions{.driverTag = kDriverTag, .busLines = {3}, .onTheBus = true});
    }
    tCarrierDriverBench carrier;
    std::optional<tTesselDriverOn> device;
};

std::string describe(const tOrder& order, bool linked)
{
    std::string text = linked ? "linked:" : "alone:";
    for (tStep step : order) text += std::string(" ") + kStepNames[step] + ",";
    return text;
}

bool isRegistered(u16 carrierId)
{
    tStatus2 status;
    return analogBussesManager()->getCarrier(carrierId, status) != nullptr;
}

// Whether the device of the other carrier may claim line 3 alone: 0 while another device holds it.
u32 lineFree(tCarrierDriverBench& other, const std::string& what)
{
    tStatus2 status;
    u32 answer =
        other.answer(nCarrierControl::kQueryLine, tBytes().u32(tLinkedTesselDevices::kRightSlot).u32(3).u32(1), status);
    EXPECT_EQ(status.getCode(), 0) << what;
    return answer;
}

// Takes the steps in their order on the carrier and its device; a step on a carrier driver that is
// gone has been taken by its destructor. A linked carrier's device sees the line given back as soon
// as the device's bus is closed.
void takeDown(tCarrierDriverBench& carrier, tTesselDriverOn& device, tCarrierDriverBench* other, const tOrder& order,
    const std::string& what)
{
    const nQVULM100::tGUID driverGUID = tTesselDriverOn::guid(kDriverTag);
    bool deviceGone = false;
    bool carrierGone = false;
    bool stopped = false;
    bool removed = false;
    for (tStep step : order) {
        tStatus2 status;
        switch (step) {
        case kStopCarrier:
            if (carrierGone) break;
            carrier.stop(status);
            EXPECT_EQ(status.getCode(), 0) << what;
            stopped = true;
            break;
        case kRemoveDevice:
            if (carrierGone) break;
            carrier.removeDevice(kSlot, status);
            // A stop removed it already.
            EXPECT_EQ(status.getCode(), stopped ? -225402 : 0) << what;
            removed = true;
            break;
        case kDestroyDeviceDriver:
            device.destroy();
            deviceGone = true;
            EXPECT_EQ(nQVKOR100::switchStateRegistry().peek(driverGUID), nullptr) << what;
            EXPECT_EQ(nQVKOR100::relayCountRegistry().peek(driverGUID), nullptr) << what;
            break;
        case kDestroyCarrierDriver:
            carrier.destroy();
            carrierGone = true;
            break;
        }
        if (!deviceGone && (stopped || removed || carrierGone)) {
            // The device's bus was closed under it: a connect is refused and moves nothing.
            tStatus2 refused;
            device.connect(1, refused);
            EXPECT_EQ(refused.getCode(), -225400) << what << " then connect";
            EXPECT_FALSE(device.closed(1)) << what;
        }
        // While the carrier is in the pool, the other carrier's device finds the line free once this
        // device's bus has closed; after the carrier left, the pool refuses every line.
        if (other != nullptr && !stopped && !carrierGone) {
            EXPECT_EQ(lineFree(*other, what), removed || deviceGone ? 1u : 0u) << what;
        }
    }
    EXPECT_TRUE(nQVVEK100::nTest::childrenOf(carrier.deviceID()).empty()) << what;
}

TEST(CarrierTeardown, AnyOrderOfStopRemoveAndDestroyLeavesNothingAndRefusesCleanly)
{
    tTesselCachesWarm warm;
    for (bool linked : {false, true}) {
        tOrder order{kStopCarrier, kRemoveDevice, kDestroyDeviceDriver, kDestroyCarrierDriver};
        do {
            const std::string what = describe(order, linked);
            tLeakCheck leaks;
            const u64 threads = nQVVEK100::nTest::liveThreads();
            u16 ids[2] = {kNoCarrierID, kNoCarrierID};
            {
                std::optional<tLoneDevice> lone;
                std::optional<tLinkedTesselDevices> pair;
                if (linked)
                    pair.emplace();
                else
                    lone.emplace();
                tCarrierDriverBench& carrier = linked ? pair->left : lone->carrier;
                tTesselDriverOn& device = linked ? *pair->leftDevice : *lone->device;
                ids[0] = carrier.driver->getCarrierInfo()->carrierID;
                if (linked) ids[1] = pair->right.driver->getCarrierInfo()->carrierID;
                tStatus2 status;
                device.connect(0, status);
                ASSERT_EQ(status.getCode(), 0) << what;
                ASSERT_TRUE(device.closed(0)) << what;

                takeDown(carrier, device, linked ? &pair->right : nullptr, order, what);
                EXPECT_FALSE(isRegistered(ids[0])) << what;
                if (linked) {
                    EXPECT_TRUE(isRegistered(ids[1])) << what;
                    // The other carrier stays registered; its pool lost a member and refuses the line.
                    tStatus2 refused;
                    pair->rightDevice->connect(0, refused);
                    EXPECT_EQ(refused.getCode(), -201353) << what;
                    EXPECT_FALSE(pair->rightDevice->closed(0)) << what;
                }
            }
            for (u16 id : ids) EXPECT_FALSE(id != kNoCarrierID && isRegistered(id)) << what;
            EXPECT_EQ(nQVVEK100::nTest::liveThreads(), threads) << what;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

}  // namespace
