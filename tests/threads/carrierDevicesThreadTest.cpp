// Tessel devices of one carrier on threads of their own while the carrier serves its requests on
// another: what the device buses share lives in the carrier, and a carrier that stops or loses a
// device under a running request waits for it, then refuses the device's later requests.
#include "carrier/analogBus/tAnalogBussesManager.h"
#include "platform/kernel/syncControl.h"
#include "platform/vek/threadControl.h"
#include "tests/support/leakCheck.h"
#include "tests/support/tesselDeviceBench.h"

#include "status/codes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace nQVTest;
using namespace nQVTESSEL100::nCarrierControl;
using nQVTESK100::tStatus2;

constexpr u32 kSlots[] = {2, 4};

// Holds the first word that reaches a thread's write port after `arm`, until `open`.
class tWordGate {
public:
    explicit tWordGate(nQVHost::tCarrierModel& model)
    {
        model.afterThreadWord = [this](u32) {
            std::unique_lock lock(mutex_);
            if (!armed_) return;
            armed_ = false;
            arrived_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_; });
        };
    }
    void arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
    }
    void waitForArrival()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool arrived_ = false;
    bool open_ = false;
};

// The carrier is taken away from a device whose connect is held after its first word: the stop or
// removal waits for the connect, which ends well, and the device's next request is refused.
TEST(CarrierDevicesOnThreads, AStopOrRemovalWaitsForTheWordWriteInsideTheBusAndRefusesWhatComesLater)
{
    struct tCase {
        const char* what;
        bool stop;
    };
    for (const tCase& c : {tCase{"stop", true}, tCase{"removal", false}}) {
        SCOPED_TRACE(c.what);
        tTesselCachesWarm warm;
        tLeakCheck leaks;
        tCarrierDriverBench carrier;
        tTesselDeviceBench::plugCard(carrier.model, 2);
        carrier.model.setNonLatching(2, true);
        tStatus2 started;
        carrier.start(started);
        ASSERT_EQ(started.getCode(), 0);
        {
            tTesselDriverOn device(carrier, 2, {});
            const u32 deviceId = carrier.devices().map().begin()->key;
            tWordGate gate(carrier.model);
            gate.arm();
            tStatus2 connected;
            std::thread request([&] { device.connect(0, connected); });
            gate.waitForArrival();

            tStatus2 taken;
            std::atomic<bool> takenAway{false};
            std::thread carrierThread([&] {
                if (c.stop)
                    carrier.stop(taken);
                else
                    carrier.removeDevice(deviceId, taken);
                takenAway = true;
            });
            // The mended carrier waits in the bus for the connect; without the wait the carrier
            // goes on at once and frees what the held write goes on to use.
            while (nKernel::nTest::removeLockWaiters() == 0 && !takenAway) std::this_thread::yield();
            gate.open();
            request.join();
            carrierThread.join();
            EXPECT_EQ(connected.getCode(), nQVKOR100::kStatusCarrierRefused);
            EXPECT_EQ(taken.getCode(), 0);

            tStatus2 later;
            device.connect(1, later);
            EXPECT_EQ(later.getCode(), nQVKOR100::kStatusCarrierRefused);
            carrier.model.afterThreadWord = nullptr;
        }
        EXPECT_EQ(nQVVEK100::nTest::heldLocks(), 0u);
    }
}

// Device A's thread holds its pool session, with line 3 claimed, in the middle of a list when the
// carrier removes A: the removal gives back the line and the session whoever holds them, so that
// device B, which needs the line, connects at once; A's own unlock afterwards changes nothing.
TEST(CarrierDevicesOnThreads, ARemovalGivesBackTheLinesAndTheSessionThatTheDevicesThreadHolds)
{
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tCarrierDriverBench carrier;
    for (u32 slot : kSlots) {
        tTesselDeviceBench::plugCard(carrier.model, slot);
        carrier.model.setNonLatching(slot, true);
    }
    tStatus2 started;
    carrier.start(started);
    ASSERT_EQ(started.getCode(), 0);
    const tTesselDriverOn::tOptions onLine3{.busLines = {3}, .onTheBus = true, .stateKnown = true};
    auto withTags = [&](u8 device, u8 driver) {
        tTesselDriverOn::tOptions options = onLine3;
        options.deviceTag = device;
        options.driverTag = driver;
        return options;
    };
    {
        tTesselDriverOn a(carrier, kSlots[0], withTags(0xA0, 0x7A));
        tTesselDriverOn b(carrier, kSlots[1], withTags(0xB0, 0x7B));
        const u32 aId = carrier.devices().map().begin()->key;
        const u16 carrierId = carrier.driver->getCarrierInfo()->carrierID;
        const nQVTESSEL100::tOwner ownerA = tCarrierDriverBench::device({}, 0xA0).guid.get();
        nQVTESSEL100::tAnalogBussesManager& manager = *nQVTESSEL100::analogBussesManager();

        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false, removed = false;
        tStatus2 held, unlocked;
        std::thread listOfA([&] {
            manager.acquirePoolSession(carrierId, ownerA, held);
            manager.reserveLine(carrierId, ownerA, 3, nQVTESSEL100::tReservationMode::kExclusive, held);
            std::unique_lock lock(mutex);
            holding = true;
            changed.notify_all();
            changed.wait(lock, [&] { return removed; });
            lock.unlock();
            manager.releasePoolSession(carrierId, ownerA, unlocked);
        });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return holding; });
        }
        tStatus2 removal;
        carrier.removeDevice(aId, removal);
        {
            std::lock_guard lock(mutex);
            removed = true;
            changed.notify_all();
        }
        listOfA.join();
        EXPECT_EQ(held.getCode(), 0);
        ASSERT_EQ(removal.getCode(), 0) << "the removal gave back nothing";
        EXPECT_EQ(unlocked.getCode(), nQVKOR100::kStatusSessionNotHeld) << "the late unlock changes nothing";

        tStatus2 connected;
        b.connect(0, connected);
        EXPECT_EQ(connected.getCode(), 0);
        EXPECT_TRUE(b.closed(0));
        b.disconnect(0, connected);
        EXPECT_EQ(connected.getCode(), 0);
    }
    EXPECT_EQ(nQVVEK100::nTest::heldLocks(), 0u);
}

// One life of a device on a card of the carrier: created by name, initialised on its node,
// configured, switched and destroyed. The first error ends it; its code is the answer.
i32 deviceLife(u32 node, u8 tag)
{
    i32 code = 0;
    nQVULM100::tObject* object =
        nQVULM100::tClass::forName(nQVKOR100::tTesselDeviceDriver::kClassName, code).newInstance(code);
    if (object == nullptr) return -1;
    nQVHost::tDriverRequests requests(*nQVULM100::brokerCast<nQVKOR100::tTesselDeviceDriver>(object));
    nQVHost::tTopology topology{nQVHost::tRelayStateKind::kTessel};
    topology.nonLatchingSwitch(1);
    tTesselDeviceBench::describeCard(topology, 1, 1, {});
    nQVHost::tConfiguration configuration;
    configuration.productID = tTesselDeviceBench::kCardType;
    configuration.simulated = 0;
    configuration.commandClass = tTesselDeviceBench::kCommandClass;
    tStatus2 status;
    requests.initialize(tTesselDriverOn::guid(tag), node, status);
    requests.configure(configuration, topology, status);
    for (u32 relay = 0; relay < 2; ++relay) {
        requests.connect(tTesselDeviceBench::common(1, relay), tTesselDeviceBench::contact(1, relay), status);
        requests.disconnect(tTesselDeviceBench::common(1, relay), tTesselDeviceBench::contact(1, relay), status);
    }
    object->getClass(code).deleteInstance(object, code);
    return status.getCode() != 0 ? status.getCode() : code;
}

// Two devices of one started carrier live again and again, each on its own thread, while a third
// sends the carrier the requests that read what they share.
TEST(CarrierDevicesOnThreads, TwoDevicesOfOneCarrierLiveOnTwoThreadsWhileTheCarrierServesRequests)
{
    constexpr u32 kLives = 20;
    tTesselCachesWarm warm;
    tLeakCheck leaks;
    tCarrierDriverBench carrier;
    // A third device, with no driver, in whose name the carrier's requests ask about lines.
    constexpr u32 kAllSlots[] = {kSlots[0], kSlots[1], 6};
    for (u32 slot : kAllSlots) {
        tTesselDeviceBench::plugCard(carrier.model, slot);
        carrier.model.setNonLatching(slot, true);
    }
    tStatus2 status;
    carrier.start(status);
    std::vector<u32> nodes;
    for (u32 slot : kAllSlots) {
        nQVTESSEL100::tCardInfo card = tCarrierDriverBench::card(slot);
        card.productID = tTesselDeviceBench::kCardType;
        nQVTESSEL100::tDeviceInfo info = tCarrierDriverBench::device({card}, static_cast<u8>(0xE0 + slot));
        info.deviceType = tTesselDeviceBench::kCardType;
        carrier.addDevice(info, status);
        nodes.push_back(nQVVEK100::nTest::childrenOf(carrier.deviceID()).back()->getDeviceID());
    }
    ASSERT_EQ(status.getCode(), 0);
    const u32 asker = (carrier.devices().map().end() - 1)->key;

    std::vector<std::vector<i32>> codes(std::size(kSlots));
    std::vector<std::thread> devices;
    for (u32 n = 0; n < std::size(kSlots); ++n)
        devices.emplace_back([&, n] {
            for (u32 life = 0; life < kLives; ++life)
                codes[n].push_back(deviceLife(nodes[n], static_cast<u8>(0x70 + n)));
        });
    std::atomic<bool> devicesDone{false};
    std::vector<i32> carrierCodes;
    std::thread requests([&] {
        while (!devicesDone) {
            tStatus2 answered;
            for (u32 slot : kSlots) carrier.slotAnswer(kGetSlotPowerUsage, slot, answered);
            carrier.send(kGetDevices, std::nullopt, tCarrierDriverBench::kGrowable, answered);
            carrier.answer(kQueryLine, tBytes().u32(asker).u32(3).u32(1), answered);
            carrierCodes.push_back(answered.getCode());
        }
    });
    for (std::thread& device : devices) device.join();
    devicesDone = true;
    requests.join();
    for (const std::vector<i32>& lives : codes) EXPECT_EQ(lives, std::vector<i32>(kLives, 0));
    EXPECT_EQ(std::count(carrierCodes.begin(), carrierCodes.end(), 0), static_cast<long>(carrierCodes.size()));
    for (u32 slot : kSlots)
        for (u32 relay = 0; relay < 2; ++relay) EXPECT_FALSE(carrier.model.relayClosed(slot, 0, relay));
}

}  // namespace
